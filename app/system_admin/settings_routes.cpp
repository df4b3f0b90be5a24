/*
 * Fills the console's route table with one route for each entry of adminSettings() and two fixed
 * routes for releases and installations. Each registration pairs a route with its opening
 * permissions and a factory that makes the page when it is called.
 */
#include "system_admin/settings_routes.h"

#include "admin_console/admin_routes.h"
#include "core/net/permissions.h"
#include "system_admin/admin_app_releases.h"
#include "system_admin/admin_installations.h"
#include "system_admin/admin_setting.h"
#include "system_admin/admin_settings.h"

namespace korvath {

using namespace Qt::StringLiterals;

void registerSettingsPages()
{
    for (const AdminSetting &setting : adminSettings()) {
        // The factory captures nothing, so it holds no reference to the loop's setting and works
        // from the route it is handed.
        registerAdminPage(setting.route(), setting.openingPermissions(),
                          [](PortalClient *client, const QString &route) -> QWidget * {
                              // The route table names the section; the record is found by its key.
                              const std::optional<QString> section = adminSetting(route);
                              const AdminSetting *record = section ? adminSettingOf(*section) : nullptr;
                              // A route without a section, or a section without a record, gets the
                              // unavailable page, so a null record is not dereferenced.
                              return record ? new AdminSettingsPage(client, *record) : unavailableAdminPage(route);
                          });
    }
    // Seeing the releases or managing them opens the page.
    registerAdminPage(u"/panel/settings/application-settings/releases"_s,
                      {Permission::releasesView, Permission::releasesManage},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminAppReleasesPage(client); });
    registerAdminPage(u"/panel/settings/application-settings/installations"_s, {Permission::installationStatistics},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminInstallationsPage(client); });
}

} // namespace korvath

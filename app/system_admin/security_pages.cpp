/*
 * Connects the console's security routes to the widgets that show them. Four routes share
 * AdminSecurityPage and differ only in the section and permission derived from the route, while
 * permission activation has a page of its own.
 */
#include "system_admin/security_pages.h"

#include "admin_console/admin_routes.h"
#include "core/net/permissions.h"
#include "system_admin/admin_security.h"
#include "system_admin/security_permissions_page.h"

namespace korvath {

using namespace Qt::StringLiterals;

void registerSecurityPages()
{
    for (const QString &route : {u"/panel/security/user"_s, u"/panel/security/role"_s, u"/panel/security/sessions"_s,
                                 u"/panel/security/logging/all-logs"_s}) {
        // The route table names the section; the page follows it.
        const std::optional<SecuritySection> section = securitySectionOf(securitySection(route).value_or(QString()));
        // A route without a known section stays unregistered, because both its permission and its
        // page depend on the section.
        if (!section)
            continue;
        // The section is captured by value, so the factory holds nothing that belongs to this loop
        // pass.
        registerAdminPage(route, {securitySectionPermission(*section)},
                          [section = *section](PortalClient *client, const QString &) -> QWidget * {
                              return new AdminSecurityPage(client, section);
                          });
    }
    // Only a full administrator activates permissions.
    registerAdminPage(u"/panel/security/permission/permission-activation"_s, {Permission::fullAccess},
                      [](PortalClient *client, const QString &) -> QWidget * { return new SecurityPermissionsPage(client); });
}

} // namespace korvath

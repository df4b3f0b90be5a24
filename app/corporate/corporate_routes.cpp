#include "corporate/corporate_routes.h"

#include "admin_console/admin_routes.h"
#include "admin_console/content_form_plugs.h"
#include "core/net/permissions.h"
#include "corporate/admin_corporate_assets.h"
#include "corporate/admin_corporate_documents.h"
#include "corporate/admin_corporate_lookup.h"
#include "corporate/admin_corporate_metrics.h"
#include "corporate/admin_corporate_people.h"
#include "corporate/admin_corporate_policy.h"
#include "corporate/admin_corporate_reports.h"
#include "corporate/admin_governance.h"
#include "corporate/admin_shareholder_messages.h"

namespace korvath {

using namespace Qt::StringLiterals;

void registerCorporatePages()
{
    // The other plugs stay as they are.
    ContentFormPlugs plugs = contentFormPlugs();
    plugs.chooseCorporateRecord = &CorporateRecordLookup::open;
    setContentFormPlugs(std::move(plugs));

    // Each page with the one permission that shows it.
    registerAdminPage(QStringLiteral("/panel/corporate"), {Permission::peopleView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporatePeoplePage(client); });
    registerAdminPage(QStringLiteral("/panel/corporate/assets"), {Permission::assetsView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateAssetsPage(client); });
    registerAdminPage(QStringLiteral("/panel/corporate/metrics"), {Permission::metricsView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateMetricsPage(client); });
    registerGovernancePages();
    registerAdminPage(u"/panel/corporate/documents"_s, {Permission::documentsView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateDocumentsPage(client); });
    registerAdminPage(u"/panel/corporate/reports"_s, {Permission::reportsView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateReportsPage(client); });
    registerAdminPage(u"/panel/corporate/policies"_s, {Permission::rulesView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporatePolicyPage(client); });
    registerAdminPage(u"/panel/corporate/messages"_s, {Permission::shareholderMessagesView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminShareholderMessagesPage(client); });
}

} // namespace korvath

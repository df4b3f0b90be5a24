#include "corporate/corporate_routes.h"

#include "admin_console/admin_routes.h"
#include "admin_console/content_form_plugs.h"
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

    registerAdminPage(QStringLiteral("/panel/corporate"),
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporatePeoplePage(client); });
    registerAdminPage(QStringLiteral("/panel/corporate/assets"),
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateAssetsPage(client); });
    registerAdminPage(QStringLiteral("/panel/corporate/metrics"),
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateMetricsPage(client); });
    registerGovernancePages();
    registerAdminPage(u"/panel/corporate/documents"_s,
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateDocumentsPage(client); });
    registerAdminPage(u"/panel/corporate/reports"_s,
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporateReportsPage(client); });
    registerAdminPage(u"/panel/corporate/policies"_s,
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCorporatePolicyPage(client); });
    registerAdminPage(u"/panel/corporate/messages"_s,
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminShareholderMessagesPage(client); });
}

} // namespace korvath

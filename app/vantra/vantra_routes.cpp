/*
 * Binds the administration path of the short-news page to a factory that makes a new page for the
 * given client.
 */
#include "vantra/vantra_routes.h"

#include "admin_console/admin_routes.h"
#include "vantra/admin_vantra_page.h"

using namespace Qt::StringLiterals;

namespace korvath {

void registerVantraPages()
{
    registerAdminPage(u"/panel/content/vantra-vesk"_s, AdminVantraPage::openingPermissions(),
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminVantraPage(client); });
}

} // namespace korvath

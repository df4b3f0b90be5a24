#include "editorial/editorial_routes.h"

#include "admin_console/admin_routes.h"
#include "editorial/media_library.h"
#include "editorial/taxonomy_pages.h"

using namespace Qt::StringLiterals;

namespace korvath {

void registerEditorialPages()
{
    setAdminMediaLibrary([](QWidget *place, PortalClient *client) { openMediaLibrary(place, client); });
    registerAdminPage(u"/panel/base-info/category"_s,
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCategoriesPage(client); });
    registerAdminPage(u"/panel/base-info/hashtag"_s,
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminHashtagsPage(client); });
}

} // namespace korvath

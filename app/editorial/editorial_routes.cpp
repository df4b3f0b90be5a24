#include "editorial/editorial_routes.h"

#include "admin_console/admin_routes.h"
#include "editorial/media_library.h"
#include "editorial/taxonomy_pages.h"

using namespace Qt::StringLiterals;

namespace korvath {

void registerEditorialPages()
{
    // The library shows pictures with 1011 and takes uploads with 1012; the posts page lists
    // with 1024 and starts a new post with 1025 (without either it says it has nothing).
    setAdminMediaLibrary([](QWidget *place, PortalClient *client) { openMediaLibrary(place, client); });
    registerAdminRoutePermissions(u"/panel/content/file-manager"_s, {1011, 1012});
    registerAdminRoutePermissions(u"/panel/content/post"_s, {1024, 1025});
    // The lists need their list permission; the others act on rows the list shows.
    registerAdminPage(u"/panel/base-info/category"_s, {1016},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCategoriesPage(client); });
    registerAdminPage(u"/panel/base-info/hashtag"_s, {1020},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminHashtagsPage(client); });
}

} // namespace korvath

#include "editorial/editorial_routes.h"

#include "admin_console/admin_routes.h"
#include "core/net/permissions.h"
#include "editorial/media_library.h"
#include "editorial/taxonomy_pages.h"

using namespace Qt::StringLiterals;

namespace korvath {

void registerEditorialPages()
{
    // The library shows pictures or takes uploads; the posts page lists or starts a new post
    // (without either it says it has nothing).
    setAdminMediaLibrary([](QWidget *place, PortalClient *client) { openMediaLibrary(place, client); });
    registerAdminRoutePermissions(u"/panel/content/file-manager"_s, {Permission::mediaView, Permission::mediaUpload});
    registerAdminRoutePermissions(u"/panel/content/post"_s, {Permission::postsView, Permission::postsAdd});
    // The lists need their list permission; the others act on rows the list shows.
    registerAdminPage(u"/panel/base-info/category"_s, {Permission::categoriesView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminCategoriesPage(client); });
    registerAdminPage(u"/panel/base-info/hashtag"_s, {Permission::hashtagsView},
                      [](PortalClient *client, const QString &) -> QWidget * { return new AdminHashtagsPage(client); });
}

} // namespace korvath

#include "editorial/open_editorial.h"

#include "admin_console/admin_navigation_page.h"
#include "admin_console/admin_routes.h"

#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvath {

// The console's menu; the posts list arrives with the editorial desk, until then its tile
// says so.
void openEditorial(QWidget *place, PortalClient *client)
{
    if (!client || !client->canAdmin())
        return;
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator)
        return;
    QPointer<PageNavigator> stack(navigator);
    auto openPosts = [stack] {
        if (stack)
            stack->push(unavailableAdminPage(u"مطالب سایت"_s), u"/panel/content/post"_s);
    };
    navigator->push(new AdminNavigationPage(client, openPosts), u"/panel"_s);
}

} // namespace korvath

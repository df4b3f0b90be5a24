#include "editorial/open_editorial.h"

#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/kit/unavailable_page.h"

using namespace Qt::StringLiterals;

namespace korvath {

// The console itself arrives with the administration area; until then the page says so.
void openEditorial(QWidget *place, PortalClient *client)
{
    if (!client || !client->canAdmin())
        return;
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator)
        return;
    navigator->push(new UnavailablePage, u"/panel"_s);
}

} // namespace korvath

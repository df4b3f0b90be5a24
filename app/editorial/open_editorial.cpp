#include "editorial/open_editorial.h"

#include "admin_console/admin_console_index.h"

#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"

using namespace Qt::StringLiterals;

namespace korvath {

// The console's index lists the administration pages built so far.
void openEditorial(QWidget *place, PortalClient *client)
{
    if (!client || !client->canAdmin())
        return;
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator)
        return;
    navigator->push(new AdminConsoleIndex(client), u"/panel"_s);
}

} // namespace korvath

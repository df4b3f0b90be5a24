#include "core/shell/area_hooks.h"

#include "admin_console/admin_routes.h"
#include "channel_sync/vantra/vantra_home_section.h"
#include "news/news_page.h"

namespace korvath {

void installAreaHooks()
{
    NewsPage::setShortNewsStripMaker([](PortalClient *client, QWidget *parent) -> QWidget * {
        return new VantraHomeSection(client, parent);
    });
    // The administration routes: each area registers the pages it has.
    registerAdminConsolePages();
}

} // namespace korvath

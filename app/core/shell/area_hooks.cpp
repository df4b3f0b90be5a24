#include "core/shell/area_hooks.h"

#include "channel_sync/vantra_home_section.h"
#include "news/news_page.h"

namespace korvath {

void installAreaHooks()
{
    NewsPage::setShortNewsStripMaker([](PortalClient *client, QWidget *parent) -> QWidget * {
        return new VantraHomeSection(client, parent);
    });
}

} // namespace korvath

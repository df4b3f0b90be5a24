#include "shell/area_hooks.h"

#include "admin_console/admin_routes.h"
#include "admin_console/content_form_plugs.h"
#include "core/kit/home_article_tile.h"
#include "corporate/corporate_routes.h"
#include "editorial/editorial_routes.h"
#include "editorial/form_rich_editor.h"
#include "editorial/media_library.h"
#include "news/article_links.h"
#include "news/news_page.h"
#include "system_admin/system_admin_routes.h"
#include "vantra/vantra_home_section.h"
#include "vantra/vantra_routes.h"

namespace korvath {

void installAreaHooks()
{
    NewsPage::setShortNewsStripMaker([](PortalClient *client, QWidget *parent) -> QWidget * {
        return new VantraHomeSection(client, parent);
    });
    // The administration routes: each area registers the pages it has.
    registerAdminConsolePages();
    registerEditorialPages();
    registerVantraPages();
    registerSystemAdminPages();
    registerCorporatePages();
    // The form kit's rich-text and picture fields use the editorial area's editor and media
    // library; the other plugs stay as they are.
    ContentFormPlugs plugs = contentFormPlugs();
    plugs.richEditor = [](const RichEditorRequest &request) -> QWidget * {
        return new FormRichEditor(request.client, request.label, request.html, request.allowImages, request.onHtml);
    };
    plugs.chooseImage = [](QWidget *context, PortalClient *client) { return chooseCmsImage(context, client); };
    setContentFormPlugs(std::move(plugs));
    // The article tiles (in the kit, on news and sports pages) open the reading area's page.
    HomeArticleTile::setArticleOpener(&openArticle);
}

} // namespace korvath

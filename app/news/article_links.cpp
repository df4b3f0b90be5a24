/*
 * Names the route of a post, /article/42 for id 42, and pushes a new page under it; with no
 * navigator around the widget, no page is made.
 */
#include "news/article_links.h"

#include "core/kit/page_navigator.h"
#include "news/article_page.h"

namespace korvath {

using namespace Qt::StringLiterals;

QString articleRoute(qint64 articleId)
{
    return u"/article/"_s + QString::number(articleId);
}

void openArticle(const QWidget *from, PortalClient *client, qint64 articleId)
{
    if (PageNavigator *navigator = PageNavigator::of(from))
        navigator->push(new ArticlePage(client, articleId), articleRoute(articleId));
}

} // namespace korvath

#pragma once

#include "core/net/news_article.h"

#include <QString>

class QWidget;

namespace korvath {

class PortalClient;

// The date line text of an article: its Solar publish date, or the outlet's name without one.
QString articleDateText(const NewsArticle &article);

// Opens the article page of a post on the navigator nearest to the widget.
void openArticle(const QWidget *from, PortalClient *client, qint64 articleId);
// The route name under which an article page is pushed.
QString articleRoute(qint64 articleId);

} // namespace korvath

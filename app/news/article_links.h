#pragma once

#include "core/net/news_article.h"

#include <QString>

class QWidget;

namespace korvath {

class PortalClient;

// Opens the article page of a post on the navigator nearest to the widget.
void openArticle(const QWidget *from, PortalClient *client, qint64 articleId);
// The route name under which an article page is pushed.
QString articleRoute(qint64 articleId);

} // namespace korvath

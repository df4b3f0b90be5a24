#pragma once

#include "core/net/news_article.h"
#include "core/net/site_category.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace korvath {

class PortalTransport;

// The client's named reads and writes of the portal's records, each decoded here: the site's
// categories, a post, a page of news, the home page's news, the member's holdings and the
// account's synchronised settings. A reply of another shape fails.
class PortalRecords
{
public:
    explicit PortalRecords(PortalTransport &transport);

    QCoro::Task<QList<SiteCategory>> categories();
    QCoro::Task<NewsArticle> article(qint64 id);
    QCoro::Task<NewsPageResult> newsPage(std::optional<qint64> categoryId, int page);
    QCoro::Task<QList<NewsArticle>> homeNews(int count);
    QCoro::Task<QList<QJsonObject>> holdings();
    QCoro::Task<QJsonObject> readAccountSettings();
    QCoro::Task<QJsonObject> saveAccountSettings(QJsonObject values);

private:
    PortalTransport &m_transport;
};

} // namespace korvath

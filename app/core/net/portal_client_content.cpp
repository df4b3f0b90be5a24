// The reading side's named operations: categories, posts and the news pages.
#include "core/net/portal_client.h"

#include "core/net/portal_failure.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {
constexpr int largestPageCount = 1000000;
}

QCoro::Task<QList<SiteCategory>> PortalClient::categories()
{
    const QJsonValue data = co_await read(u"Category/GetAllSiteNav"_s);
    if (!data.isArray())
        throw std::runtime_error("category list is not a list");
    QList<SiteCategory> result;
    for (const QJsonValue &item : data.toArray()) {
        if (!item.isObject())
            throw std::runtime_error("category is not an object");
        result.append(SiteCategory::fromJson(item.toObject()));
    }
    co_return result;
}

QCoro::Task<NewsArticle> PortalClient::article(qint64 id)
{
    const QueryItems query{{u"id"_s, QString::number(id)}, {u"platform"_s, u"2"_s}};
    const QJsonValue data = co_await read(u"Post/GetPostDetails"_s, signedIn(), std::nullopt, query);
    if (!data.isObject())
        throw std::runtime_error("article is not an object");
    co_return NewsArticle::fromJson(data.toObject());
}

QCoro::Task<NewsPageResult> PortalClient::newsPage(std::optional<qint64> categoryId, int page)
{
    QueryItems query{{u"pageIndex"_s, QString::number(page - 1)}, {u"pageCount"_s, u"12"_s}};
    if (categoryId)
        query.append({u"categoryId"_s, QString::number(*categoryId)});
    const QJsonValue data = co_await read(u"Post/GetAllCategoryPost"_s, false, std::nullopt, query);
    NewsPageResult result;
    result.totalPages = page;
    QJsonArray items;
    if (data.isObject()) {
        const QJsonObject object = data.toObject();
        const QJsonValue list = object.value(u"items"_s);
        if (!list.isUndefined() && !list.isNull() && !list.isArray())
            throw std::runtime_error("news items are not a list");
        items = list.toArray();
        const QJsonValue total = object.value(u"totalPages"_s);
        if (!total.isUndefined() && !total.isNull()) {
            if (!total.isDouble())
                throw std::runtime_error("totalPages is not a number");
            // Clamped before it becomes an int: a huge or negative count from the server must
            // not overflow, and no list has anywhere near this many pages.
            const double pages = std::trunc(total.toDouble());
            result.totalPages = int(qBound(0.0, std::isfinite(pages) ? pages : 0.0, double(largestPageCount)));
        }
    } else if (data.isArray()) {
        items = data.toArray();
    } else {
        throw std::runtime_error("news page is neither an object nor a list");
    }
    for (const QJsonValue &item : std::as_const(items)) {
        if (!item.isObject())
            throw std::runtime_error("news item is not an object");
        result.items.append(NewsArticle::fromJson(item.toObject()));
    }
    co_return result;
}

QCoro::Task<QList<NewsArticle>> PortalClient::homeNews(int count)
{
    const QJsonObject body{{u"typeId"_s, 1},
                           {u"postCount"_s, qBound(1, count, 100)},
                           {u"showLead"_s, true},
                           {u"excludeHomeSlider"_s, true}};
    const QJsonValue data = co_await read(u"Post/GetPostList"_s, false, body);
    if (!data.isArray())
        throw PortalFailure(u"فهرست خبرهای خانه دریافت نشد."_s);
    QList<NewsArticle> result;
    for (const QJsonValue &item : data.toArray()) {
        if (result.size() >= count)
            break;
        if (item.isObject())
            result.append(NewsArticle::fromJson(item.toObject()));
    }
    co_return result;
}

} // namespace korvath

/*
 * Loads the home lists in two steps: the display counts first, then a list request sized by them.
 * The counts request is shared by all lists of a feed. Editorial lists are stored per key until
 * retry, while the latest posts are requested again on each call. List loads are static coroutines
 * that hold the feed by shared pointer, so it outlives them; the client is only watched and must
 * be checked again after every wait.
 */
#include "news/home_feed.h"

#include "core/net/core_endpoints.h"
#include "core/text/json_values.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/abandon_scope.h"
#include "core/kit/request_state.h"
#include "news/news_endpoints.h"

#include <QJsonArray>
#include <QJsonObject>

namespace korvath {

using namespace Qt::StringLiterals;

int HomeDisplayCounts::of(const QString &key) const
{
    if (key == HomeFeed::latestKey)
        return latest;
    if (key == HomeFeed::featuredKey)
        return featured;
    if (key == HomeFeed::visitedKey)
        return visited;
    if (key == HomeFeed::popularKey)
        return popular;
    // An unknown key gets 10, the same as the editorial defaults.
    return 10;
}

HomeDisplayCounts HomeDisplayCounts::fromSettings(const QJsonValue &data)
{
    HomeDisplayCounts counts;
    if (!data.isObject())
        return counts;
    const QJsonObject object = data.toObject();
    auto take = [&object](const QString &key, int &slot) {
        const std::optional<qint64> value = jsonWholeNumber(object.value(key));
        // The range is tested before the cast, so the narrowing to int cannot overflow. A value of
        // 100 is taken; 0 or 101 leaves the default.
        if (value && *value >= 1 && *value <= 100)
            slot = int(*value);
    };
    take(HomeFeed::latestKey, counts.latest);
    take(HomeFeed::featuredKey, counts.featured);
    take(HomeFeed::visitedKey, counts.visited);
    take(HomeFeed::popularKey, counts.popular);
    return counts;
}

HomeFeed::HomeFeed(PortalClient *client) : m_client(client) {}

PortalClient *HomeFeed::client() const
{
    return m_client.data();
}

std::shared_ptr<HomeFeed> HomeFeed::create(PortalClient *client)
{
    // std::make_shared cannot reach the private constructor. The feed must be owned by a shared
    // pointer, because its loads call shared_from_this.
    return std::shared_ptr<HomeFeed>(new HomeFeed(client));
}

Pending<HomeDisplayCounts> HomeFeed::paging()
{
    // The first caller starts the request; later ones wait on the same result.
    if (!m_paging.isValid())
        m_paging = Pending<HomeDisplayCounts>::start([this] { return fetchCounts(m_client); });
    return m_paging;
}

QCoro::Task<HomeDisplayCounts> HomeFeed::counts()
{
    return paging().wait();
}

PortalClient &HomeFeed::liveClient() const
{
    // Loads call this after waiting for the counts, when the client may have been destroyed and
    // the QPointer has become null.
    if (!m_client)
        throw PortalFailure(RequestState::generalFailureText());
    return *m_client;
}

QCoro::Task<HomeDisplayCounts> HomeFeed::fetchCounts(QPointer<PortalClient> client)
{
    if (!client)
        co_return HomeDisplayCounts();
    const QueryItems query{{u"mobile"_s, u"true"_s}};
    QJsonValue data;
    try {
        data = co_await withinLimit([&] { return client->read(news::endpoints::displayCounts, query); },
                                    countsLimit);
    } catch (...) {
        // A slow or failing setting leaves the defaults.
        co_return HomeDisplayCounts();
    }
    co_return HomeDisplayCounts::fromSettings(data);
}

QCoro::Task<NewsPageResult> HomeFeed::latest()
{
    return fetchLatest(shared_from_this());
}

QCoro::Task<NewsPageResult> HomeFeed::fetchLatest(std::shared_ptr<HomeFeed> feed)
{
    // The list is asked for after the counts: it still belongs to the caller that started this.
    const std::shared_ptr<AbandonScope> scope = AbandonScope::current();
    const HomeDisplayCounts counts = co_await feed->counts();
    // The scope was taken before the first wait and is put back around the request; a client lost
    // during that wait makes liveClient throw here.
    QCoro::Task<QList<NewsArticle>> items
        = AbandonScope::within(scope, [&] { return feed->liveClient().homeNews(counts.latest); });
    NewsPageResult result;
    result.items = co_await items;
    result.totalPages = 1;
    co_return result;
}

Pending<QList<NewsArticle>> HomeFeed::postsResult(const QString &key)
{
    // An entry is returned whatever its outcome, so a failed list stays failed until retry removes
    // it.
    const auto stored = m_lists.constFind(key);
    if (stored != m_lists.constEnd())
        return *stored;
    // The lambda only borrows the key, but fetchPosts takes feed and key by value, so the
    // coroutine keeps its own copies after this call returns.
    const auto pending = Pending<QList<NewsArticle>>::start([&] { return fetchPosts(shared_from_this(), key); });
    m_lists.insert(key, pending);
    return pending;
}

QCoro::Task<QList<NewsArticle>> HomeFeed::posts(const QString &key)
{
    return postsResult(key).wait();
}

void HomeFeed::retry(const QString &key)
{
    // The counts stay stored, so the repeated load asks for the same number of posts.
    m_lists.remove(key);
}

QCoro::Task<QList<NewsArticle>> HomeFeed::fetchPosts(std::shared_ptr<HomeFeed> feed, QString key)
{
    const HomeDisplayCounts counts = co_await feed->counts();
    const int count = counts.of(key);
    QJsonObject body;
    body.insert(u"postCount"_s, count);
    body.insert(u"showLead"_s, true);
    if (key == featuredKey)
        body.insert(u"priority"_s, 2);
    else if (key == visitedKey)
        body.insert(u"typeId"_s, 2);
    else if (key == popularKey)
        body.insert(u"typeId"_s, 3);
    // The limit covers the list request alone; the wait for the counts has its own, shorter one.
    // Failures here pass on to the caller.
    const QJsonValue data = co_await withinLimit([&] { return feed->liveClient().read(core::endpoints::postList, body); },
                                                 listLimit);
    co_return articlesFrom(data, count);
}

QList<NewsArticle> HomeFeed::articlesFrom(const QJsonValue &data, int count)
{
    if (!data.isArray())
        throw PortalFailure(u"پاسخ فهرست مطالب معتبر نیست."_s);
    QList<NewsArticle> articles;
    const QJsonArray items = data.toArray();
    for (const QJsonValue &item : items) {
        // Only accepted items use up places: with a count of 2 and items without id, id 7, id 8,
        // id 9, the result is 7 and 8.
        if (articles.size() >= count)
            break;
        if (!item.isObject() || !jsonWholeNumber(item.toObject().value(u"id"_s)))
            continue;
        articles.append(NewsArticle::fromJson(item.toObject()));
    }
    return articles;
}

} // namespace korvath

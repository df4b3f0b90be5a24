#pragma once

#include "core/net/news_article.h"
#include "core/state/pending_result.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace korvath {

class PortalClient;

// How many posts each home list holds: the site's display settings, else the defaults.
struct HomeDisplayCounts
{
    int latest = 5;
    int featured = 10;
    int visited = 10;
    int popular = 10;

    // The count of a setting key ("homeLatest", "homeFeatured", "homeVisited", "homePopular").
    int of(const QString &key) const;

    // Reads the settings answer: each key whose value is an integer from 1 to 100 replaces its
    // default; anything else (and an answer that is not an object) leaves the defaults.
    static HomeDisplayCounts fromSettings(const QJsonValue &data);
};

// The post lists of one home load: the latest posts and the three editorial lists. Lists and
// counts are fetched once per feed; the home page makes a new feed for every load. Held in a
// shared pointer so that sections and running loads keep it while they need it.
class HomeFeed : public std::enable_shared_from_this<HomeFeed>
{
public:
    static inline const QString latestKey = QStringLiteral("homeLatest");
    static inline const QString featuredKey = QStringLiteral("homeFeatured");
    static inline const QString visitedKey = QStringLiteral("homeVisited");
    static inline const QString popularKey = QStringLiteral("homePopular");

    static constexpr std::chrono::milliseconds countsLimit{3000};
    static constexpr std::chrono::milliseconds listLimit{20000};

    static std::shared_ptr<HomeFeed> create(PortalClient *client);

    PortalClient *client() const;

    // The display counts; never fails.
    QCoro::Task<HomeDisplayCounts> counts();
    // The latest posts as one page (totalPages 1); fails as the client's home news fails.
    QCoro::Task<NewsPageResult> latest();
    // The editorial list of a setting key; the same result for the same key until retry.
    QCoro::Task<QList<NewsArticle>> posts(const QString &key);
    Pending<QList<NewsArticle>> postsResult(const QString &key);
    // Forgets the stored list of the key, so that the next posts() asks again.
    void retry(const QString &key);

    // Turns a list answer into at most `count` articles: objects with an integer "id" only.
    // Throws PortalFailure when the answer is not a list.
    static QList<NewsArticle> articlesFrom(const QJsonValue &data, int count);

private:
    explicit HomeFeed(PortalClient *client);

    Pending<HomeDisplayCounts> paging();
    // The client, or a failure when it is gone while a load waited.
    PortalClient &liveClient() const;
    static QCoro::Task<HomeDisplayCounts> fetchCounts(QPointer<PortalClient> client);
    static QCoro::Task<NewsPageResult> fetchLatest(std::shared_ptr<HomeFeed> feed);
    static QCoro::Task<QList<NewsArticle>> fetchPosts(std::shared_ptr<HomeFeed> feed, QString key);

    QPointer<PortalClient> m_client;
    Pending<HomeDisplayCounts> m_paging;
    QHash<QString, Pending<QList<NewsArticle>>> m_lists;
};

} // namespace korvath

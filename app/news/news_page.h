#pragma once

#include "core/net/news_article.h"
#include "core/net/site_category.h"
#include "core/kit/request_state.h"
#include "core/state/load_generation.h"
#include "news/home_carousel.h"
#include "core/kit/news_pagination.h"
#include "core/state/pending_result.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class FocusHints;
class HomeFeed;

// The one screen behind the portal's news: the home page (no category, not all news), the
// list of all posts, or the posts of one category, twelve to a page with page navigation.
// The home page waits for its latest posts, the fixtures and the slider before it first
// shows; a refresh renews every keyed section but the best-player invitation.
class NewsPage : public QWidget
{
    Q_OBJECT

public:
    NewsPage(PortalClient *client, std::optional<SiteCategory> category = std::nullopt, bool allNews = false,
             QWidget *parent = nullptr);
    ~NewsPage() override;

    static constexpr std::chrono::milliseconds loadLimit{30000};

    bool isHome() const { return !m_category && !m_allNews; }
    bool isHomeReady() const { return m_homeReady; }
    int currentPage() const { return m_currentPage; }
    int generation() const { return m_loads.value(); }
    const std::optional<SiteCategory> &category() const { return m_category; }
    std::shared_ptr<HomeFeed> homeFeed() const { return m_feed; }

    QScrollArea *scrollArea() const { return m_scroll; }
    // What the page shows now: the loading view or the list.
    QWidget *content() const { return m_content; }
    // The page row, when shown.
    NewsPagination *pagination() const { return m_pagination; }
    // The failure view of the list, when shown.
    RequestState *failureView() const { return m_failure; }
    // The section of a home key ("carousel-0", "squad-0", "home-player-vote"…), when shown.
    QWidget *homeSection(const QString &key) const;
    bool isRefreshing() const { return m_refreshing; }
    // Number of times the list was built.
    int renderCount() const { return m_renders; }

    // Moves to a page (the home page refreshes instead); completes when the new list is shown
    // or the move ended quietly.
    QCoro::Task<> goToPage(int page);
    // Pull-to-refresh: the first page again.
    QCoro::Task<> reload();

    // The page a press of an all-news action pushes: the plain form, or the branded one.
    static QWidget *allNewsPage(PortalClient *client, bool branded);

    // The home list's short-news strip comes from the short-news area, which stands on areas
    // above this one; the shell installs its maker at start. Without one the strip's place
    // stays empty.
    using ShortNewsStripMaker = std::function<QWidget *(PortalClient *client, QWidget *parent)>;
    static void setShortNewsStripMaker(ShortNewsStripMaker maker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareHome();
    void watchNews();
    void newsSettled();
    void homePartSettled(int round);
    void render();
    void buildFailure(QWidget *list);
    void buildResult(QWidget *list, const NewsPageResult &result, bool updating);
    void addHomeSections(QWidget *list, QVBoxLayout *column);
    void addHomeTop(QWidget *list, QVBoxLayout *column, bool failed);
    // The section of a key: the one already made, else a new one made in place under the
    // parent (wrapped for retention when asked).
    // The short-news strip under its refresh key ("vantra-" and the refresh count).
    QWidget *shortNewsStrip(PortalClient *client, const QString &generation, QWidget *parent);
    QWidget *keyed(const QString &key, const std::function<QWidget *(QWidget *parent)> &make, bool retain,
                   QWidget *parent);
    void openAllNews(bool branded);
    static QCoro::Task<> runRefresh(QPointer<NewsPage> self);
    static QCoro::Task<> runPageChange(Pending<NewsPageResult> news);
    static QCoro::Task<> runReload(QPointer<NewsPage> self);
    void setRefreshing(bool refreshing);

    PortalClient *m_client;
    std::optional<SiteCategory> m_category;
    bool m_allNews;

    std::shared_ptr<HomeFeed> m_feed;
    Pending<NewsPageResult> m_news;
    std::optional<NewsPageResult> m_shown;
    Pending<QJsonValue> m_fixtures;
    Pending<SlideSources> m_slides;
    Pending<QList<QList<QJsonObject>>> m_squad;
    int m_homeParts = 0;
    // The home page's rounds of loads: a refresh starts a new one, and the old parts no longer count.
    LoadGeneration m_homeRounds;
    bool m_homeReady = false;
    int m_currentPage = 1;
    // Keys the sections: a refresh makes new ones, and the old ones' going ends their loads.
    LoadGeneration m_loads;
    // A refresh's read is its own; the next refresh, or the page going, ends it.
    LoadGeneration m_refreshes;
    // The first article shown, where a page asked for starts.
    QPointer<QWidget> m_firstStory;
    bool m_refreshing = false;
    int m_pullDistance = 0;
    qint64 m_lastMoved = 0;
    int m_renders = 0;

    QScrollArea *m_scroll;
    // An archive's focus goes on to what the next page it loads shows in its place.
    FocusHints *m_hints = nullptr;
    QPointer<QWidget> m_content;
    QPointer<NewsPagination> m_pagination;
    QPointer<RequestState> m_failure;
    QPointer<QWidget> m_spinner;
    QHash<QString, QPointer<QWidget>> m_keyed;
    QStringList m_usedKeys;
};

} // namespace korvath

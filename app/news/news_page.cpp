/*
 * Shows news as one scrolled list, either the home page with its sports, slider and editorial
 * sections or a paged list of a category or of all articles. Each load is held as a pending value,
 * and render() rebuilds the list from whatever state those values are in. Home sections are kept
 * across rebuilds by key, and keys that carry the load generation are replaced once a refresh has
 * succeeded. goToPage() is the shared way to load again: it refreshes the home page as a whole and
 * fetches a numbered page elsewhere.
 */
#include "news/news_page.h"

#include "core/kit/brand_busy_indicator.h"
#include "core/kit/card_button.h"
#include "core/kit/focus_hints.h"
#include "core/state/clock.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "news/home_community.h"
#include "news/home_editorial_section.h"
#include "news/home_entry_actions.h"
#include "news/home_feed.h"
#include "news/home_section_retention.h"
#include "news/home_squad_statistics.h"
#include "core/kit/news_pagination.h"
#include "news/news_story_card.h"
#include "core/kit/screen_metrics.h"
#include "news/portal_home_intro.h"
#include "sports/home_sports.h"
#include "sports/player_invitation.h"
#include "sports/sports_endpoints.h"

#include <QKeySequence>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Carries no load generation, unlike the other section keys, so the invitation and its state
// survive a home refresh.
const QString playerVoteKey = u"home-player-vote"_s;

// Wheel travel at the top of the list that counts as a pull.
constexpr int pullThreshold = 240;
// A pull starts from rest: wheel turns within this time of the list moving carried it to the
// top and are no pull.
constexpr qint64 pullRestMs = 400;

} // namespace

NewsPage::NewsPage(PortalClient *client, std::optional<SiteCategory> category, bool allNews, QWidget *parent)
    : QWidget(parent), m_client(client), m_category(std::move(category)), m_allNews(allNews && !m_category),
      m_scroll(PortalPageChrome::pageScroll(ScrollWay::Down, this))
{
    setObjectName(isHome() ? u"home-page"_s : u"news-page"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Wheel events over the list arrive at the viewport, not at the scroll area, so eventFilter()
    // has to watch the viewport to see a pull.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_lastMoved = Clock::current().nowMsecs(); });
    layout->addWidget(m_scroll);
    // The home page's sections keep their own focus.
    if (!isHome())
        m_hints = new FocusHints(m_scroll);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Limits the key to focus inside this page, so another page in the same window does not make
    // this one reload.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { reload(); });

    // The order matters from here on: latest() needs the feed, watchNews() and prepareHome() need
    // m_news, and render() reads the state they leave.
    m_feed = HomeFeed::create(client);
    if (isHome()) {
        m_news = Pending<NewsPageResult>::start([this] { return m_feed->latest(); }, loadLimit);
    } else {
        const std::optional<qint64> categoryId = m_category ? std::optional<qint64>(m_category->id) : std::nullopt;
        m_news = Pending<NewsPageResult>::start([&] { return client->newsPage(categoryId, 1); }, loadLimit);
    }
    watchNews();
    prepareHome();
    render();
}

NewsPage::~NewsPage() = default;

QWidget *NewsPage::homeSection(const QString &key) const
{
    // A retained section is stored as its wrapper, so the wrapper is taken off and the caller gets
    // the section itself. An unknown key gives null.
    QWidget *found = m_keyed.value(key).data();
    if (auto *retention = qobject_cast<HomeSectionRetention *>(found))
        return retention->child();
    return found;
}

// Starts the home page's other loads and, until the page has first been ready, the round that
// decides when to show it. runRefresh() calls it again, so m_feed and m_news must already be the
// new ones by then.
void NewsPage::prepareHome()
{
    if (!isHome())
        return;
    const QJsonObject none;
    m_fixtures = Pending<QJsonValue>::start([&] { return m_client->read(sports::endpoints::footballFixtures, none); },
                                            loadLimit);
    m_slides = Pending<SlideSources>::start([this] { return fetchSlideSources(m_client); });
    // The sections' lists start now rather than when the page first shows them: the same
    // results (one request per list) arrive a round trip earlier.
    for (const QString &key : {HomeFeed::featuredKey, HomeFeed::visitedKey, HomeFeed::popularKey})
        m_feed->postsResult(key);
    m_squad = Pending<HomeSquadStatistics::Boards>::start([this] { return HomeSquadStatistics::load(m_client); });
    // Once shown, the home page does not go back to its loading screen; later refreshes only
    // replace the loads above.
    if (m_homeReady)
        return;
    // Ready when the latest posts, the fixtures and the slider of this round have all settled,
    // however; a refresh before then starts a new round and the old parts no longer count.
    const int round = m_homeRounds.start();
    m_homeParts = 0;
    for (PendingNotifier *part : {m_news.notifier(), m_fixtures.notifier(), m_slides.notifier()}) {
        connect(part, &PendingNotifier::settled, this, [this, round] { homePartSettled(round); });
    }
    // A part may have settled before the connection was made, as the posts have after a refresh,
    // so finished parts are counted here. With the posts already in, the count starts at 1 and the
    // fixtures and the slider bring it to 3.
    for (const bool done : {m_news.isDone(), m_fixtures.isDone(), m_slides.isDone()}) {
        if (done)
            homePartSettled(round);
    }
}

void NewsPage::homePartSettled(int round)
{
    // The increment stands last in the condition, so a call from an older round, or one after the
    // page is ready, leaves the count alone. A part that failed counts like one that succeeded.
    if (m_homeReady || !m_homeRounds.isCurrent(round) || ++m_homeParts < 3)
        return;
    m_homeReady = true;
    render();
}

void NewsPage::watchNews()
{
    PendingNotifier *notifier = m_news.notifier();
    // A load that finished before this call may have given its signal already, so it is handled
    // directly instead of waiting for one.
    if (m_news.isDone()) {
        newsSettled();
        return;
    }
    connect(notifier, &PendingNotifier::settled, this, [this, notifier] {
        // A superseded load is ignored.
        if (m_news.notifier() == notifier)
            newsSettled();
    });
}

void NewsPage::newsSettled()
{
    // Only a success replaces m_shown, so the last good list is still there to show while a later
    // load runs. The home page does not render here before it is ready; homePartSettled() does
    // that.
    if (m_news.hasValue())
        m_shown = m_news.value();
    if (!isHome() || m_homeReady)
        render();
}

namespace {

// One maker serves every page of the run. Setting another affects strips made afterwards, not
// those already kept under a key.
NewsPage::ShortNewsStripMaker &shortNewsStripMaker()
{
    static NewsPage::ShortNewsStripMaker maker;
    return maker;
}

} // namespace

void NewsPage::setShortNewsStripMaker(ShortNewsStripMaker maker)
{
    shortNewsStripMaker() = std::move(maker);
}

QWidget *NewsPage::shortNewsStrip(PortalClient *client, const QString &generation, QWidget *parent)
{
    const QString key = u"vantra-"_s + generation;
    return keyed(key, [client, key](QWidget *holder) {
        const ShortNewsStripMaker &maker = shortNewsStripMaker();
        // Without a maker an empty widget takes the strip's place, so the section is named, kept
        // and laid out in the same way.
        QWidget *section = maker ? maker(client, holder) : new QWidget(holder);
        section->setObjectName(key);
        return section;
    }, true, parent);
}

// Returns the section kept under the key, or makes and stores one. The parent is used only for a
// new section: a kept one still sits in the previous list until the caller's layout takes it over.
// The caller must add the result to the new list within the same render, or it is deleted together
// with the old list.
QWidget *NewsPage::keyed(const QString &key, const std::function<QWidget *(QWidget *parent)> &make, bool retain,
                         QWidget *parent)
{
    // Noted before the lookup, so that a reused section also escapes the removal at the end of
    // render().
    m_usedKeys.append(key);
    if (QWidget *existing = m_keyed.value(key))
        return existing;
    QWidget *widget = nullptr;
    if (retain) {
        // The wrapper is made first so that the section can be built inside it.
        auto *wrapper = new HomeSectionRetention(key, parent);
        wrapper->setChild(make(wrapper));
        widget = wrapper;
    } else {
        widget = make(parent);
    }
    m_keyed.insert(key, widget);
    return widget;
}

void NewsPage::render()
{
    ++m_renders;
    m_usedKeys.clear();
    // Both point into the list about to be replaced, and the build below sets them again only
    // where the new list has such a part.
    m_pagination = nullptr;
    m_failure = nullptr;
    // Read before the swap, because taking the content out changes the bar's range.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (m_hints && m_scroll->widget())
        m_hints->letGo(m_scroll->widget());

    // The new list goes into place first and is built there: moving a built and styled list
    // into the page would style every widget of it again.
    QWidget *old = m_scroll->takeWidget();
    // takeWidget() hands over ownership, so the old list must live on here until the kept sections
    // have moved out of it, and is deleted explicitly further down.
    if (old)
        old->hide();
    auto *next = new QWidget;
    next->setAutoFillBackground(false);
    m_scroll->setWidget(next);
    m_content = next;

    // Not a LoadStateView: a failure stands among the home page's other sections, and an update keeps the list shown.
    if (isHome() && !m_homeReady) {
        auto *column = new QVBoxLayout(next);
        column->setContentsMargins(20, 20, 20, 0);
        column->addWidget(new LoadingFeedback(u"در حال آماده‌سازی خبرها و مسابقات"_s, true, true, next));
        column->addStretch(1);
    } else if (m_news.hasError()) {
        buildFailure(next);
    } else if (m_news.hasValue() || m_shown) {
        // While a load runs m_news has no value, so the last good result stands in with the
        // updating line above it. The error is tested first, so a failed load shows its failure
        // even when m_shown holds a list.
        buildResult(next, m_news.hasValue() ? m_news.value() : *m_shown, !m_news.isDone());
    } else {
        auto *column = new QVBoxLayout(next);
        column->setContentsMargins(20, 20, 20, 0);
        column->addWidget(new LoadingFeedback(u"خبرها"_s, true, false, next));
        column->addStretch(1);
    }
    // Keyed sections that are no longer listed go with the old list.
    for (auto it = m_keyed.begin(); it != m_keyed.end();) {
        // When a refresh moves the generation from 3 to 4, "featured-3" was not asked for in this
        // render and is dropped, while the player vote is listed under the same key and stays. An
        // entry whose widget is already gone is dropped too.
        if (!m_usedKeys.contains(it.key()) || !it.value())
            it = m_keyed.erase(it);
        else
            ++it;
    }
    // A button of the old list may be inside its own click.
    if (old)
        old->deleteLater();
    if (m_hints) {
        if (!m_news.isDone())
            m_hints->awaitContent();
        else
            m_hints->settle();
    }
    // The bar limits the old offset to its current range. If this moves the list, it also restarts
    // the rest time that a wheel pull needs.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void NewsPage::addHomeTop(QWidget *list, QVBoxLayout *column, bool failed)
{
    PortalClient *client = m_client;
    const QString generation = QString::number(m_loads.value());
    const Pending<SlideSources> slides = m_slides;
    column->addWidget(new PortalHomeIntro(list));
    column->addWidget(new HomeEntryActions(client, [this] { openAllNews(false); }, list));
    column->addWidget(keyed(playerVoteKey, [client](QWidget *parent) {
        auto *invitation = new PlayerInvitation(client, parent);
        invitation->setObjectName(playerVoteKey);
        return invitation;
    }, true, list));
    const Pending<QJsonValue> fixtures = m_fixtures;
    auto sports = [&] {
        // The bare generation is the key here. The other keys have a prefix or fixed text, so they
        // cannot meet it.
        column->addWidget(keyed(generation, [client, fixtures, generation](QWidget *parent) {
            // The home page takes no action of its own on the live fixture lists.
            return new HomeSports(client, fixtures, [](const QJsonArray &) {}, generation, parent);
        }, true, list));
    };
    auto carousel = [&] {
        column->addWidget(keyed(u"carousel-"_s + generation, [client, slides, generation](QWidget *parent) {
            return new HomeCarousel(client, slides, u"carousel-"_s + generation, parent);
        }, true, list));
    };
    auto vantra = [&] { column->addWidget(shortNewsStrip(client, generation, list)); };
    // On a failure the short news strip is left out here, and buildFailure() adds it itself.
    if (failed) {
        // The failure's order: slider and sports first, the short news after the heading.
        carousel();
        sports();
        return;
    }
    sports();
    vantra();
    carousel();
}

void NewsPage::buildFailure(QWidget *list)
{
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(20, 20, 20, PortalPageChrome::bottomPadding(this));
    column->setSpacing(0);
    const QString generation = QString::number(m_loads.value());
    if (isHome())
        addHomeTop(list, column, true);
    if (m_category)
        column->addWidget(new HomeSectionHeading(m_category->title, u"round/folder_open"_s, nullptr, list));
    if (isHome()) {
        column->addWidget(shortNewsStrip(m_client, generation, list));
    }
    QPointer<NewsPage> self(this);
    auto *box = new QWidget(list);
    box->setFixedHeight(280);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // The retry asks for m_currentPage, which goToPage() sets before loading, so a failure on page
    // 3 tries page 3 again. On the home page the number has no effect and a whole refresh runs.
    auto *failure = new RequestState(false, false, m_news.error(), [self] {
        if (self)
            self->goToPage(self->m_currentPage);
    }, box);
    m_failure = failure;
    boxLayout->addWidget(failure);
    column->addWidget(box);
    if (isHome())
        addHomeSections(list, column);
    column->addStretch(1);
}

void NewsPage::buildResult(QWidget *list, const NewsPageResult &result, bool updating)
{
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(18, 20, 18, PortalPageChrome::bottomPadding(this));
    column->setSpacing(0);
    PortalClient *client = m_client;
    if (updating)
        column->addWidget(new LoadingFeedback(u"در حال به‌روزرسانی خبرها"_s, false, false, list));
    if (isHome())
        addHomeTop(list, column, false);
    if (m_category)
        column->addWidget(new HomeSectionHeading(m_category->title, u"round/folder_open"_s, nullptr, list));
    else
        column->addWidget(new HomeSectionHeading(u"آخرین مطالب"_s, u"round/newspaper"_s, nullptr, list));

    if (result.items.isEmpty())
        column->addWidget(new PortalNotice(u"round/newspaper"_s, u"مطلبی برای نمایش وجود ندارد"_s, std::nullopt, nullptr, list));
    m_firstStory = nullptr;
    for (qsizetype i = 0; i < result.items.size(); ++i) {
        // The first story leads except in a category, and only the home page's remaining stories
        // are compact. Of three stories, the home page shows one lead and two compact, the list of
        // all news one lead and two ordinary, and a category three ordinary.
        const bool lead = i == 0 && !m_category;
        const bool compact = isHome() && !lead;
        auto *story = new NewsStoryCard(client, result.items.at(i), lead, compact, list);
        // goToPage() looks this card up when it shows a new page from its first article; an empty
        // result leaves it null.
        if (i == 0)
            m_firstStory = story->card();
        column->addWidget(story);
    }
    if (isHome() && !result.items.isEmpty()) {
        auto *all = new TonalButton(u"همهٔ خبرها"_s, list);
        all->setObjectName(u"home-all-news"_s);
        all->setIconName(arrowToReadingEnd());
        all->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(all, &QAbstractButton::clicked, this, [this] { openAllNews(true); });
        column->addWidget(all);
    }
    if (isHome())
        addHomeSections(list, column);
    if (!isHome() && result.totalPages > 1) {
        // During an update m_currentPage is already the requested page while the result is still
        // the former one. Going from page 1 to 3, the first page's stories stand here with page
        // number 3 until the load settles.
        auto *pagination = new NewsPagination(m_currentPage, result.totalPages, list);
        connect(pagination, &NewsPagination::pageRequested, this, [this](int page) { goToPage(page); });
        m_pagination = pagination;
        column->addWidget(pagination);
    }
    column->addStretch(1);
}

void NewsPage::addHomeSections(QWidget *list, QVBoxLayout *column)
{
    const QString generation = QString::number(m_loads.value());
    // The sections share ownership of the feed, so one made from an earlier feed can go on using
    // it after m_feed has been replaced.
    const std::shared_ptr<HomeFeed> feed = m_feed;
    struct Editorial
    {
        QString prefix;
        QString feedKey;
        QString title;
        QString icon;
    };
    const Editorial editorials[] = {
        {u"featured-"_s, HomeFeed::featuredKey, u"مطالب ویژه"_s, u"round/bookmark"_s},
        {u"visited-"_s, HomeFeed::visitedKey, u"پربازدیدترین مطالب"_s, u"round/visibility"_s},
        {u"popular-"_s, HomeFeed::popularKey, u"محبوب‌ترین مطالب"_s, u"round/favorite"_s},
    };
    for (const Editorial &editorial : editorials) {
        const QString key = editorial.prefix + generation;
        column->addWidget(keyed(key, [feed, editorial, key](QWidget *parent) {
            return new HomeEditorialSection(feed, editorial.feedKey, editorial.title, editorial.icon, key, parent);
        }, true, list));
    }
    PortalClient *client = m_client;
    const QString squadKey = u"squad-"_s + generation;
    const Pending<HomeSquadStatistics::Boards> squad = m_squad;
    column->addWidget(keyed(squadKey, [client, squadKey, squad](QWidget *parent) {
        return new HomeSquadStatistics(client, squadKey, squad, parent);
    }, true, list));
    // This section does not go through keyed(), so each render builds it anew and its state does
    // not carry over.
    auto *community = new HomeSectionRetention(u"community"_s, list);
    community->setChild(new HomeCommunity(client, community));
    column->addWidget(community);
}

// Loads a page again or for the first time. The task starts running at once, so callers that drop
// it, such as the pagination and the retry, still get their load; runReload() waits on it to know
// when to stop the spinner.
QCoro::Task<> NewsPage::goToPage(int page)
{
    if (isHome())
        return runRefresh(QPointer<NewsPage>(this));
    // Set before the load starts, so that the pagination and a retry after a failure both use the
    // requested page.
    m_currentPage = page;
    m_feed = HomeFeed::create(m_client);
    const std::optional<qint64> categoryId = m_category ? std::optional<qint64>(m_category->id) : std::nullopt;
    m_news = Pending<NewsPageResult>::start([&] { return m_client->newsPage(categoryId, page); }, loadLimit);
    // From its top, at its first article, whichever way it was asked for.
    showPageFromTop(m_scroll, m_scroll, [this] { return m_firstStory.data(); });
    // Must follow the change of m_news, since the watcher attaches to the current load and ignores
    // any other.
    watchNews();
    render();
    return runPageChange(m_news);
}

// Takes the load by value, so the wait stays with the page it was started for even when a later
// call replaces m_news. It uses nothing of the page afterwards, and a failure does not reach the
// caller.
QCoro::Task<> NewsPage::runPageChange(Pending<NewsPageResult> news)
{
    try {
        co_await news.wait();
    } catch (...) {
        // The list shows the failure itself.
    }
}

// Loads the latest posts aside and swaps them in only on success, so until then the page keeps its
// list, feed and sections. It holds a guarded pointer because the page may be destroyed while the
// coroutine is suspended.
QCoro::Task<> NewsPage::runRefresh(QPointer<NewsPage> self)
{
    if (!self)
        co_return;
    const int serial = self->m_refreshes.start();
    std::shared_ptr<HomeFeed> feed = HomeFeed::create(self->m_client);
    NewsPageResult result;
    try {
        QCoro::Task<NewsPageResult> refreshing
            = self->m_refreshes.within(serial, [&] { return withinLimit([&] { return feed->latest(); }, loadLimit); });
        result = co_await refreshing;
    } catch (...) {
        // A failed refresh changes nothing.
        co_return;
    }
    // Gone, or overtaken by a refresh started later.
    if (!self || !self->m_refreshes.isCurrent(serial))
        co_return;
    // Advancing the generation gives the sections new keys, so render() builds them on the new
    // feed instead of reusing the old widgets. The feed and the posts must be in place before
    // prepareHome(), which reads both.
    self->m_loads.advance();
    self->m_feed = feed;
    self->m_news = Pending<NewsPageResult>::ready(result);
    self->m_shown = result;
    self->m_currentPage = 1;
    self->prepareHome();
    self->render();
}

QCoro::Task<> NewsPage::reload()
{
    return runReload(QPointer<NewsPage>(this));
}

// Only one reload runs at a time: a second key press or pull during it returns at once. The flag
// is always cleared on a living page after a failed load too, because both ways through goToPage()
// catch the load's errors.
QCoro::Task<> NewsPage::runReload(QPointer<NewsPage> self)
{
    if (!self || self->m_refreshing)
        co_return;
    self->setRefreshing(true);
    co_await self->goToPage(1);
    // The page may have been destroyed during the wait, so it is checked again before it is
    // touched.
    if (self)
        self->setRefreshing(false);
}

void NewsPage::openAllNews(bool branded)
{
    // Without a navigator around the page the request has no effect.
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(allNewsPage(m_client, branded), u"/news"_s);
}

// The branded flag changes only the frame, giving it the patterned bar and the ground; the list
// inside is the same. The home page's entry actions open it plain, its button below the stories
// branded.
QWidget *NewsPage::allNewsPage(PortalClient *client, bool branded)
{
    auto *page = new QWidget;
    page->setObjectName(u"all-news-page"_s);
    auto *body = new NewsPage(client, std::nullopt, true);
    PortalPageChrome::pageFrame(page, u"همه مطالب"_s, body, {.patternedBar = branded, .onGround = branded});
    return page;
}

bool NewsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // If the list last moved at 1000 ms, a turn at 1300 ms is still part of that scroll, while
        // one at 1400 ms may begin a pull.
        const bool resting = Clock::current().nowMsecs() - m_lastMoved >= pullRestMs;
        // Two ordinary wheel notches of 120 each reach the threshold of 240. A turn downwards,
        // away from the top or too soon after a movement starts the sum again from zero.
        if (bar->value() == bar->minimum() && wheel->angleDelta().y() > 0 && resting) {
            // Pulling down on the top of the list, from rest, refreshes it.
            m_pullDistance += wheel->angleDelta().y();
            if (m_pullDistance >= pullThreshold) {
                // Cleared before reloading, so that further turns have to add up to a full pull
                // again.
                m_pullDistance = 0;
                reload();
            }
        } else {
            m_pullDistance = 0;
        }
    }
    // The wheel event is only observed and still goes on to the scroll area.
    return QWidget::eventFilter(watched, event);
}

void NewsPage::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    if (!refreshing) {
        // The guarded pointer becomes null with the deletion, so the next refresh makes a new
        // spinner. Deleting when there is none does nothing.
        delete m_spinner.data();
        return;
    }
    if (!m_spinner) {
        // A child of the page rather than of the list, so it outlives the rebuilds that happen
        // during a refresh.
        m_spinner = new BrandBusyIndicator(4, u"در حال به‌روزرسانی خبرها"_s, this);
        // Centred for the width at this moment: a page 428 wide puts the 28 wide spinner at 200.
        m_spinner->setGeometry((width() - 28) / 2, 12, 28, 28);
    }
    m_spinner->show();
    // Raised because it shares its parent with the scroll area, which would otherwise be able to
    // cover it.
    m_spinner->raise();
}

} // namespace korvath

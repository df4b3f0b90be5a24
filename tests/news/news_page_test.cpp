// The news screen against the stand-in's sample data: the home page, the all-news list and
// category lists.
#include "news/news_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/card_button.h"
#include "core/kit/data_section.h"
#include "core/kit/date_line.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/vesk_surface.h"
#include "news/article_page.h"
#include "news/home_carousel.h"
#include "news/home_community.h"
#include "news/home_entry_actions.h"
#include "news/news_story_card.h"
#include "news/portal_home_intro.h"
#include "sample_api.h"
#include "sports/home_sports.h"

#include "await_task.h"
#include "portal_fixture.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// Prefixes of the section keys that carry the page's generation number: carousel-0 becomes
// carousel-1 after one refresh. The key home-player-vote has no number and is left out, because
// that section survives a refresh.
const QStringList generationKeys{u"carousel-"_s, u""_s, u"vantra-"_s, u"featured-"_s,
                                 u"visited-"_s, u"popular-"_s, u"squad-"_s};

// The sample posts, newest first, as the stand-in orders them.
QList<QJsonObject> samplePostsNewestFirst()
{
    QFile file(QStringLiteral(KORVATH_SAMPLE_DIR "/posts.json"));
    // No expected order can be worked out without the sample, so the run is ended here and not
    // just one test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("posts.json missing");
    QList<QJsonObject> posts;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        posts.append(value.toObject());
    // The stable sort keeps posts with equal dates in file order, which makes the expected ids
    // repeatable.
    std::stable_sort(posts.begin(), posts.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QDateTime left = QDateTime::fromString(a.value(u"publishDate"_s).toString(), Qt::ISODate);
        const QDateTime right = QDateTime::fromString(b.value(u"publishDate"_s).toString(), Qt::ISODate);
        // With one readable date the post that has it comes first, so undated posts end up last.
        // The dates are compared just when both or neither can be read.
        if (left.isValid() != right.isValid())
            return left.isValid();
        return left > right;
    });
    return posts;
}

// Reads the ids from the cards on the page, not from the page's data, so comparing two results
// shows whether the visible list changed. A page without stories gives an empty list.
QList<qint64> storyIds(const NewsPage *page)
{
    QList<qint64> ids;
    const QList<NewsStoryCard *> cards = page->content()->findChildren<NewsStoryCard *>();
    for (const NewsStoryCard *card : cards)
        ids.append(card->article().id);
    return ids;
}

// The top-level items of the page's list, in order.
QList<QWidget *> listItems(const NewsPage *page)
{
    QList<QWidget *> items;
    QLayout *layout = page->content()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // Layout items without a widget, such as spacers, are passed over, so an index in the
        // result counts widgets and may differ from the layout's own index.
        if (QWidget *widget = layout->itemAt(i)->widget())
            items.append(widget);
    }
    return items;
}

} // namespace

// A slot gets a fresh server with the sample routes from init. A test then replaces the routes it
// cares about, calls showPage and, in most cases, waitUntilShown. Routes for the first load must
// be replaced before showPage, because the page starts asking as it opens; routes for a refresh
// are replaced after the first load has been shown.
class NewsPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void homeWaitsForItsThreeLoads();
    void refreshBeforeReadyWaitsForItsOwnLoads();
    void homeShowsItsSectionsInOrder();
    void failingLatestStillShowsTheRest();
    void emptyLatestHasNoAllNewsButton();
    void refreshRenewsEveryKeyButTheInvitation();
    void failedRefreshChangesNothing();
    void overtakenRefreshIsDropped();
    void pullingAtTheTopRefreshes();
    void allNewsPagesThroughTheSample();
    void categoryListPagesItsSubtree();
    void shortCategoryHasNoPageRow();
    void storyOpensItsArticle();
    void allNewsActions();
    void leadTitleOverPhoto_data();
    void leadTitleOverPhoto();
    void pagesKeepWithinTheirWidth_data();
    void pagesKeepWithinTheirWidth();

private:
    NewsPage *showPage(std::optional<SiteCategory> category = std::nullopt, bool allNews = false, int width = 460);
    void waitUntilShown(NewsPage *page);

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<devserver::SampleApi> m_sample;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout, so the pointer is good from showPage until cleanup.
    PageNavigator *m_navigator = nullptr;
};

void NewsPageTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_sample = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    // A failed check in init makes Qt Test skip the test function, so no test runs against a
    // half-loaded sample.
    QVERIFY2(m_sample->load(&error), qPrintable(error));
    m_sample->install(m_fixture->server);
}

void NewsPageTest::cleanup()
{
    // The page holds the fixture's client as a raw pointer, so the window goes before the fixture.
    // The sample was installed into the fixture's server and is kept until that server is gone.
    m_window.reset();
    m_fixture.reset();
    m_sample.reset();
}

// With neither a category nor the all-news flag the page is the home page. The page becomes the
// navigator's root, so that stories and buttons have somewhere to push their routes, and it is
// owned by the window.
NewsPage *NewsPageTest::showPage(std::optional<SiteCategory> category, bool allNews, int width)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(width, 740);
    auto *layout = new QVBoxLayout(m_window.get());
    // Without margins the navigator gets the whole window width, which pagesKeepWithinTheirWidth
    // relies on when it measures against that number.
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    auto *page = new NewsPage(m_fixture->client.get(), std::move(category), allNews);
    m_navigator->setRoot(page, u"/"_s);
    m_window->show();
    // A warning and not a QVERIFY, which can't be used in a function that returns a value.
    if (!QTest::qWaitForWindowExposed(m_window.get(), waitCapMs))
        qWarning("window not exposed");
    return page;
}

// Waits in two steps. The home page first has to be ready, a stage the list pages pass at once.
// After that a story, a failure or a notice must be there, so the helper also ends for an empty or
// failed list and callers check which of them they got.
void NewsPageTest::waitUntilShown(NewsPage *page)
{
    KORVATH_TRY_VERIFY(page->isHomeReady() || !page->isHome());
    KORVATH_TRY_VERIFY(!page->content()->findChildren<NewsStoryCard *>().isEmpty()
                                 || page->failureView() || page->content()->findChild<PortalNotice *>());
}

void NewsPageTest::homeWaitsForItsThreeLoads()
{
    // The gate holds the answer until releaseGate names it, while the request itself is already
    // counted. That lets the test see the page between asking and being answered.
    m_fixture->server.reply("GET", PortalFixture::api(u"Slider/GetAllSiteSliders"_s),
                            DevReply::json(QJsonArray()).withGate(u"slider"_s));
    NewsPage *page = showPage();
    QVERIFY(page->isHome());
    // The latest posts and the fixtures answer; the slider holds the page back.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Fixture/GetFootballFixtures"_s)), 1);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s)), 1);
    // Nothing signals that a page stays unready, so the test allows 200 ms in which a wrong early
    // change would show.
    QTest::qWait(200);
    QVERIFY(!page->isHomeReady());
    auto *loading = page->content()->findChild<LoadingFeedback *>();
    QVERIFY(loading);
    QCOMPARE(loading->label(), u"در حال آماده‌سازی خبرها و مسابقات"_s);
    QVERIFY(loading->isBlocking());
    // The latest posts may be in by now, but no story appears before the slider has answered too.
    QVERIFY(page->content()->findChildren<NewsStoryCard *>().isEmpty());
    m_fixture->server.releaseGate(u"slider"_s);
    KORVATH_TRY_VERIFY(page->isHomeReady());
    QVERIFY(!page->content()->findChildren<NewsStoryCard *>().isEmpty());
    // The fixtures were prefetched with an empty body, once, and handed to the sports section.
    const auto fixtures = m_fixture->server.requestsTo(PortalFixture::api(u"Fixture/GetFootballFixtures"_s));
    QCOMPARE(fixtures.size(), 1);
    QCOMPARE(fixtures.first().method, QByteArray("POST"));
    QCOMPARE(fixtures.first().jsonBody(), QJsonObject());
    auto *sports = qobject_cast<HomeSports *>(page->homeSection(u"0"_s));
    QVERIFY(sports);
    // The section holds a finished load, and the single request counted above shows that it didn't
    // ask for itself.
    QVERIFY(sports->fixtures().isDone());
}

void NewsPageTest::refreshBeforeReadyWaitsForItsOwnLoads()
{
    // The first slider answer is held; a refresh meanwhile asks again, and that answer is held
    // too: the page waits for its latest round, not for the one it replaced.
    int sliders = 0;
    // The counter gives each round its own gate: the first request waits on one name and later
    // ones on the other, so the two answers can be released separately.
    m_fixture->server.route("GET", PortalFixture::api(u"Slider/GetAllSiteSliders"_s), [&sliders](const RecordedRequest &) {
        ++sliders;
        return DevReply::json(QJsonArray()).withGate(sliders == 1 ? u"first"_s : u"second"_s);
    });
    NewsPage *page = showPage();
    KORVATH_TRY_COMPARE(sliders, 1);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Fixture/GetFootballFixtures"_s)), 1);
    // The reload ends although its slider is still held. It raises the generation but doesn't make
    // the page ready; that still depends on the slider of the new round.
    await(page->reload());
    QCOMPARE(page->generation(), 1);
    KORVATH_TRY_COMPARE(sliders, 2);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Fixture/GetFootballFixtures"_s)), 2);
    QTest::qWait(100);
    QVERIFY(!page->isHomeReady());
    // The answer of the replaced round arrives first. If it counted, the page would become ready
    // here with its own slider still missing.
    m_fixture->server.releaseGate(u"first"_s);
    QTest::qWait(200);
    QVERIFY(!page->isHomeReady());
    QVERIFY(page->content()->findChild<LoadingFeedback *>());
    m_fixture->server.releaseGate(u"second"_s);
    KORVATH_TRY_VERIFY(page->isHomeReady());
    QVERIFY(!page->content()->findChildren<NewsStoryCard *>().isEmpty());
    // The sections are built with the number of the round that was waited for, so the first
    // carousel ever shown already has the key with 1.
    QVERIFY(page->homeSection(u"carousel-1"_s));
}

void NewsPageTest::homeShowsItsSectionsInOrder()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    const QList<QWidget *> items = listItems(page);
    // Gives the index of the top-level item that is the widget or contains it, as a section may be
    // wrapped. A null widget matches nothing and gives -1, so a failed lookup needs no check of
    // its own.
    auto position = [&items](QWidget *widget) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i) == widget || items.at(i)->isAncestorOf(widget))
                return int(i);
        }
        return -1;
    };
    const QList<int> order{position(page->content()->findChild<PortalHomeIntro *>()),
                           position(page->content()->findChild<HomeEntryActions *>()),
                           position(page->homeSection(u"home-player-vote"_s)),
                           position(page->homeSection(u"0"_s)),
                           position(page->homeSection(u"vantra-0"_s)),
                           position(page->homeSection(u"carousel-0"_s)),
                           position(page->content()->findChildren<NewsStoryCard *>().first()),
                           position(page->content()->findChild<QAbstractButton *>(u"home-all-news"_s)),
                           position(page->homeSection(u"featured-0"_s)),
                           position(page->homeSection(u"visited-0"_s)),
                           position(page->homeSection(u"popular-0"_s)),
                           position(page->homeSection(u"squad-0"_s)),
                           position(page->content()->findChild<HomeCommunity *>())};
    // A missing section is caught first, as a -1 at the front of the list would still count as
    // sorted. The message is the place of the missing one in the list above.
    QVERIFY2(!order.contains(-1), qPrintable(QString::number(order.indexOf(-1))));
    // Equal neighbours pass as well, so two sections inside one top-level item are accepted: 3, 3,
    // 4 is sorted.
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    // The sample's display count of six latest posts, the first one as the lead.
    const QList<NewsStoryCard *> stories = page->content()->findChildren<NewsStoryCard *>();
    QCOMPARE(stories.size(), 6);
    QVERIFY(stories.first()->isLead());
    QVERIFY(!stories.at(1)->isLead());
    // On the home page the stories after the lead are compact; allNewsPagesThroughTheSample
    // expects the opposite for the full list.
    QVERIFY(stories.at(1)->isCompact());
    QVERIFY(!page->pagination());
    auto *slider = qobject_cast<HomeCarousel *>(page->homeSection(u"carousel-0"_s));
    QVERIFY(slider);
    KORVATH_TRY_VERIFY(!slider->isLoading());
    QVERIFY(slider->slides().size() > 1);
    // The slider took the page's prefetched sources: one request for each.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s)), 1);
}

void NewsPageTest::failingLatestStillShowsTheRest()
{
    // The latest posts never answer; everything else does.
    m_fixture->server.route("POST", PortalFixture::api(u"Post/GetPostList"_s), [](const RecordedRequest &request) {
        // Several sections ask the same address, and typeId tells them apart. The request with 1
        // is the latest list and is held; the others get one post each, so their sections have
        // something to show.
        if (request.jsonBody().value(u"typeId"_s).toInt() == 1)
            return DevReply::json(QJsonArray()).withGate(u"latest"_s);
        return DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 5}, {u"title"_s, u"خبر"_s}}});
    });
    NewsPage *page = showPage();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s)), 1);
    // At least two, because the held request counts too: a second one shows that another section
    // has asked.
    KORVATH_TRY_VERIFY(m_fixture->server.requestCount(PortalFixture::api(u"Post/GetPostList"_s)) >= 2);
    QTest::qWait(100);
    QVERIFY(!page->isHomeReady());
    // The fixture's clock jumps 30 s, which runs out the wait for the held answer without the test
    // taking that long.
    m_fixture->clock.advance(std::chrono::milliseconds(30000));
    KORVATH_TRY_VERIFY(page->isHomeReady());
    RequestState *failure = page->failureView();
    QVERIFY(failure);
    // The client's own time-out or the page's limit, whichever says it first.
    QVERIFY(!failure->message().isEmpty());
    QVERIFY(failure->retryButton());
    QCOMPARE(failure->parentWidget()->height(), 280);
    QVERIFY(page->content()->findChildren<NewsStoryCard *>().isEmpty());
    for (const QString &key : {u"home-player-vote"_s, u"carousel-0"_s, u"0"_s, u"vantra-0"_s, u"featured-0"_s,
                               u"visited-0"_s, u"popular-0"_s, u"squad-0"_s})
        QVERIFY2(page->homeSection(key), qPrintable(key));
    QVERIFY(page->content()->findChild<PortalHomeIntro *>());
    QVERIFY(page->content()->findChild<HomeEntryActions *>());
    QVERIFY(page->content()->findChild<HomeCommunity *>());
    // The failure sits between the short-news strip and the editorial sections.
    const QList<QWidget *> items = listItems(page);
    // The same lookup as in homeShowsItsSectionsInOrder, over this page's own items.
    auto position = [&items](QWidget *widget) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i) == widget || items.at(i)->isAncestorOf(widget))
                return int(i);
        }
        return -1;
    };
    QVERIFY(position(page->homeSection(u"vantra-0"_s)) < position(failure));
    QVERIFY(position(failure) < position(page->homeSection(u"featured-0"_s)));
    // Let go after the last check, so the late answer can't change what was measured.
    m_fixture->server.releaseGate(u"latest"_s);
}

void NewsPageTest::emptyLatestHasNoAllNewsButton()
{
    // The route answers the latest list and the other post lists alike. An empty array is a
    // success, so the page shows a notice and not a failure view with a retry button.
    m_fixture->server.route("POST", PortalFixture::api(u"Post/GetPostList"_s), [](const RecordedRequest &) {
        return DevReply::json(QJsonArray());
    });
    NewsPage *page = showPage();
    waitUntilShown(page);
    auto *notice = page->content()->findChild<PortalNotice *>();
    QVERIFY(notice);
    QCOMPARE(notice->titleBlock()->text(), u"مطلبی برای نمایش وجود ندارد"_s);
    QVERIFY(!page->content()->findChild<QAbstractButton *>(u"home-all-news"_s));
}

void NewsPageTest::refreshRenewsEveryKeyButTheInvitation()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    // QPointer turns null when its widget is deleted, so the old sections can be watched across
    // the refresh without a dangling pointer.
    QHash<QString, QPointer<QWidget>> before;
    for (const QString &prefix : generationKeys) {
        const QString key = prefix + u"0"_s;
        before.insert(key, page->homeSection(key));
        QVERIFY2(before.value(key), qPrintable(key));
    }
    QPointer<QWidget> invitation = page->homeSection(u"home-player-vote"_s);
    QVERIFY(invitation);
    // The counts are taken after the first load, so the checks below measure what the refresh adds
    // and don't depend on how many requests came before.
    const int sliders = m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s));
    const int scorers = m_fixture->server.requestCount(PortalFixture::api(u"Fixture/GetTopScorers"_s));
    const int settings = m_fixture->server.requestCount(PortalFixture::api(u"Setting/GetDisplayPaging"_s));

    await(page->reload());
    QCOMPARE(page->generation(), 1);
    QCOMPARE(page->currentPage(), 1);
    for (const QString &prefix : generationKeys) {
        // The old key has to be gone as well as the new one present; otherwise both generations
        // would stand on the page.
        QVERIFY2(!page->homeSection(prefix + u"0"_s), qPrintable(prefix));
        QWidget *renewed = page->homeSection(prefix + u"1"_s);
        QVERIFY2(renewed, qPrintable(prefix));
        QVERIFY(renewed != before.value(prefix + u"0"_s));
    }
    QCOMPARE(page->homeSection(u"home-player-vote"_s), invitation.data());
    // The new sections are in place when the reload ends, but the old widget's deletion is polled
    // for and may come later.
    KORVATH_TRY_VERIFY(before.value(u"carousel-0"_s).isNull());
    QVERIFY(invitation);
    // The renewed sections load again.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s)), sliders + 1);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Fixture/GetTopScorers"_s)), scorers + 1);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Setting/GetDisplayPaging"_s)), settings + 1);
}

void NewsPageTest::failedRefreshChangesNothing()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    QWidget *slider = page->homeSection(u"carousel-0"_s);
    const QList<qint64> stories = storyIds(page);
    // The render count is kept because an identical list alone wouldn't show whether the page had
    // been built again.
    const int renders = page->renderCount();
    // Replaced after the first load, so the page has good content to lose when the refresh fails.
    m_fixture->server.route("POST", PortalFixture::api(u"Post/GetPostList"_s), [](const RecordedRequest &) {
        return DevReply::failure(u"خبرها نیامد"_s);
    });
    await(page->reload());
    QCOMPARE(page->generation(), 0);
    QCOMPARE(page->renderCount(), renders);
    QCOMPARE(page->homeSection(u"carousel-0"_s), slider);
    QCOMPARE(storyIds(page), stories);
    // On a first load a failure takes the place of the list; on a refresh the old stories stay and
    // no failure view appears.
    QVERIFY(!page->failureView());
    QVERIFY(!page->isRefreshing());
}

void NewsPageTest::overtakenRefreshIsDropped()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    // The next latest list is held back and differs from the one after it.
    int latest = 0;
    m_fixture->server.route("POST", PortalFixture::api(u"Post/GetPostList"_s), [&latest](const RecordedRequest &request) {
        if (request.jsonBody().value(u"typeId"_s).toInt() != 1)
            return DevReply::json(QJsonArray());
        ++latest;
        // The first round gets post 901 and is held, the second gets 902 at once. The ids tell
        // which of the two answers reached the page.
        if (latest == 1)
            return DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 901}, {u"title"_s, u"قدیمی"_s}}}).withGate(u"slow"_s);
        return DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 902}, {u"title"_s, u"تازه"_s}}});
    });
    // On the home page, going to page 1 acts as a refresh. It is started without waiting, so that
    // a second one can overtake it.
    auto slow = start(page->goToPage(1));
    // The slow request must have reached the server before the next one starts, or the two would
    // swap their numbers and their answers.
    KORVATH_TRY_COMPARE(latest, 1);
    await(page->goToPage(1));
    QCOMPARE(page->generation(), 1);
    QCOMPARE(storyIds(page), QList<qint64>{902});
    m_fixture->server.releaseGate(u"slow"_s);
    slow.result();
    // Had the overtaken call been applied, the generation would be 2 or the list would show 901.
    QCOMPARE(page->generation(), 1);
    QCOMPARE(storyIds(page), QList<qint64>{902});
}

void NewsPageTest::pullingAtTheTopRefreshes()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    QWidget *viewport = page->scrollArea()->viewport();
    // Sends the turn straight to the viewport, so the result doesn't depend on the pointer. 120 is
    // one notch, positive turns go up, and a negative one scrolls down.
    auto wheel = [viewport](int delta) {
        QWheelEvent event(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Scrolling down and back is no pull (once the list is laid out and has somewhere to go).
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    KORVATH_TRY_VERIFY(bar->maximum() > 0);
    wheel(-120);
    KORVATH_TRY_VERIFY(bar->value() > 0);
    // Wheel turns that carry the list up to its top, and go on there, are no pull.
    wheel(120 * 40);
    QCOMPARE(bar->value(), 0);
    for (int turn = 0; turn < 6; ++turn)
        wheel(120);
    // One millisecond short of the 400 used below: the turns after it still belong to the scroll
    // that reached the top and start nothing.
    m_fixture->clock.advance(std::chrono::milliseconds(399));
    wheel(120);
    wheel(120);
    QVERIFY(!page->isRefreshing());
    QCOMPARE(page->generation(), 0);
    // From rest on the top, two turns are a pull.
    m_fixture->clock.advance(std::chrono::milliseconds(400));
    wheel(120);
    QVERIFY(!page->isRefreshing());
    wheel(120);
    // The refresh begins within the second turn, before any event loop runs. One turn alone isn't
    // enough, which the check between the two turns shows.
    QVERIFY(page->isRefreshing());
    KORVATH_TRY_COMPARE(page->generation(), 1);
    KORVATH_TRY_VERIFY(!page->isRefreshing());
}

void NewsPageTest::allNewsPagesThroughTheSample()
{
    const QList<QJsonObject> posts = samplePostsNewestFirst();
    // Divided by 12.0 so that a part page counts: 30 posts give 2.5 and so 3 pages, where
    // whole-number division would give 2.
    const int pages = int(std::ceil(posts.size() / 12.0));
    // Three pages mean at least 25 posts, so the loop over the first 12 stays in range and the
    // last page isn't the one right after the first.
    QVERIFY(pages >= 3);
    NewsPage *page = showPage(std::nullopt, true);
    waitUntilShown(page);
    QVERIFY(!page->isHome());
    QList<qint64> expected;
    for (int i = 0; i < 12; ++i)
        expected.append(posts.at(i).value(u"id"_s).toInteger());
    QCOMPARE(storyIds(page), expected);
    const QList<NewsStoryCard *> stories = page->content()->findChildren<NewsStoryCard *>();
    QVERIFY(stories.first()->isLead());
    QVERIFY(!stories.at(1)->isCompact());
    QVERIFY(page->pagination());
    QCOMPARE(page->pagination()->totalPages(), pages);
    QCOMPARE(page->pagination()->currentPage(), 1);

    // The last page, through the row.
    m_fixture->server.replyOnce("GET", PortalFixture::api(u"Post/GetAllCategoryPost"_s),
                                DevReply::json(QJsonObject()).withGate(u"page"_s));
    // Moves the list away from its top, so that the scroll position of 0 checked at the end is a
    // result and not the starting state. The scroll itself asks for nothing.
    page->scrollArea()->verticalScrollBar()->setValue(400);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Post/GetAllCategoryPost"_s)), 1);
    QAbstractButton *last = page->pagination()->pageButton(pages);
    QVERIFY(last);
    last->click();
    // The page number changes with the click, before the answer is there; the stories follow
    // later.
    QCOMPARE(page->currentPage(), pages);
    // The old list stays under the updating banner until the new page arrives.
    auto *banner = page->content()->findChild<LoadingFeedback *>();
    QVERIFY(banner);
    QCOMPARE(banner->label(), u"در حال به‌روزرسانی خبرها"_s);
    QCOMPARE(storyIds(page), expected);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Post/GetAllCategoryPost"_s)), 2);
    m_fixture->server.releaseGate(u"page"_s);
    KORVATH_TRY_VERIFY(!page->content()->findChild<LoadingFeedback *>());
    // The gated answer was an empty page: the first one held back by the gate.
    const auto asked = m_fixture->server.requestsTo(PortalFixture::api(u"Post/GetAllCategoryPost"_s));
    // The server counts pages from 0 and the page row from 1, so the last of 3 pages is asked for
    // as 2.
    QCOMPARE(asked.last().query.queryItemValue(u"pageIndex"_s), QString::number(pages - 1));
    // The gated reply was good for one request, so asking for the same page again reaches the
    // sample's own route and brings the real posts.
    await(page->goToPage(pages));
    expected.clear();
    // Skips the full pages before the last: with 3 pages it starts at index 24 and runs to the
    // end, which may be fewer than 12 posts.
    for (qsizetype i = qsizetype(pages - 1) * 12; i < posts.size(); ++i)
        expected.append(posts.at(i).value(u"id"_s).toInteger());
    QCOMPARE(storyIds(page), expected);
    QCOMPARE(page->pagination()->currentPage(), pages);
    QVERIFY(!page->pagination()->nextButton()->isEnabled());
    QCOMPARE(page->scrollArea()->verticalScrollBar()->value(), 0);
}

void NewsPageTest::categoryListPagesItsSubtree()
{
    const QList<QJsonObject> posts = samplePostsNewestFirst();
    // Category 1 and the ones that count as below it. The expected list is made from the raw
    // posts, so it checks the grouping as well as the paging.
    const QList<qint64> firstTeam{1, 11, 12, 13};
    QList<qint64> expected;
    for (const QJsonObject &post : posts) {
        if (firstTeam.contains(post.value(u"categoryId"_s).toInteger()))
            expected.append(post.value(u"id"_s).toInteger());
    }
    // More than 12 posts are needed for a second page. The check for two pages further down also
    // limits the sample to 24.
    QVERIFY(expected.size() > 12);
    SiteCategory category;
    category.id = 1;
    category.title = u"تیم اول"_s;
    NewsPage *page = showPage(category);
    waitUntilShown(page);
    // A category never marks a lead story.
    for (NewsStoryCard *story : page->content()->findChildren<NewsStoryCard *>())
        QVERIFY(!story->isLead());
    QCOMPARE(storyIds(page), expected.mid(0, 12));
    QVERIFY(page->pagination());
    QCOMPARE(page->pagination()->totalPages(), 2);
    page->pagination()->nextButton()->click();
    // A click gives nothing to await, so the list itself is polled until the second page has
    // replaced the first.
    KORVATH_TRY_COMPARE(storyIds(page), expected.mid(12));
    QCOMPARE(page->currentPage(), 2);
    const auto asked = m_fixture->server.requestsTo(PortalFixture::api(u"Post/GetAllCategoryPost"_s)).last();
    // The request names category 1 alone; the posts of 11, 12 and 13 come from the server's
    // grouping. Page 2 is asked for as index 1.
    QCOMPARE(asked.query.queryItemValue(u"categoryId"_s), u"1"_s);
    QCOMPARE(asked.query.queryItemValue(u"pageIndex"_s), u"1"_s);
}

void NewsPageTest::shortCategoryHasNoPageRow()
{
    SiteCategory category;
    category.id = 4;
    category.title = u"ویدئو"_s;
    NewsPage *page = showPage(category);
    waitUntilShown(page);
    QVERIFY(!page->content()->findChildren<NewsStoryCard *>().isEmpty());
    // A list that fits on one page gets no page row at all, rather than a row with a single
    // number.
    QVERIFY(!page->pagination());
}

void NewsPageTest::storyOpensItsArticle()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    NewsStoryCard *story = page->content()->findChildren<NewsStoryCard *>().at(2);
    // Read before the click, so that the route is compared with the story that was on the card at
    // that moment.
    const qint64 id = story->article().id;
    QCOMPARE(story->objectName(), u"news-story-"_s + QString::number(id));
    QTest::mouseClick(story->card(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    QCOMPARE(m_navigator->topRoute(), u"/article/"_s + QString::number(id));
    QVERIFY(qobject_cast<ArticlePage *>(m_navigator->top()));
}

// Two buttons lead to the same route but not to the same page: the one in the entry actions opens
// the list without a VeskSurface, the one under the stories with it. The pop between them makes
// the second check look at a newly pushed page.
void NewsPageTest::allNewsActions()
{
    NewsPage *page = showPage();
    waitUntilShown(page);
    page->content()->findChild<HomeEntryActions *>()->archiveButton()->click();
    QCOMPARE(m_navigator->topRoute(), u"/news"_s);
    auto *plain = m_navigator->top()->findChild<NewsPage *>();
    QVERIFY(plain);
    QVERIFY(!plain->isHome());
    QVERIFY(!m_navigator->top()->findChild<VeskSurface *>());
    m_navigator->pop();
    page->content()->findChild<QAbstractButton *>(u"home-all-news"_s)->click();
    QCOMPARE(m_navigator->topRoute(), u"/news"_s);
    QVERIFY(m_navigator->top()->findChild<NewsPage *>());
    QVERIFY(m_navigator->top()->findChild<VeskSurface *>());
}

// The title goes over the photo up to some text scale between 1.25, which still allows it, and
// 1.3, which doesn't. Without a photo it is never laid over.
void NewsPageTest::leadTitleOverPhoto_data()
{
    QTest::addColumn<bool>("photo");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("over");
    QTest::newRow("photo, normal text") << true << 1.0 << true;
    QTest::newRow("photo, scale 1.25") << true << 1.25 << true;
    QTest::newRow("photo, larger text") << true << 1.3 << false;
    QTest::newRow("no photo") << false << 1.0 << false;
}

void NewsPageTest::leadTitleOverPhoto()
{
    QFETCH(bool, photo);
    QFETCH(qreal, scale);
    QFETCH(bool, over);
    QCOMPARE(NewsStoryCard::laysTitleOverPhoto(photo, scale), over);
    const NewsArticle article = NewsArticle::fromJson(QJsonObject{{u"id"_s, 9},
                                                                  {u"title"_s, u"عنوان"_s},
                                                                  {u"imageUrl"_s, photo ? u"files/cms/a.jpg"_s : QString()}});
    NewsStoryCard lead(m_fixture->client.get(), article, true, false);
    // The scale column goes to the static rule above and not to this card, so the row with larger
    // text expects false there and true here.
    QCOMPARE(lead.titleOverPhoto(), photo);
    QCOMPARE(lead.dateText(), u"کوروات"_s);
    // Without a date the line holds the outlet's name and the chevron, no clock.
    auto *line = lead.findChild<DateLine *>();
    QVERIFY(line);
    QStringList icons;
    for (const IconView *icon : line->findChildren<IconView *>())
        icons.append(icon->iconName());
    QCOMPARE(icons, QStringList{chevronToReadingEnd()});
    // A width of 400 gives 240, which is 0.6 of it. At that ratio 200 and 900 would give 120 and
    // 540, but the height is held between 170 and 280.
    QCOMPARE(NewsStoryCard::leadPhotoHeight(200), 170);
    QCOMPARE(NewsStoryCard::leadPhotoHeight(400), 240);
    QCOMPARE(NewsStoryCard::leadPhotoHeight(900), 280);
}

void NewsPageTest::pagesKeepWithinTheirWidth_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("width");
    QTest::newRow("home") << u"home"_s << 460;
    QTest::newRow("home, narrow") << u"home"_s << 340;
    QTest::newRow("all news, narrow") << u"all"_s << 340;
    QTest::newRow("category, narrow") << u"category"_s << 340;
}

void NewsPageTest::pagesKeepWithinTheirWidth()
{
    QFETCH(QString, mode);
    QFETCH(int, width);
    std::optional<SiteCategory> category;
    // Built just for the category row; in the other modes it stays empty and the all-news flag
    // decides between home and list.
    if (mode == u"category"_s)
        category = SiteCategory{1, u"تیم اول"_s, {}};
    NewsPage *page = showPage(category, mode == u"all"_s, width);
    waitUntilShown(page);
    // Every section settled, so that what they show is measured too.
    KORVATH_TRY_VERIFY(std::ranges::none_of(page->content()->findChildren<DataSection *>(),
                                                  [](DataSection *section) {
                                                      return section->phase() == DataSection::Phase::Waiting;
                                                  }));
    KORVATH_TRY_VERIFY(std::ranges::none_of(page->content()->findChildren<HomeCarousel *>(),
                                     [](HomeCarousel *slider) { return slider->isLoading(); }));
    // Lets pending layout work run before anything is measured.
    QCoreApplication::processEvents();
    QWidget *content = page->content();
    KORVATH_TRY_VERIFY(content->width() > 0 && content->width() <= width);
    // Sideways strips scroll their own wide rows; everything else keeps within the list.
    QList<QWidget *> strips;
    // Collects the inner widgets of the scroll areas, whose contents may be wider than the page.
    // Areas without a widget have nothing to leave out.
    for (QScrollArea *area : content->findChildren<QScrollArea *>()) {
        if (area->widget())
            strips.append(area->widget());
    }
    int checked = 0;
    for (QWidget *widget : content->findChildren<QWidget *>()) {
        // Visibility is asked relative to the content, so a widget counts even if it is scrolled
        // out of view, while hidden ones are left out.
        if (!widget->isVisibleTo(content) || qobject_cast<QScrollBar *>(widget))
            continue;
        if (std::ranges::any_of(strips, [widget](QWidget *strip) { return strip->isAncestorOf(widget); }))
            continue;
        const QRect area(widget->mapTo(content, QPoint(0, 0)), widget->size());
        // QRect::right() is left plus width minus 1, so a widget filling a content width of 340
        // ends at 339 and passes, and one pixel more fails.
        QVERIFY2(area.left() >= 0 && area.right() < content->width(),
                 qPrintable(u"%1 %2 spans %3..%4 of %5"_s.arg(QString::fromLatin1(widget->metaObject()->className()),
                                                              widget->objectName())
                                .arg(area.left())
                                .arg(area.right())
                                .arg(content->width())));
        ++checked;
    }
    // Guards against a pass that measured almost nothing, for instance when the sections stayed
    // hidden or were all left out as strips.
    QVERIFY(checked > 50);
}

// The class is declared in this .cpp file with Q_OBJECT, so moc's output is included below, after
// it.
KORVATH_TEST_MAIN(NewsPageTest)
#include "news_page_test.moc"

// The home page's sports section: the rail's order, opening position, sizes and buttons, the
// switch from the prefetched list to the live stream, stale badges, the lifecycle, where the
// keyboard's focus goes when a frame makes a card's button again, and a soak of many frames with
// disconnects.
#include "sports/fixture_card.h"
#include "sports/fixture_skeleton.h"
#include "sports/home_match_rail.h"
#include "sports/home_sports.h"
#include "sports/live_match_clock.h"
#include "sports/match_countdown.h"

#include "core/kit/data_section.h"
#include "core/kit/focus_mark.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/state/app_lifecycle.h"
#include "core/state/heap_release.h"

#include "dev_event_stream.h"
#include "portal_fixture.h"
#include "scripted_random.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <malloc.h>

#include <random>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevEventStream;
using devserver::DevReply;

namespace {

// PortalFixture::api builds these paths in one place, so a reply scripted on the fixture's server
// and a later look at the requests it got use the same text.
const QString eventsPath = PortalFixture::api(u"Fixture/LiveEvents"_s);
const QString snapshotPath = PortalFixture::api(u"Fixture/GetLiveScore"_s);
const QString fixturesPath = PortalFixture::api(u"Fixture/GetFootballFixtures"_s);

// A fixture whose Tehran date and time are the given UTC instant's.
QJsonObject fixtureAt(int id, const QDateTime &kickoff)
{
    // The shift of 12600 seconds is 3.5 hours. The result stays a UTC value whose date and time
    // read as Tehran's wall clock: 21:00 UTC on the 1st becomes 00:30 on the 2nd, so the date can
    // move as well. The text keeps hours and minutes, so seconds are dropped and the kickoff can
    // fall up to a minute before the instant given.
    const QDateTime tehran = kickoff.toUTC().addSecs(12600);
    return QJsonObject{{u"fixtureId"_s, id},
                       {u"type"_s, 2},
                       {u"date"_s, tehran.date().toString(Qt::ISODate)},
                       {u"time"_s, tehran.time().toString(u"HH:mm"_s)},
                       {u"homeTeam"_s, u"تاروان"_s},
                       {u"awayTeam"_s, u"حریف %1"_s.arg(id)}};
}

QJsonArray array(const QList<QJsonObject> &objects)
{
    QJsonArray list;
    for (const QJsonObject &object : objects)
        list.append(object);
    return list;
}

// Keeps the order and any duplicates, so a comparison checks the order of the rail too. A fixture
// without a numeric id reads as 0.
QList<int> ids(const QList<QJsonObject> &fixtures)
{
    QList<int> list;
    for (const QJsonObject &fixture : fixtures)
        list.append(fixture.value(u"fixtureId"_s).toInt());
    return list;
}

// One event of a text event stream: a data field, then the blank line that ends the event. The
// JSON has to be compact, because a line break inside it would split the field.
QByteArray dataLine(const QJsonObject &frame)
{
    return "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact) + "\n\n";
}

QJsonObject liveFrame(qint64 revision, const QList<QJsonObject> &fixtures, bool stale = false)
{
    return QJsonObject{{u"revision"_s, revision}, {u"fixtures"_s, array(fixtures)}, {u"isStale"_s, stale}};
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each test
// and around each row of a _data slot. The tests work through two clocks: the fixture's fake one,
// which decides kickoffs and back-off, and real time, which the server's answers need. That is why
// most checks after a send are waits.
class HomeSportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void railOrder();
    void openingPosition_data();
    void openingPosition();
    void matchCentreButton_data();
    void matchCentreButton();
    void cardWidth_data();
    void cardWidth();
    void railOpensAtItsCardAndKeepsTheReadersPlace();
    void railUpdatesCardsInPlace();
    void prefetchedListUntilTheFirstFrame();
    void emptyOrOddLists();
    void streamFailureGreysLiveBadges();
    void leavingTheForegroundStopsTheWatch();
    void failedPrefetchRetries();
    void aFrameKeepsTheFocusOnTheRail_data();
    void aFrameKeepsTheFocusOnTheRail();
    void aReorderBringsTheFocusedCardBackIntoView();
    void soak();

private:
    HomeSports *showSection(Pending<QJsonValue> prefetched);
    // Moves the fake clock on until the watch has opened its n-th stream connection (the
    // back-off starts only after the snapshot fallback, whose answer takes real time).
    void awaitReconnection(int n);

    // Holds the dev server, the client and the fake clock that the section works against, so it
    // has to outlive m_window.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedRandom> m_random;
    // Shared with the server's scripted reply. The tests push frames through it, cut it, and count
    // the connections open and served.
    std::shared_ptr<DevEventStream> m_events;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout, so the pointer is good only while the window that
    // showSection() made last is alive.
    PageNavigator *m_navigator = nullptr;
    // Each list the section reported through its callback, oldest first. Its size is how the tests
    // know that a frame has been taken in: they send, wait for one more entry, then look at the
    // rail.
    QList<QJsonArray> m_lists;
};

void HomeSportsTest::initTestCase()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The soak measures the heap under the allocator's settings the client's start-up sets.
    setProcessHeapSettings();
}

void HomeSportsTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_random = std::make_unique<ScriptedRandom>(0);
    m_events = DevEventStream::create();
    m_fixture->server.reply("GET", eventsPath, DevReply::eventStream(m_events));
    // The snapshot is what the watch falls back on when the stream breaks. With a 404 it brings no
    // list, so each entry in m_lists after a cut comes from a frame the test sent.
    m_fixture->server.reply("GET", snapshotPath, DevReply::raw(404, "none", "text/plain"));
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    m_lists.clear();
}

void HomeSportsTest::cleanup()
{
    // The window goes first: the section in it holds the fixture's client and a callback into this
    // object. The lifecycle is one instance for the whole process, so it is set back for whatever
    // test runs next.
    m_window.reset();
    m_events.reset();
    m_random.reset();
    m_fixture.reset();
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

// Builds a window with a navigator and puts the section on its root page, as the tests of
// navigation and focus need a real page around it. A second call in one test replaces the window
// and so destroys the earlier section; pointers from the first call are then dead.
HomeSports *HomeSportsTest::showSection(Pending<QJsonValue> prefetched)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *section = new HomeSports(m_fixture->client.get(), prefetched, [this](const QJsonArray &list) { m_lists.append(list); },
                                   u"1"_s);
    column->addWidget(section);
    // The stretch takes the spare height, so the section keeps its own height at the top of the
    // page.
    column->addStretch(1);
    m_navigator->setRoot(page, u"/"_s);
    m_window->show();
    return section;
}

void HomeSportsTest::awaitReconnection(int n)
{
    // The comma expression moves the fake clock by 250 ms on each poll before it checks the count.
    // Polling in small steps lets the back-off run out whenever it happens to start, without the
    // test knowing its length.
    KORVATH_TRY_VERIFY((m_fixture->clock.advance(std::chrono::milliseconds(250)), m_events->connectionsServed() >= n));
    // The wait accepts n or more; this line then demands exactly n, so a watch that connected once
    // too often fails here.
    QCOMPARE(m_events->connectionsServed(), n);
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
}

void HomeSportsTest::railOrder()
{
    // 20 fixtures: the first 16 received, by kickoff; an undated one last, a postponed one by
    // its date and time.
    const QDateTime now = m_fixture->clock.now();
    QList<QJsonObject> fixtures;
    // Ids rise while kickoffs fall: id 1 starts in 20 days, id 20 tomorrow. The received order is
    // thus the reverse of the sorted one, and a cut made after sorting would keep different
    // fixtures from a cut made before it.
    for (int i = 0; i < 20; ++i)
        fixtures.append(fixtureAt(i + 1, now.addDays(20 - i)));
    fixtures[3].remove(u"time"_s);
    fixtures[5].insert(u"status"_s, u"Postponed"_s);
    fixtures[5].insert(u"type"_s, 1);
    const QList<QJsonObject> sorted = HomeMatchRail::ordered(fixtures);
    QCOMPARE(sorted.size(), 16);
    // Ids 17 to 20 are the soonest but were received last, so the limit of 16 drops them. The rest
    // run from 16, five days ahead, to 1. Id 4 has lost its time and goes to the end; the
    // postponed id 6 stays between 7 and 5.
    QCOMPARE(ids(sorted), (QList<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2, 1, 4}));
    HomeMatchRail rail(m_fixture->client.get(), fixtures, false);
    QCOMPARE(rail.cards().size(), 16);
    // The postponed fixture keeps its place but has no countdown, like the one without a time.
    for (FixtureCard *card : rail.cards()) {
        const int id = card->fixture().value(u"fixtureId"_s).toInt();
        QCOMPARE(!card->countdown(), id == 6 || id == 4);
    }
}

void HomeSportsTest::openingPosition_data()
{
    QTest::addColumn<QList<int>>("offsetsHours"); // kickoff of each fixture from now
    QTest::addColumn<int>("live");                // index of the live one, -1 for none
    QTest::addColumn<int>("expected");

    // Offsets rise within each row, so sorting leaves the indexes as they are and the expected one
    // can be read off the list. Here index 1 is the next kickoff in two hours, yet the live one at
    // index 3 is chosen.
    QTest::newRow("live wins over an upcoming one") << QList<int>{-48, 2, 26, 50} << 3 << 3;
    QTest::newRow("next kickoff") << QList<int>{-48, -2, 26, 50} << -1 << 2;
    // With nothing live or ahead, the rail opens at the last fixture, the one played most
    // recently.
    QTest::newRow("every kickoff past") << QList<int>{-48, -30, -20, -2} << -1 << 3;
    QTest::newRow("one fixture") << QList<int>{-2} << -1 << 0;
}

void HomeSportsTest::openingPosition()
{
    QFETCH(QList<int>, offsetsHours);
    QFETCH(int, live);
    QFETCH(int, expected);
    const QDateTime now = m_fixture->clock.now();
    QList<QJsonObject> fixtures;
    for (int i = 0; i < offsetsHours.size(); ++i) {
        QJsonObject fixture = fixtureAt(i, now.addSecs(offsetsHours.at(i) * 3600));
        if (i == live)
            fixture.insert(u"isLive"_s, true);
        fixtures.append(fixture);
    }
    QCOMPARE(HomeMatchRail::initialIndex(HomeMatchRail::ordered(fixtures), now), expected);
}

void HomeSportsTest::matchCentreButton_data()
{
    QTest::addColumn<QJsonValue>("league");
    QTest::addColumn<QJsonValue>("match");
    QTest::addColumn<qint64>("expected"); // match id, 0 for no button

    // The two ids are read differently: a match id may be a number or digits in text, while the
    // league has to be a number, as the last row shows with the text 26 and no button.
    QTest::newRow("26 and text 123") << QJsonValue(26) << QJsonValue(u"123"_s) << qint64(123);
    QTest::newRow("6.0 counts as 6") << QJsonValue(6.0) << QJsonValue(9) << qint64(9);
    QTest::newRow("league 7") << QJsonValue(7) << QJsonValue(123) << qint64(0);
    // QJsonValue() is a JSON null, so this fixture carries the match id key with a null value.
    QTest::newRow("no match id") << QJsonValue(380) << QJsonValue() << qint64(0);
    QTest::newRow("match id not a number") << QJsonValue(324) << QJsonValue(u"12a"_s) << qint64(0);
    QTest::newRow("league as text") << QJsonValue(u"26"_s) << QJsonValue(5) << qint64(0);
}

void HomeSportsTest::matchCentreButton()
{
    QFETCH(QJsonValue, league);
    QFETCH(QJsonValue, match);
    QFETCH(qint64, expected);
    QJsonObject fixture = fixtureAt(1, m_fixture->clock.now().addDays(1));
    fixture.insert(u"leagueId"_s, league);
    if (!match.isUndefined())
        fixture.insert(u"predictionMatchId"_s, match);
    // The rule is checked twice, first on the static function alone and then through the button
    // that the section really shows, so the two can't drift apart.
    const std::optional<HomeMatchRail::MatchCentre> centre = HomeMatchRail::matchCentreOf(fixture);
    QCOMPARE(centre ? centre->matchId : 0, expected);

    HomeSports *section = showSection(Pending<QJsonValue>::ready(QJsonArray{fixture}));
    KORVATH_TRY_VERIFY(section->rail());
    auto *button = section->rail()->findChild<QAbstractButton *>(u"match-centre-button"_s);
    QCOMPARE(bool(button), expected != 0);
    // Rows without a button end here. Below this line expected is not 0, so centre holds a value
    // and may be dereferenced.
    if (!button)
        return;
    QCOMPARE(button->text(), u"اطلاعات بازی و رأی هواداران"_s);
    button->click();
    // Depth 2 is the root page and the match centre pushed on it. For the first row the route is
    // /match-center/26/123.
    QCOMPARE(m_navigator->depth(), 2);
    QCOMPARE(m_navigator->topRoute(), u"/match-center/%1/%2"_s.arg(centre->leagueId).arg(expected));
}

void HomeSportsTest::cardWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("card");
    QTest::newRow("narrow") << 200 << 240;
    QTest::newRow("window") << 400 << 368;
    QTest::newRow("wide") << 800 << 420;
}

void HomeSportsTest::cardWidth()
{
    QFETCH(int, available);
    QFETCH(int, card);
    // The width has a floor and a ceiling: 200 gives 240, a card wider than its rail, and 800
    // gives 420. In between, 400 gives 368, narrower than the space there is.
    QCOMPARE(HomeMatchRail::cardWidthFor(available), card);
}

void HomeSportsTest::railOpensAtItsCardAndKeepsTheReadersPlace()
{
    const QDateTime now = m_fixture->clock.now();
    QList<QJsonObject> fixtures;
    for (int i = 0; i < 6; ++i)
        fixtures.append(fixtureAt(i + 1, now.addDays(i - 3)));
    fixtures[4].insert(u"isLive"_s, true);
    HomeSports *section = showSection(Pending<QJsonValue>::ready(array(fixtures)));
    KORVATH_TRY_VERIFY(section->rail());
    HomeMatchRail *rail = section->rail();
    // The card width is known only once the rail has been laid out, and the expected scroll
    // position below is computed from it.
    KORVATH_TRY_VERIFY(rail->cardWidth() > 0);
    QCOMPARE(rail->openingIndex(), 4);
    QScrollBar *bar = rail->scrollArea()->horizontalScrollBar();
    // One step of the rail is a card and a gap, so the card at index 4 is reached after four
    // steps.
    KORVATH_TRY_COMPARE(bar->value(), 4 * (rail->cardWidth() + HomeMatchRail::cardGap));
    // That card stands in the middle of the rail; every column is as tall as the tallest.
    FixtureCard *live = rail->cards().at(4);
    const QPoint centre = live->mapTo(rail, QPoint(live->width() / 2, 0));
    // One pixel of slack covers the halves lost when the two widths are divided as integers.
    QVERIFY(qAbs(centre.x() - rail->width() / 2) <= 1);
    for (FixtureCard *card : rail->cards())
        QCOMPARE(card->parentWidget()->height(), live->parentWidget()->height());
    // A new list keeps where the reader scrolled to.
    bar->setValue(0);
    fixtures[4].insert(u"liveClock"_s, u"12"_s);
    rail->setFixtures(fixtures, false);
    QCOMPARE(bar->value(), 0);
}

void HomeSportsTest::railUpdatesCardsInPlace()
{
    const QDateTime now = m_fixture->clock.now();
    // Two fixtures share id 2 on purpose, so an id alone doesn't tell which card belongs to which
    // fixture.
    QList<QJsonObject> fixtures{fixtureAt(1, now.addDays(1)), fixtureAt(2, now.addDays(2)), fixtureAt(2, now.addDays(3))};
    HomeMatchRail rail(m_fixture->client.get(), fixtures, false);
    const QList<FixtureCard *> before = rail.cards();
    QCOMPARE(before.size(), 3);
    // Reordered, one gone, one new: the kept fixtures keep their cards, shared ids by order.
    fixtures = {fixtureAt(2, now.addDays(2)), fixtureAt(1, now.addDays(4)), fixtureAt(3, now.addDays(5)), fixtureAt(2, now.addDays(6))};
    rail.setFixtures(fixtures, false);
    const QList<FixtureCard *> after = rail.cards();
    QCOMPARE(after.size(), 4);
    // The first fixture with id 2 takes the first card of that id, which stood at index 1, and the
    // second takes the one from index 2. Id 1 keeps its card although it moved, and only id 3 gets
    // a new one.
    QCOMPARE(after.at(0), before.at(1));
    QCOMPARE(after.at(1), before.at(0));
    QVERIFY(!before.contains(after.at(2)));
    QCOMPARE(after.at(3), before.at(2));
}

void HomeSportsTest::prefetchedListUntilTheFirstFrame()
{
    const QDateTime now = m_fixture->clock.now();
    // The number and the text among the prefetched entries are not objects; they are left out and
    // don't spoil the list around them.
    HomeSports *section = showSection(Pending<QJsonValue>::ready(QJsonArray{fixtureAt(1, now.addDays(1)), 5, u"x"_s}));
    KORVATH_TRY_VERIFY(section->rail());
    QCOMPARE(ids(section->rail()->shownFixtures()), QList<int>{1});
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    QVERIFY(section->isWatching());

    m_events->send(dataLine(liveFrame(3, {fixtureAt(7, now.addDays(2)), fixtureAt(8, now.addDays(3))})));
    KORVATH_TRY_COMPARE(m_lists.size(), 1);
    KORVATH_TRY_VERIFY(section->rail());
    QCOMPARE(ids(section->rail()->shownFixtures()), (QList<int>{7, 8}));
    QCOMPARE(m_lists.first().size(), 2);
    // The pointer is taken only now because the first frame replaces the prefetched rail. From
    // here on frames with fixtures must keep this very object, which the comparison after the next
    // frame checks.
    HomeMatchRail *rail = section->rail();

    // Later frames update the same rail; an empty list shows the notice, without a heading.
    m_events->send(dataLine(liveFrame(4, {fixtureAt(8, now.addDays(3))})));
    KORVATH_TRY_COMPARE(m_lists.size(), 2);
    QCOMPARE(section->rail(), rail);
    QCOMPARE(ids(rail->shownFixtures()), QList<int>{8});
    m_events->send(dataLine(liveFrame(5, {})));
    KORVATH_TRY_COMPARE(m_lists.size(), 3);
    KORVATH_TRY_VERIFY(!section->rail());
    auto *notice = section->findChild<PortalNotice *>(u"no-fixtures"_s);
    QVERIFY(notice);
    QCOMPARE(notice->titleBlock()->text(), u"مسابقه‌ای در برنامه نیست"_s);
    QCOMPARE(notice->messageBlock()->text(), u"با اعلام برنامهٔ جدید، زمان بازی اینجا نمایش داده می‌شود."_s);
    // A frame without a list changes nothing.
    m_events->send(dataLine(QJsonObject{{u"revision"_s, 6}, {u"fixtures"_s, QJsonArray()}, {u"x"_s, 1}}).replace("\"fixtures\":[]", "\"fixtures\":[],\"y\":2"));
    m_events->send(dataLine(liveFrame(7, {fixtureAt(9, now.addDays(1))})));
    KORVATH_TRY_VERIFY(section->rail());
    QCOMPARE(ids(section->rail()->shownFixtures()), QList<int>{9});
}

void HomeSportsTest::emptyOrOddLists()
{
    // An empty array, a null and an object in place of an array all end in the same notice instead
    // of an error or an empty rail.
    for (const QJsonValue &data : {QJsonValue(QJsonArray()), QJsonValue(QJsonValue::Null), QJsonValue(QJsonObject{{u"a"_s, 1}})}) {
        HomeSports *section = showSection(Pending<QJsonValue>::ready(data));
        KORVATH_TRY_VERIFY(section->findChild<PortalNotice *>(u"no-fixtures"_s));
        QVERIFY(!section->rail());
    }
}

void HomeSportsTest::streamFailureGreysLiveBadges()
{
    const QDateTime now = m_fixture->clock.now();
    QJsonObject live = fixtureAt(1, now.addSecs(-1800));
    live.insert(u"isLive"_s, true);
    live.insert(u"liveClock"_s, u"30"_s);
    HomeSports *section = showSection(Pending<QJsonValue>::ready(QJsonArray{live}));
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    m_events->send(dataLine(liveFrame(1, {live})));
    KORVATH_TRY_COMPARE(m_lists.size(), 1);
    KORVATH_TRY_VERIFY(section->rail());
    QVERIFY(!section->rail()->cards().first()->liveClock()->isStale());
    // The stream breaks: the list stays, the badge turns grey.
    m_events->cut();
    // Real time passes before the client notices the cut, hence the wait. Once the section is
    // stale, its badges must already be grey, so the next line checks without waiting.
    KORVATH_TRY_VERIFY(section->isStale());
    QVERIFY(section->rail()->cards().first()->liveClock()->isStale());
    QCOMPARE(ids(section->rail()->shownFixtures()), QList<int>{1});
    // After the back-off a new frame brings it back; the server's own stale flag counts too.
    awaitReconnection(2);
    m_events->send(dataLine(liveFrame(2, {live}, true)));
    KORVATH_TRY_COMPARE(m_lists.size(), 2);
    // The stream is open again at this point, so the grey badge comes from the frame's own stale
    // flag alone.
    QVERIFY(section->rail()->cards().first()->liveClock()->isStale());
    m_events->send(dataLine(liveFrame(3, {live})));
    KORVATH_TRY_COMPARE(m_lists.size(), 3);
    QVERIFY(!section->isStale());
    QVERIFY(!section->rail()->cards().first()->liveClock()->isStale());
}

void HomeSportsTest::leavingTheForegroundStopsTheWatch()
{
    const QDateTime now = m_fixture->clock.now();
    HomeSports *section = showSection(Pending<QJsonValue>::ready(QJsonArray{fixtureAt(1, now.addDays(1))}));
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    m_events->send(dataLine(liveFrame(9, {fixtureAt(2, now.addDays(2))})));
    KORVATH_TRY_COMPARE(m_lists.size(), 1);
    AppLifecycle::instance().setState(LifecycleState::Hidden);
    // The watch stops at once with the change of state; the server sees the closed connection a
    // little later, so only that is waited for.
    QVERIFY(!section->isWatching());
    KORVATH_TRY_COMPARE(m_events->openConnections(), 0);
    QVERIFY(section->rail());
    QCOMPARE(ids(section->rail()->shownFixtures()), QList<int>{2});
    // Focus changes alone do nothing; the return starts a new watch from revision -1.
    AppLifecycle::instance().setState(LifecycleState::Inactive);
    QVERIFY(!section->isWatching());
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    QVERIFY(section->isWatching());
    KORVATH_TRY_COMPARE(m_events->connectionsServed(), 2);
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    // Revision 1 is lower than the 9 shown before the pause. It is taken because the new watch has
    // forgotten the old revision; had it been kept, this frame would count as old news.
    m_events->send(dataLine(liveFrame(1, {fixtureAt(3, now.addDays(3))})));
    KORVATH_TRY_COMPARE(m_lists.size(), 2);
    QCOMPARE(ids(section->rail()->shownFixtures()), QList<int>{3});
}

void HomeSportsTest::failedPrefetchRetries()
{
    m_fixture->server.reply("POST", fixturesPath, DevReply::json(QJsonArray{fixtureAt(4, m_fixture->clock.now().addDays(1))}));
    // The prefetch fails without any request to the server, so the single request counted below is
    // the one made by the retry button.
    HomeSports *section = showSection(Pending<QJsonValue>::failed(std::make_exception_ptr(std::runtime_error("gone"))));
    KORVATH_TRY_COMPARE(section->section()->phase(), DataSection::Phase::Failed);
    // The cast gives null when the section shows something other than the request state, so the
    // check below covers both the kind of widget and its button.
    auto *state = qobject_cast<RequestState *>(section->section()->current());
    QVERIFY(state && state->retryButton());
    state->retryButton()->click();
    KORVATH_TRY_VERIFY(section->rail());
    const auto asked = m_fixture->server.requestsTo(fixturesPath);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().jsonBody(), QJsonObject());
    QVERIFY(!asked.first().hasHeader("Authorization"));
    // While waiting, the placeholder stands for the card.
    QCOMPARE(FixtureSkeleton().accessibleName(), u"بارگذاری پیش‌بازی"_s);
}

void HomeSportsTest::aFrameKeepsTheFocusOnTheRail_data()
{
    QTest::addColumn<QString>("frame");
    // The column whose button has the focus afterwards.
    QTest::addColumn<QString>("expected");
    // The rows cover three ways to lose a focused button: its whole rail is replaced, its match id
    // changes from 101 to 201, or its card leaves the list. In the last case the focus moves on to
    // the card that remains.
    QTest::newRow("the first frame makes the section again") << u"first"_s << u"home-match-1"_s;
    QTest::newRow("a later frame makes the button again") << u"new match"_s << u"home-match-1"_s;
    QTest::newRow("a later frame takes the card away") << u"gone"_s << u"home-match-2"_s;
}

void HomeSportsTest::aFrameKeepsTheFocusOnTheRail()
{
    QFETCH(QString, frame);
    QFETCH(QString, expected);
    const QDateTime now = m_fixture->clock.now();
    auto withCentre = [&](int id, int match) {
        QJsonObject fixture = fixtureAt(id, now.addDays(id));
        fixture.insert(u"leagueId"_s, 26);
        fixture.insert(u"predictionMatchId"_s, match);
        return fixture;
    };
    const QList<QJsonObject> both{withCentre(1, 101), withCentre(2, 102)};
    HomeSports *section = showSection(Pending<QJsonValue>::ready(array(both)));
    // Qt gives a widget the keyboard focus only in an active window, so the Tab press below would
    // lead nowhere without this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    KORVATH_TRY_VERIFY(section->rail());
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    int revision = 1;
    // For the later-frame rows one frame is spent first. The frame under test then updates a live
    // rail instead of replacing the prefetched one.
    if (frame != u"first") {
        m_events->send(dataLine(liveFrame(revision++, both)));
        KORVATH_TRY_COMPARE(m_lists.size(), 1);
        KORVATH_TRY_VERIFY(section->rail() && section->rail()->isVisible());
    }
    // Tab from the page lands on the first card's button.
    m_navigator->top()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_navigator->top(), Qt::Key_Tab);
    QWidget *before = QApplication::focusWidget();
    QVERIFY(before);
    QCOMPARE(before->objectName(), u"match-centre-button"_s);
    QCOMPARE(before->parentWidget()->objectName(), u"home-match-1"_s);

    const int lists = int(m_lists.size());
    if (frame == u"first")
        m_events->send(dataLine(liveFrame(revision, both)));
    else if (frame == u"new match")
        m_events->send(dataLine(liveFrame(revision, {withCentre(1, 201), withCentre(2, 102)})));
    else
        m_events->send(dataLine(liveFrame(revision, {withCentre(2, 102)})));
    KORVATH_TRY_COMPARE(m_lists.size(), lists + 1);
    // The list is reported before the focus has necessarily settled, so this waits for a different
    // button to hold it. The old button may be gone by now; it is compared as an address and not
    // used.
    KORVATH_TRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != before
                && QApplication::focusWidget()->objectName() == u"match-centre-button"_s);
    QWidget *after = QApplication::focusWidget();
    QCOMPARE(after->parentWidget()->objectName(), expected);
    QVERIFY(after->isVisible());
    QVERIFY(section->rail()->isAncestorOf(after));
    QCOMPARE(FocusMarks::markedControl(), after);
}

void HomeSportsTest::aReorderBringsTheFocusedCardBackIntoView()
{
    const QDateTime now = m_fixture->clock.now();
    auto withCentre = [&](int id, int day) {
        QJsonObject fixture = fixtureAt(id, now.addDays(day));
        fixture.insert(u"leagueId"_s, 26);
        // The match id depends on the fixture's id alone, so a new kickoff leaves the button as it
        // is. This test is about the card moving, and the focus has to stay on the same widget.
        fixture.insert(u"predictionMatchId"_s, 100 + id);
        return fixture;
    };
    const QList<QJsonObject> first{withCentre(1, 1), withCentre(2, 2), withCentre(3, 3), withCentre(4, 4)};
    HomeSports *section = showSection(Pending<QJsonValue>::ready(array(first)));
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    m_events->send(dataLine(liveFrame(1, first)));
    KORVATH_TRY_COMPARE(m_lists.size(), 1);
    KORVATH_TRY_VERIFY(section->rail() && section->rail()->isVisible() && section->rail()->cardWidth() > 0);
    HomeMatchRail *rail = section->rail();
    QWidget *view = rail->scrollArea()->viewport();
    // Measures the widget around the button, not the button alone: its whole rectangle has to lie
    // inside the viewport, so a card that is partly cut off doesn't count.
    auto inView = [view](QWidget *widget) {
        const QRect shown(widget->parentWidget()->mapTo(view, QPoint(0, 0)), widget->parentWidget()->size());
        return view->rect().contains(shown);
    };
    m_navigator->top()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_navigator->top(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->parentWidget()->objectName(), u"home-match-1"_s);
    KORVATH_TRY_VERIFY(inView(focused));
    const QPoint was = focused->parentWidget()->pos();

    // Its kickoff moves past the others: the card goes to the far end of the rail.
    m_events->send(dataLine(liveFrame(2, {withCentre(1, 9), withCentre(2, 2), withCentre(3, 3), withCentre(4, 4)})));
    KORVATH_TRY_COMPARE(m_lists.size(), 2);
    KORVATH_TRY_COMPARE(rail->cards().last()->objectName(), u"home-match-1"_s);
    // Once the rail has laid its cards out in their new order.
    KORVATH_TRY_VERIFY(focused->parentWidget()->pos() != was);
    // Lets events that the new layout has queued run before the position is judged.
    QCoreApplication::processEvents();
    QVERIFY(inView(focused));
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(FocusMarks::markedControl(), focused);
}

void HomeSportsTest::soak()
{
    // 10,000 frames in batches over a stream cut now and then: every batch reaches the rail,
    // the watch reconnects after each cut, and memory stays where it was after the first part.
    const QDateTime now = m_fixture->clock.now();
    QList<QJsonObject> fixtures;
    for (int i = 0; i < 3; ++i)
        fixtures.append(fixtureAt(i + 1, now.addDays(i)));
    HomeSports *section = showSection(Pending<QJsonValue>::ready(array(fixtures)));
    // A fixed seed makes the cuts fall after the same batches on each run, so a failure can be
    // repeated.
    std::mt19937 random(20251214);
    constexpr int total = 10000;
    constexpr int batch = 50;
    int sent = 0;
    int connections = 1;
    size_t settled = 0;
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
    while (sent < total) {
        QByteArray body;
        for (int i = 0; i < batch; ++i) {
            ++sent;
            fixtures[1].insert(u"isLive"_s, true);
            // The frame's number doubles as the live clock, which makes each frame recognisable in
            // the reported list and, at the end, on the badge.
            fixtures[1].insert(u"liveClock"_s, QString::number(sent));
            body += dataLine(liveFrame(sent, fixtures));
        }
        m_events->send(body);
        const int expected = sent;
        // Two hundred batches: each is waited for as it lands, not in QTRY's 50 ms steps.
        const bool reached = waitUntil(
            [&] { return !m_lists.isEmpty() && m_lists.last().at(1).toObject().value(u"liveClock"_s).toString() == QString::number(expected); });
        QVERIFY2(reached, qPrintable(u"frame %1 did not reach the rail"_s.arg(expected)));
        // Dropping the lists keeps the test's own copies out of the heap figures, and makes the
        // next wait depend on lists that arrive after this point.
        m_lists.clear();
        // The baseline is taken after 20 batches, once caches and buffers have had time to fill.
        // uordblks is the number of bytes in allocated blocks, so freed memory that the allocator
        // keeps back doesn't count.
        if (sent == 1000)
            settled = mallinfo2().uordblks;
        // About one batch in ten is followed by a cut. The last one never is, so the run ends on a
        // connected stream and the badge can be checked as fresh.
        if (std::uniform_int_distribution<int>(0, 9)(random) == 0 && sent < total) {
            m_events->cut();
            KORVATH_TRY_VERIFY(section->isStale());
            awaitReconnection(++connections);
        }
    }
    QVERIFY(connections > 5);
    HomeMatchRail *rail = section->rail();
    QVERIFY(rail);
    QCOMPARE(rail->cards().size(), 3);
    LiveMatchClock *badge = rail->cards().at(1)->liveClock();
    QVERIFY(badge);
    QCOMPARE(badge->clockText(), QString::number(total));
    QVERIFY(!badge->isStale());
    const size_t end = mallinfo2().uordblks;
    // The 4 MiB allowed over the 9,000 frames since the baseline come to about 466 bytes a frame.
    // A leak of 500 bytes on each frame would add 4.5 million and fail.
    QVERIFY2(end < settled + 4 * 1024 * 1024, qPrintable(u"heap grew from %1 to %2 bytes"_s.arg(settled).arg(end)));
}

// The class with Q_OBJECT is declared in a .cpp file, so moc's output for it is included below,
// where the class is already known.
KORVATH_TEST_MAIN(HomeSportsTest)
#include "home_sports_test.moc"

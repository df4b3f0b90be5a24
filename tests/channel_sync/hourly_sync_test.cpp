// The hourly automatic transfer on the fake clock against the stand-ins: when it runs, what it
// claims, reads and sends, its grouping, the rate-limit wait, and the reachability probe.
#include "channel_sync/hourly_sync.h"
#include "channel_sync/sync_client.h"
#include "core/net/portal_client.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sync_stand_in.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevConnectProxy;
using devserver::DevReply;
using devserver::DevSyncPlan;
using devserver::DevSyncStep;


namespace {

// Queue events: (id, sourceMessageId, groupId); an empty group means a single message.
QJsonArray eventsOf(const QList<std::tuple<int, int, QString>> &events)
{
    // An event without a group gets no groupId key at all, rather than an empty string, so the
    // driver sees it as ungrouped.
    QJsonArray array;
    for (const auto &[id, source, group] : events) {
        QJsonObject event{{QStringLiteral("id"), id}, {QStringLiteral("sourceMessageId"), source}};
        if (!group.isEmpty())
            event.insert(QStringLiteral("groupId"), group);
        array.append(event);
    }
    return array;
}

// Albums of the given sizes, one after another.
QJsonArray albums(const QList<int> &sizes)
{
    // Ids run on from one album to the next, so they rise through the whole queue: sizes {60, 50,
    // 10} give 1 to 60, 61 to 110 and 111 to 120. Message numbers are the id plus 1000, so no two
    // events share one.
    QList<std::tuple<int, int, QString>> events;
    int id = 1;
    for (qsizetype album = 0; album < sizes.size(); ++album) {
        for (int i = 0; i < sizes.at(album); ++i, ++id)
            events.append({id, 1000 + id, QStringLiteral("album-%1").arg(album)});
    }
    return eventsOf(events);
}

// Scripts a single queue read directly, so a test can give pages that contradict themselves, such
// as an empty one that still claims more.
DevReply queuePage(const QJsonArray &items, bool hasMore)
{
    return DevReply::raw(200,
                         QJsonDocument(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("hasMore"), hasMore}})
                             .toJson(QJsonDocument::Compact),
                         "application/json");
}

// A driver ticked by hand, with its foreground check, probe and wait under the test's control.
// Declaration order matters: the driver is built from the fixture's client and its callbacks use
// the members above it, so it must come last and be destroyed first. The callbacks hold this, so a
// rig must stay where it was built.
struct HourlyRig
{
    PortalFixture fixture;
    SyncStandIn standIn{fixture};
    bool foreground = true;
    bool reachable = true;
    int probes = 0;
    int waits = 0;
    std::function<void(int)> onWait;
    HourlySync driver{
        fixture.client.get(), [this] { return foreground; },
        [this]() -> QCoro::Task<bool> {
            ++probes;
            co_return reachable;
        },
        [this](std::chrono::milliseconds) -> QCoro::Task<> {
            // Returns at once without moving the fake clock. A test therefore measures a
            // rate-limit wait by the number of calls, not by time passed.
            ++waits;
            // The count passed on starts at 1, as it is raised before the call.
            if (onWait)
                onWait(waits);
            co_return;
        }};

    HourlyRig()
    {
        fixture.signIn({1138});
        DevSyncPlan plan;
        plan.steps = {DevSyncStep::close()};
        standIn.sync->setPlan(plan);
    }

    // Runs one tick to its end.
    void runOnce() { await(driver.tick()); }

    QList<QJsonArray> sent() const
    {
        QList<QJsonArray> batches;
        for (const QJsonObject &body : standIn.sync->startedOperations()) {
            if (body.value(QStringLiteral("kind")).toString() == QStringLiteral("selected-messages"))
                batches.append(body.value(QStringLiteral("eventIds")).toArray());
        }
        return batches;
    }

    int operations(const QString &kind) const
    {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const QJsonObject &body : standIn.sync->startedOperations())
            count += body.value(QStringLiteral("kind")).toString() == kind;
        return count;
    }
};

} // namespace

// Each _data slot supplies the rows for the test of the same name, which Qt Test runs once per
// row. There is no shared init, so every test builds its own fixture and starts with a fresh clock
// and server.
class HourlySyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ticksOnlyWhenAllowed();
    void dueTimesAfterProbeAndClaim();
    void sendsWholeGroupsUpToAHundred_data();
    void sendsWholeGroupsUpToAHundred();
    void pagesEndTheRun_data();
    void pagesEndTheRun();
    void clearsTheRouteFirst();
    void rateLimitWaitsSecondBySecond_data();
    void rateLimitWaitsSecondBySecond();
    void telegramReachable_data();
    void telegramReachable();
};

void HourlySyncTest::ticksOnlyWhenAllowed()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    bool foreground = false;
    int probes = 0;
    // Built without the rig because this test drives the timer through start(). The probe always
    // fails, so a permitted tick shows up as one more probe and goes no further. The lambdas
    // capture locals by reference, which is why those are declared before the driver.
    HourlySync driver(
        fixture.client.get(), [&foreground] { return foreground; },
        [&probes]() -> QCoro::Task<bool> {
            ++probes;
            co_return false;
        },
        [](std::chrono::milliseconds interval) { return delay(interval); });
    driver.start();
    QVERIFY(driver.isRunning());

    // The extra second puts the clock just past a period, and each 60 s step below spans one more.
    // The readings are 61, 121, 181 and 241 s, and only at the last do foreground, session and
    // permission all hold.
    fixture.clock.advance(std::chrono::seconds(61));
    QCOMPARE(probes, 0); // background and signed out
    foreground = true;
    fixture.clock.advance(std::chrono::seconds(60));
    QCOMPARE(probes, 0); // signed out
    fixture.signIn({1012});
    fixture.clock.advance(std::chrono::seconds(60));
    QCOMPARE(probes, 0); // no sync permission

    await(fixture.client->endLocalSession());
    fixture.signIn({1138});
    fixture.clock.advance(std::chrono::seconds(60));
    KORVATH_TRY_COMPARE(probes, 1);
    // A failed probe waits 300 s: four more periods pass without a run.
    fixture.clock.advance(std::chrono::seconds(240));
    QCOMPARE(probes, 1);
    fixture.clock.advance(std::chrono::seconds(60));
    KORVATH_TRY_COMPARE(probes, 2);

    // Pausing raises the run generation by exactly one and disconnects the sync client, but the
    // timer goes on. Only dispose, below, stops that.
    const int generation = driver.runGeneration();
    driver.pause();
    QCOMPARE(driver.runGeneration(), generation + 1);
    QVERIFY(SyncClient::of(fixture.client->automaticChannelSync())->isDisconnected());
    QVERIFY(driver.isRunning());

    driver.dispose();
    QVERIFY(!driver.isRunning());
    // An hour is well past the 300 s wait after the second failed probe, so a timer still alive
    // would have probed a third time.
    fixture.clock.advance(std::chrono::seconds(3600));
    QCOMPARE(probes, 2);
}

void HourlySyncTest::dueTimesAfterProbeAndClaim()
{
    HourlyRig rig;
    rig.reachable = false;
    const QDateTime start = rig.fixture.clock.now();
    rig.runOnce();
    QCOMPARE(*rig.driver.nextDue(), start.addSecs(300));
    // The probe comes before the claim, so an unreachable service costs no claim on the portal.
    QCOMPARE(rig.fixture.server.requestCount(SyncStandIn::path(QStringLiteral("automatic/claim"))), 0);
    rig.runOnce(); // not due yet
    QCOMPARE(rig.probes, 1);

    // Exactly 300 s is enough: a tick at the due moment itself runs.
    rig.fixture.clock.advance(std::chrono::seconds(300));
    rig.reachable = true;
    rig.standIn.sync->setClaim(false);
    rig.runOnce();
    QCOMPARE(rig.probes, 2);
    // A refused claim puts the next run a full hour off, not the 300 s of a failed probe, and ends
    // this one before the queue is refreshed. The clock stands still during a tick, so the times
    // can be compared exactly.
    QCOMPARE(*rig.driver.nextDue(), rig.fixture.clock.now().addSecs(3600));
    QCOMPARE(rig.operations(QStringLiteral("queue-refresh")), 0);
    QVERIFY(!rig.driver.runInProgress());
}

void HourlySyncTest::sendsWholeGroupsUpToAHundred_data()
{
    QTest::addColumn<QJsonArray>("queue");
    QTest::addColumn<int>("sent");
    // 60 and 50 would make 110, so the batch closes at 60. The album of 10 would still fit, but
    // nothing is taken from beyond a group that did not.
    QTest::newRow("60, 50 and 10") << albums({60, 50, 10}) << 60;
    // A first group over the limit is neither split nor skipped, so the 5 behind it stay unsent
    // too.
    QTest::newRow("first of 101") << albums({101, 5}) << 0;
    // The limit is inclusive: 40 and 60 fill it, and the single event after them is left.
    QTest::newRow("exactly 100") << albums({40, 60, 1}) << 100;
    QTest::newRow("singles") << eventsOf({{1, 501, {}}, {2, 502, {}}, {3, 503, {}}}) << 3;
    // An event without a group joins the album of its message; the last record decides.
    QTest::newRow("joins by message") << eventsOf({{1, 700, {}}, {2, 701, QStringLiteral("g")}, {3, 700, QStringLiteral("g")}})
                                      << 3;
}

void HourlySyncTest::sendsWholeGroupsUpToAHundred()
{
    QFETCH(QJsonArray, queue);
    QFETCH(int, sent);
    HourlyRig rig;
    // Larger than the longest queue in the rows, 120 events, so paging plays no part in the
    // grouping.
    rig.standIn.sync->setQueuePageSize(200);
    rig.standIn.sync->setQueue(QStringLiteral("telegram-bale"), false, queue);
    rig.runOnce();
    QCOMPARE(rig.operations(QStringLiteral("queue-refresh")), 1);
    // When no group fits, no batch is started at all, not one with an empty list. The refresh has
    // still run by then.
    if (sent == 0) {
        QVERIFY(rig.sent().isEmpty());
        return;
    }
    // One run sends one batch, and what did not fit is not sent in a second one. The batch must be
    // the front of the queue, in queue order.
    QCOMPARE(rig.sent().size(), 1);
    QJsonArray expected;
    for (int i = 0; i < sent; ++i)
        expected.append(queue.at(i).toObject().value(QStringLiteral("id")));
    QCOMPARE(rig.sent().first(), expected);
}

void HourlySyncTest::pagesEndTheRun_data()
{
    QTest::addColumn<QList<DevReply>>("pages");
    QTest::addColumn<int>("sent");
    const QJsonArray first = eventsOf({{1, 11, {}}, {2, 12, {}}});
    QTest::newRow("two pages") << QList<DevReply>{queuePage(first, true), queuePage(eventsOf({{3, 13, {}}}), false)} << 3;
    // The second page ends at id 2, which is already held. The run then gives up everything,
    // including the two events of the good first page.
    QTest::newRow("last id does not rise") << QList<DevReply>{queuePage(first, true), queuePage(eventsOf({{2, 13, {}}}), false)} << 0;
    QTest::newRow("empty page with more") << QList<DevReply>{queuePage(first, true), queuePage({}, true)} << 0;
    QTest::newRow("empty queue") << QList<DevReply>{queuePage({}, false)} << 0;
    // Twenty reads are the most a run makes. If the twentieth still reports more, the queue was
    // not read to its end and nothing is sent.
    QList<DevReply> full;
    for (int page = 0; page < 20; ++page)
        full.append(queuePage(eventsOf({{page + 1, 100 + page, {}}}), true));
    QTest::newRow("20 full pages") << full << 0;
    // The same first 19 pages, with a twentieth that ends the queue: the limit itself is allowed,
    // and all 20 events go out.
    QList<DevReply> nineteen = full.mid(0, 19);
    nineteen.append(queuePage(eventsOf({{20, 120, {}}}), false));
    QTest::newRow("20 pages, the last without more") << nineteen << 20;
}

void HourlySyncTest::pagesEndTheRun()
{
    QFETCH(QList<DevReply>, pages);
    QFETCH(int, sent);
    HourlyRig rig;
    for (const DevReply &page : pages)
        rig.fixture.server.replyOnce("GET", SyncStandIn::path(QStringLiteral("queue")), page);
    rig.runOnce();
    // Also proves where reading stops: no page is asked for after a bad one, nor a twenty-first
    // after twenty.
    QCOMPARE(rig.fixture.server.requestCount(SyncStandIn::path(QStringLiteral("queue"))), pages.size());
    QCOMPARE(rig.sent().size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(rig.sent().first().size(), sent);
    // The pages ask for what follows the last id held.
    const auto reads = rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("queue")));
    QCOMPARE(reads.first().query.queryItemValue(QStringLiteral("after")), QStringLiteral("0"));
    QCOMPARE(reads.first().query.queryItemValue(QStringLiteral("review")), QStringLiteral("false"));
}

void HourlySyncTest::clearsTheRouteFirst()
{
    HourlyRig rig;
    // Leaves a route on the very client the driver uses. Unless the run clears it, its operations
    // and queue reads would carry it.
    SyncClient::of(rig.fixture.client->automaticChannelSync())->setRoute(QStringLiteral("telegram-rubika"));
    rig.standIn.sync->setQueue(QStringLiteral("telegram-bale"), false, eventsOf({{1, 11, {}}}));
    rig.runOnce();
    QVERIFY(!SyncClient::of(rig.fixture.client->automaticChannelSync())->route());
    for (const QJsonObject &body : rig.standIn.sync->startedOperations())
        QVERIFY(!body.contains(QStringLiteral("route")));
    for (const auto &read : rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("queue"))))
        QVERIFY(!read.query.hasQueryItem(QStringLiteral("route")));
    // The loops above would also pass over empty lists, so this shows that the run really got as
    // far as sending.
    QCOMPARE(rig.sent().size(), 1);
}

void HourlySyncTest::rateLimitWaitsSecondBySecond_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("pauseAt");
    QTest::addColumn<int>("waits");
    QTest::addColumn<int>("sends");
    QTest::newRow("30 s") << QByteArray("30") << 0 << 30 << 2;
    QTest::newRow("paused at the 10th") << QByteArray("30") << 10 << 10 << 1;
    // A wait of 0 s or of more than 120 s is not taken up: the run neither waits nor sends again.
    // The 120 s row holds the upper edge.
    QTest::newRow("0 s") << QByteArray("0") << 0 << 0 << 1;
    QTest::newRow("121 s") << QByteArray("121") << 0 << 0 << 1;
    QTest::newRow("120 s") << QByteArray("120") << 0 << 120 << 2;
}

void HourlySyncTest::rateLimitWaitsSecondBySecond()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, pauseAt);
    QFETCH(int, waits);
    QFETCH(int, sends);
    HourlyRig rig;
    rig.standIn.sync->setQueue(QStringLiteral("telegram-bale"), false, eventsOf({{1, 11, {}}, {2, 12, {}}}));
    DevReply limited = DevReply::raw(429, R"({"code":"RATE_LIMIT"})", "application/json");
    limited.withHeader("Retry-After", retryAfter);
    // Only the next batch is refused, so a repeat after the wait meets the ordinary reply.
    rig.standIn.sync->replyToNext(QStringLiteral("selected-messages"), limited);
    rig.onWait = [&rig, pauseAt](int count) {
        // Pauses from inside a wait. The driver must notice once that wait returns, so a pause at
        // the 10th leaves 10 waits and no second send. A pauseAt of 0 never matches.
        if (count == pauseAt)
            rig.driver.pause();
    };
    rig.runOnce();
    QCOMPARE(rig.waits, waits);
    // Counts the requests as posted, so the one answered with 429 is included: a wait seen through
    // gives 2, a run that gave up gives 1.
    int posted = 0;
    for (const auto &request : rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("operations"))))
        posted += request.jsonBody().value(QStringLiteral("kind")).toString() == QStringLiteral("selected-messages");
    QCOMPARE(posted, sends);
    // The same ids both times.
    if (sends == 2)
        QCOMPARE(rig.sent().first(), (QJsonArray{1, 2}));
}

void HourlySyncTest::telegramReachable_data()
{
    QTest::addColumn<bool>("throughProxy");
    QTest::addColumn<DevConnectProxy::Mode>("mode");
    QTest::addColumn<bool>("botListening");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("direct") << false << DevConnectProxy::Mode::Grant << true << true;
    QTest::newRow("direct, nothing listening") << false << DevConnectProxy::Mode::Grant << false << false;
    QTest::newRow("through the proxy") << true << DevConnectProxy::Mode::Grant << true << true;
    // The far end is listening in this row and the next, so the failure can come only from the
    // proxy.
    QTest::newRow("proxy refuses") << true << DevConnectProxy::Mode::Require407 << true << false;
    // Even a granted tunnel counts as unreachable when the proxy sends bytes too early.
    QTest::newRow("proxy sends early bytes") << true << DevConnectProxy::Mode::GrantWithEarly << true << false;
}

void HourlySyncTest::telegramReachable()
{
    QFETCH(bool, throughProxy);
    QFETCH(DevConnectProxy::Mode, mode);
    QFETCH(bool, botListening);
    QFETCH(bool, reachable);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    if (!botListening) {
        // Changes only the port, on a copy of the current settings, and must be in place before
        // the probe reads them.
        AppConfig config = AppConfig::current();
        config.telegramPort = 9;
        AppConfig::setCurrent(config);
    }
    if (throughProxy)
        standIn.useProxy();
    standIn.proxy.setMode(mode);
    QCOMPARE(await(HourlySync::telegramReachable()), reachable);
    // A direct probe must not touch the proxy, and one through it asks exactly once, with no
    // second try after a refusal.
    QCOMPARE(standIn.proxy.heads().size(), throughProxy ? 1 : 0);
}

KORVATH_TEST_GUILESS_MAIN(HourlySyncTest)
#include "hourly_sync_test.moc"

// The transfer queue: selection and batches on the queue state, then the page against the
// stand-ins: loading, Select all and its limits, the actions with confirmation, the rate-limit
// countdown on the fake clock, stopping, the review list.
#include "channel_sync/queue_operation_feedback.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_list.h"
#include "channel_sync/sync_queue_page.h"
#include "channel_sync/sync_queue_state.h"
#include "channel_sync/sync_screen.h"
#include "core/kit/tone_card.h"
#include "core/kit/dialog_service.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/sync_error.h"
#include "core/text/persian_format.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "sync_stand_in.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;
using devserver::DevSyncPlan;
using devserver::DevSyncStep;

namespace {

// Singles with ids from `first`, and albums of the given sizes after them.
QJsonArray queueOf(int singles, const QList<int> &albums = {}, qint64 first = 1)
{
    // Ids run on without a gap from the singles into the albums, so the queue is in rising id
    // order. For example, queueOf(3, {101}) gives singles 1 to 3 and an album with ids 4 to 104.
    QJsonArray events;
    qint64 id = first;
    for (int i = 0; i < singles; ++i, ++id)
        events.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("sourceMessageId"), 9000 + id},
                                  {QStringLiteral("preview"), QStringLiteral("خبر %1").arg(id)}, {QStringLiteral("media"), QStringLiteral("text")}});
    // Album events share a groupId and carry no preview, while singles have a preview and no
    // groupId. Tests tell the two apart by that missing key, so it must stay absent for singles
    // rather than become an empty string.
    for (qsizetype album = 0; album < albums.size(); ++album) {
        for (int i = 0; i < albums.at(album); ++i, ++id)
            events.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("sourceMessageId"), 9000 + id},
                                      {QStringLiteral("groupId"), QStringLiteral("album-%1").arg(album)},
                                      {QStringLiteral("media"), QStringLiteral("photo")}});
    }
    return events;
}

QList<QJsonObject> objectsOf(const QJsonArray &array)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &value : array)
        objects.append(value.toObject());
    return objects;
}

QString codeOf(const std::function<void()> &call)
{
    // Turns a thrown SyncError into its code, so a test can compare success and failure in one
    // line. No throw gives an empty string. An exception of another type passes through and fails
    // the test.
    try {
        call();
        return {};
    } catch (const SyncError &error) {
        return error.code();
    }
}

struct QueueRig
{
    PortalFixture fixture;
    SyncStandIn standIn{fixture};
    ScriptedDialogs dialogs;
    std::unique_ptr<SyncQueuePage> page;

    explicit QueueRig(const QJsonArray &ready, const QJsonArray &review = {})
    {
        // DialogService keeps a pointer to this rig's dialogs, so the destructor has to take it
        // back before they are gone.
        DialogService::setCurrent(&dialogs);
        fixture.signIn({1138});
        // A page of 200 makes longer queues need several reads: 470 events come as 200, 200 and
        // 70.
        standIn.sync->setQueuePageSize(200);
        // The flag tells the two lists of the route apart: false for the messages ready to send,
        // true for the review list. Both belong to telegram-bale, so a page on another route would
        // not find them.
        standIn.sync->setQueue(QStringLiteral("telegram-bale"), false, ready);
        standIn.sync->setQueue(QStringLiteral("telegram-bale"), true, review);
        DevSyncPlan plan;
        // By default an operation's socket just closes. Tests that need an operation still running
        // replace this plan with one that holds the socket open, and must do so before they send.
        plan.steps = {DevSyncStep::close()};
        standIn.sync->setPlan(plan);
    }

    ~QueueRig()
    {
        // The page is destroyed while the dialog service and the client it was given still exist.
        // Clearing the service first would leave a living page without it.
        page.reset();
        DialogService::setCurrent(nullptr);
    }

    SyncQueuePage *open()
    {
        // The rig owns the page, so the returned pointer is valid until the rig ends or open() is
        // called again, which replaces the page.
        page = std::make_unique<SyncQueuePage>(SyncClient::of(fixture.client->channelSync()));
        // The constructor starts the first load, so the page is handed out once that has settled.
        // A timeout only warns here; the test's own checks then fail with the real difference.
        if (!waitUntil([this] { return !page->isBusy(); }))
            qWarning("the queue page was still busy after the wait");
        return page.get();
    }

    QList<QJsonArray> sent() const
    {
        QList<QJsonArray> batches;
        for (const QJsonObject &body : standIn.sync->startedOperations()) {
            if (body.value(QStringLiteral("kind")).toString() == QStringLiteral("selected-messages"))
                batches.append(body.value(QStringLiteral("eventIds")).toArray());
        }
        return batches;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row of it. Tests that need the page build a rig of their own, so queues and
// selection do not carry over.
class SyncQueueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the theme exists before a view or page is
    // built.
    void initTestCase() { ThemeController::instance(); }
    void batches_data();
    void batches();
    void rowsAndTitles();
    void oddEventsRender();
    void aRowTakesEachKeyOnce();
    void loadsTheDefaultRoute();
    void selectAllReadsTheWholeQueue();
    void selectAllLimits_data();
    void selectAllLimits();
    void sendsInConfirmedBatches();
    void rateLimitCountsDown_data();
    void rateLimitCountsDown();
    void stopKeepsTheRestSelected();
    void anotherOperationLatestIsNoFailure();
    void reviewRetryNeedsCanRetry();
    void dismissAsksFirst();
    void feedbackShowsCounters();
    void countsPastTheirTypeAreAFailedPoll_data();
    void countsPastTheirTypeAreAFailedPoll();
    void theListKeepsAFewRowsUnderTheAnswer_data();
    void theListKeepsAFewRowsUnderTheAnswer();
};

void SyncQueueTest::batches_data()
{
    // The sizes are those of the expected batches in order; the code is that of the expected
    // SyncError, empty where batching succeeds.
    QTest::addColumn<QJsonArray>("events");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("code");
    // A batch takes at most 100 events, so 150 singles are cut into 100 and 50.
    QTest::newRow("150 singles") << queueOf(150) << QList<int>{100, 50} << "";
    // An album moves as a whole: 60 + 30 = 90 fits, but 20 more would make 110, so the third album
    // opens a new batch.
    QTest::newRow("albums of 60, 30, 20") << queueOf(0, {60, 30, 20}) << QList<int>{90, 20} << "";
    // An album of 101 cannot fit a batch and cannot be split, so the whole call fails. The three
    // singles before it do not come out as a batch either.
    QTest::newRow("album of 101") << queueOf(3, {101}) << QList<int>{} << "INVALID_SELECTION";
    // 1 + 100 is one too many, so the single is closed off alone; the album then fills a batch
    // exactly to the limit, which is still allowed.
    QTest::newRow("a single, then an album of 100") << queueOf(1, {100}) << QList<int>{1, 100} << "";
    // An empty selection is no error: it gives no batches.
    QTest::newRow("nothing") << QJsonArray() << QList<int>{} << "";
}

void SyncQueueTest::batches()
{
    QFETCH(QJsonArray, events);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, code);
    SyncQueueState state;
    // Ids need not rise within an album: each batch comes out sorted all the same.
    QList<QJsonObject> objects = objectsOf(events);
    // Reverses each run of events with the same groupId in place. Albums of 60, 30 and 20 become
    // ids 60 to 1, 90 to 61 and 110 to 91, so the order of arrival no longer sorts a batch by
    // itself.
    qsizetype start = 0;
    while (start < objects.size()) {
        qsizetype end = start + 1;
        const QJsonValue group = objects.at(start).value(QStringLiteral("groupId"));
        // Two undefined values compare equal, so without the first condition neighbouring singles
        // would count as one album and be reversed together.
        while (!group.isUndefined() && end < objects.size() && objects.at(end).value(QStringLiteral("groupId")) == group)
            ++end;
        std::reverse(objects.begin() + start, objects.begin() + end);
        start = end;
    }
    state.append(objects);
    state.selectAll();
    QList<QList<qint64>> batches;
    // The assignment happens inside the call, so after a throw the list is still empty and the
    // size check below expects 0.
    QCOMPARE(codeOf([&] { batches = state.batches(); }), code);
    QCOMPARE(batches.size(), sizes.size());
    for (qsizetype i = 0; i < batches.size(); ++i) {
        QCOMPARE(batches.at(i).size(), sizes.at(i));
        QVERIFY(std::is_sorted(batches.at(i).begin(), batches.at(i).end()));
        // No album is split across batches.
        QCOMPARE(state.groupsIn(batches.at(i)) <= batches.at(i).size(), true);
    }
}

void SyncQueueTest::rowsAndTitles()
{
    SyncQueueState state;
    // Five events for three rows: 1 and 2 share group g, 3 stands alone, and 4 has no group of its
    // own but shares source message 13 with 5, which brings group h.
    state.append({
        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("sourceMessageId"), 10}, {QStringLiteral("groupId"), QStringLiteral("g")},
                    {QStringLiteral("preview"), QStringLiteral("نخست")}, {QStringLiteral("media"), QStringLiteral("photo")}},
        QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("sourceMessageId"), 11}, {QStringLiteral("groupId"), QStringLiteral("g")},
                    {QStringLiteral("preview"), QStringLiteral("  ")}, {QStringLiteral("media"), QStringLiteral("photo")}},
        QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("sourceMessageId"), 12}, {QStringLiteral("media"), QStringLiteral("photo")}},
        // Joins the album through its source message, recorded later.
        QJsonObject{{QStringLiteral("id"), 4}, {QStringLiteral("sourceMessageId"), 13}, {QStringLiteral("media"), QStringLiteral("video")}},
        QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("sourceMessageId"), 13}, {QStringLiteral("groupId"), QStringLiteral("h")},
                    {QStringLiteral("preview"), QStringLiteral("دوم")}},
    });
    QCOMPARE(state.rows().size(), 3);
    QCOMPARE(state.rows().at(0).key, QStringLiteral("album:g"));
    // Members are positions in items(), not event ids: positions 0 and 1 hold ids 1 and 2. The
    // second event's preview is only blanks, so it does not count as text and the first represents
    // the row.
    QCOMPARE(state.rows().at(0).members, (QList<int>{0, 1}));
    // The album is represented by its last event with text.
    QCOMPARE(SyncQueueModel::titleOf(state.items().at(state.rows().at(0).representative)), QStringLiteral("نخست"));
    // Without a preview the title falls back to a phrase chosen by the media, here the one for a
    // picture.
    QCOMPARE(SyncQueueModel::titleOf(state.items().at(state.rows().at(1).representative)),
             QStringLiteral("تصویر بدون متن ثبت‌شده"));
    // The row takes its key from the group that event 5 brought, although event 4 came first
    // without one.
    QCOMPARE(state.rows().at(2).key, QStringLiteral("album:h"));
    QCOMPARE(state.rows().at(2).members, (QList<int>{3, 4}));

    // A row toggles as a whole; the count is of rows.
    state.toggle(0);
    // One toggle selects both events of the album, yet it counts as one row. Sending works on the
    // ids, the summary on the rows.
    QCOMPARE(state.selectedIds(), (QSet<qint64>{1, 2}));
    QCOMPARE(state.selectedRows(), 1);
    state.toggle(2);
    QCOMPARE(state.selectedRows(), 2);
    state.toggle(0);
    // The second toggle takes the whole album out again and leaves the other row's ids alone.
    QCOMPARE(state.selectedIds(), (QSet<qint64>{4, 5}));

    const QString description = SyncQueueModel::descriptionOf(
        QJsonObject{{QStringLiteral("media"), QStringLiteral("document")}, {QStringLiteral("canRetry"), true},
                    {QStringLiteral("groupId"), QStringLiteral("g")}, {QStringLiteral("sourceMessageId"), 4812},
                    {QStringLiteral("createdTimeUtc"), QStringLiteral("2024-03-31T05:35:00Z")}},
        true);
    // The parts are joined by a middle dot: media, retry state, album mark, time, source message.
    // Only the start and the end are checked, so the test does not depend on how the time is
    // written.
    QVERIFY2(description.startsWith(QStringLiteral("فایل · ناموفق پیش از ارسال؛ قابل بازگشت به صف · آلبوم · ")), qPrintable(description));
    QVERIFY(description.endsWith(QStringLiteral(" · پیام ۴۸۱۲")));
    // With nothing given, the media falls back to text, while the time and the message number stay
    // blank between their separators.
    QCOMPARE(SyncQueueModel::descriptionOf(QJsonObject{}, false), QStringLiteral("متن ·  · پیام "));
}

void SyncQueueTest::oddEventsRender()
{
    SyncQueueState state;
    // Events as a server might wrongly send them: an id as a string, a fractional id, no source
    // message, a groupId that is an object, and a preview of 10,000 characters. Each must still
    // get a row of its own.
    state.append({
        QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("sourceMessageId"), 1}},
        QJsonObject{{QStringLiteral("id"), 7.5}, {QStringLiteral("sourceMessageId"), 2}},
        QJsonObject{{QStringLiteral("id"), 8}},
        QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("sourceMessageId"), 3}, {QStringLiteral("groupId"), QJsonObject{{QStringLiteral("x"), 1}}}},
        QJsonObject{{QStringLiteral("id"), 10}, {QStringLiteral("sourceMessageId"), 4}, {QStringLiteral("preview"), QString(10000, QChar(0x0628))}},
    });
    QCOMPARE(state.rows().size(), 5);
    // Rows 0 and 1 are toggled too, although their ids cannot be used: that must neither fail nor
    // put a made-up id in the selection.
    for (int row = 0; row < state.rows().size(); ++row)
        state.toggle(row);
    // Only whole-number ids can be selected.
    QCOMPARE(state.selectedIds(), (QSet<qint64>{8, 9, 10}));
    QCOMPARE(state.lastId(), 10);
    // The model works on the state through a pointer, so the state is declared first and outlives
    // it. The reload brings in the events appended before the model existed.
    SyncQueueModel model(&state);
    model.reload();
    SyncQueueView view;
    view.resize(440, 600);
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, waitCapMs));
    // The display text is cut to 800 characters, so one huge preview cannot make the view lay out
    // all 10,000.
    QCOMPARE(model.data(model.index(4), Qt::DisplayRole).toString().size(), 800);
    // The first row has neither a usable id nor a preview and still takes up a proper height.
    QVERIFY(view.visualRect(model.index(0)).height() > 40);
}

// A row takes the keys as every control does: a key held down toggles it once, a key with a
// modifier not at all.
void SyncQueueTest::aRowTakesEachKeyOnce()
{
    SyncQueueState state;
    state.append({QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("sourceMessageId"), 10}},
                  QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("sourceMessageId"), 11}},
                  QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("sourceMessageId"), 12}}});
    SyncQueueModel model(&state);
    model.reload();
    SyncQueueView view;
    view.resize(440, 600);
    view.setModel(&model);
    QSignalSpy toggled(&view, &SyncQueueView::rowToggled);
    view.show();
    view.activateWindow();
    // Key handling depends on focus, which a window has only once it is active, so the test waits
    // for that before it sends keys.
    QVERIFY(QTest::qWaitForWindowActive(&view, waitCapMs));
    view.setCurrentIndex(model.index(1));
    view.setFocus(Qt::OtherFocusReason);
    // One real press followed by two auto-repeats, as a held key sends them. The events are built
    // by hand to set the repeat flag, and sendEvent delivers them at once, so the spy can be read
    // without waiting.
    for (const bool again : {false, true, true}) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), again);
        QApplication::sendEvent(&view, &held);
    }
    QCOMPARE(toggled.size(), 1);
    // The signal carries the row of the current index, which was set to 1 above.
    QCOMPARE(toggled.first().first().toInt(), 1);
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(toggled.size(), 1);
}

void SyncQueueTest::loadsTheDefaultRoute()
{
    QueueRig rig(queueOf(3));
    // The default route stands second in the list, so a page that simply took the first one would
    // fail here.
    rig.standIn.sync->setRoutes(QJsonArray{
        QJsonObject{{QStringLiteral("key"), QStringLiteral("telegram-rubika")}, {QStringLiteral("source"), QStringLiteral("Telegram")}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("telegram-bale")}, {QStringLiteral("source"), QStringLiteral("Telegram")},
                    {QStringLiteral("isDefault"), true}}});
    SyncQueuePage *page = rig.open();
    KORVATH_TRY_COMPARE(page->routeKey().value_or(QString()), QStringLiteral("telegram-bale"));
    // The client has to hold the same route as the page, not just the page itself.
    QCOMPARE(SyncClient::of(rig.fixture.client->channelSync())->route().value_or(QString()), QStringLiteral("telegram-bale"));
    QCOMPARE(page->queue().rows().size(), 3);
    QCOMPARE(page->refreshLabel(), QStringLiteral("دریافت پیام‌های جدید با VPN"));
    const auto reads = rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("queue")));
    // A first read starts from the beginning, after id 0, and asks for the ready list rather than
    // the review list.
    QCOMPARE(reads.first().query.queryItemValue(QStringLiteral("after")), QStringLiteral("0"));
    QCOMPARE(reads.first().query.queryItemValue(QStringLiteral("review")), QStringLiteral("false"));
    QCOMPARE(page->selectedSummary(), QStringLiteral("۰ پیام انتخاب شده"));
}

void SyncQueueTest::selectAllReadsTheWholeQueue()
{
    // 450 singles and an album of 20 make 470 events but 451 rows, so the checks below can tell
    // the two counts apart.
    QueueRig rig(queueOf(450, {20}));
    SyncQueuePage *page = rig.open();
    QCOMPARE(page->queue().items().size(), 200);
    QVERIFY(page->hasMore());
    // While part of the queue is still unread, the label says that selecting all will fetch the
    // rest first.
    QCOMPARE(page->selectAllLabel(), QStringLiteral("دریافت کامل صف و انتخاب همه"));
    // Reads the remaining 270 events in two further pages before selecting.
    await(page->selectAll());
    QCOMPARE(page->queue().items().size(), 470);
    QCOMPARE(page->queue().selectedIds().size(), 470);
    // The summary counts rows: 450 singles and one album, not the 470 selected events.
    QCOMPARE(page->selectedSummary(), QStringLiteral("۴۵۱ پیام انتخاب شده"));
    QCOMPARE(page->selectAllLabel(), QStringLiteral("لغو انتخاب همه"));
    // With everything selected, the same call works the other way and clears the selection.
    await(page->selectAll());
    QVERIFY(page->queue().selectedIds().isEmpty());
}

void SyncQueueTest::selectAllLimits_data()
{
    QTest::addColumn<QList<DevReply>>("pages");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QString>("text");
    const auto page = [](const QJsonArray &items, bool more) {
        return DevReply::raw(200, QJsonDocument(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("hasMore"), more}}).toJson(),
                             "application/json");
    };
    // With 5,300 events in pages of 500, the reading goes on until it meets the limit of 5,000. No
    // hand-made page is needed.
    QTest::newRow("5,000 loaded") << QList<DevReply>{} << 500 << message(QStringLiteral("QUEUE_TOO_LARGE"));
    // The first load ends at id 200, so a next page starting at id 100 goes backwards: the queue
    // changed while it was being read.
    QTest::newRow("id not rising") << QList<DevReply>{page(queueOf(2, {}, 100), false)} << 200 << message(QStringLiteral("QUEUE_CHANGED"));
    // An empty page that promises more gives no new id to continue from, so going on would ask for
    // the same page again and again.
    QTest::newRow("empty with more") << QList<DevReply>{page({}, true)} << 200 << message(QStringLiteral("QUEUE_CHANGED"));
}

void SyncQueueTest::selectAllLimits()
{
    QFETCH(QList<DevReply>, pages);
    QFETCH(int, pageSize);
    QFETCH(QString, text);
    QueueRig rig(queueOf(5300));
    rig.standIn.sync->setQueuePageSize(pageSize);
    SyncQueuePage *page = rig.open();
    for (const DevReply &reply : pages)
        rig.fixture.server.replyOnce("GET", SyncStandIn::path(QStringLiteral("queue")), reply);
    await(page->selectAll());
    QCOMPARE(page->errorText(), text);
    // A failed read selects nothing at all; a partial selection could pass for the whole queue.
    QVERIFY(page->queue().selectedIds().isEmpty());
    QVERIFY(!page->isBusy());
}

void SyncQueueTest::sendsInConfirmedBatches()
{
    QueueRig rig(queueOf(150));
    SyncQueuePage *page = rig.open();
    await(page->selectAll());
    QCOMPARE(page->queue().selectedIds().size(), 150);
    await(page->act(SyncQueuePage::Action::Send));
    QCOMPARE(page->errorText(), QString());
    QCOMPARE(page->successText(), QStringLiteral("انتقال موارد انتخاب‌شده تأیید شد."));
    const QList<QJsonArray> sent = rig.sent();
    // The 150 events go out as two operations, cut at 100 just as in the batches test.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).size(), 100);
    QCOMPARE(sent.at(1).size(), 50);
    QCOMPARE(sent.at(0).first().toInteger(), 1);
    // Delivered events left the queue; the list was read again.
    KORVATH_TRY_VERIFY(!page->isBusy());
    QVERIFY(page->queue().isEmpty());
    QCOMPARE(rig.standIn.sync->startedOperations().first().value(QStringLiteral("route")).toString(), QStringLiteral("telegram-bale"));
}

void SyncQueueTest::rateLimitCountsDown_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("sends");
    // A wait of 30 seconds is sat out and the batch is posted a second time. Waits of 0 and 121
    // seconds are not, and the first refusal is the result.
    QTest::newRow("30 s") << QByteArray("30") << 2;
    QTest::newRow("0 s") << QByteArray("0") << 1;
    QTest::newRow("121 s") << QByteArray("121") << 1;
}

void SyncQueueTest::rateLimitCountsDown()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, sends);
    QueueRig rig(queueOf(2));
    SyncQueuePage *page = rig.open();
    page->toggle(0);
    page->toggle(1);
    DevReply limited = DevReply::raw(429, R"({"code":"RATE_LIMIT"})", "application/json");
    limited.withHeader("Retry-After", retryAfter);
    // Only the next send is refused; the repeated one is handled normally and can succeed.
    rig.standIn.sync->replyToNext(QStringLiteral("selected-messages"), limited);
    // Started rather than awaited, because the send cannot finish until the test moves the clock.
    Started<void> sending = start(page->act(SyncQueuePage::Action::Send));
    if (sends == 2) {
        KORVATH_TRY_COMPARE(page->progressLabel(), QStringLiteral("نوبت بعدی پس از ۳۰ ثانیه؛ برنامه را باز نگه دارید."));
        // The clock moves one second at a time and the label is awaited after each step, so every
        // number from 29 down to 1 must really appear. The step after the loop is the thirtieth
        // and releases the second send.
        for (int second = 29; second >= 1; --second) {
            rig.fixture.clock.advance(std::chrono::seconds(1));
            KORVATH_TRY_COMPARE(page->progressLabel(), QStringLiteral("نوبت بعدی پس از %1 ثانیه؛ برنامه را باز نگه دارید.")
                                                    .arg(persianDigits(QString::number(second))));
        }
        rig.fixture.clock.advance(std::chrono::seconds(1));
    }
    sending.result();
    // Counts the posts that reached the server, the refused one included. Adding the comparison
    // counts 1 for a send and 0 for another kind.
    int posted = 0;
    for (const auto &request : rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("operations"))))
        posted += request.jsonBody().value(QStringLiteral("kind")).toString() == QStringLiteral("selected-messages");
    QCOMPARE(posted, sends);
    QCOMPARE(page->errorText(), sends == 2 ? QString() : message(QStringLiteral("RATE_LIMIT")));
}

void SyncQueueTest::stopKeepsTheRestSelected()
{
    QueueRig rig(queueOf(150));
    SyncQueuePage *page = rig.open();
    await(page->selectAll());
    DevSyncPlan plan;
    // The socket stays open, so the first batch is still running when the stop comes.
    plan.steps = {DevSyncStep::holdOpen()};
    rig.standIn.sync->setPlan(plan);
    Started<void> sending = start(page->act(SyncQueuePage::Action::Send));
    // An established socket shows that the operation is under way; stopping earlier would test a
    // different path.
    KORVATH_TRY_COMPARE(SyncClient::of(rig.fixture.client->channelSync())->establishedSocketCount(), 1);
    QVERIFY(page->operationRunning());
    page->stop();
    sending.result();
    const QString text = page->errorText();
    // Either text is accepted: the test does not fix whether the stop is reported as a lost
    // connection or as an unconfirmed operation.
    QVERIFY2(text == message(QStringLiteral("DEVICE_DISCONNECTED")) || text == message(QStringLiteral("OPERATION_UNCONFIRMED")),
             qPrintable(text));
    // Neither the 100 events of the unconfirmed batch nor the 50 still waiting lose their
    // selection, so the user can decide about them again.
    QCOMPARE(page->queue().selectedIds().size(), 150);
    QVERIFY(!page->isBusy());
}

void SyncQueueTest::anotherOperationLatestIsNoFailure()
{
    QueueRig rig(queueOf(2));
    SyncQueuePage *page = rig.open();
    page->toggle(0);
    // The client confirms its own operation; by the page's check the hourly run is latest.
    auto calls = std::make_shared<int>(0);
    devserver::DevSync *sync = rig.standIn.sync.get();
    rig.fixture.server.route("GET", SyncStandIn::path(QStringLiteral("status")), [calls, sync](const devserver::RecordedRequest &) {
        QJsonObject latest = sync->latest();
        // The first status read reports the page's own operation, later ones a foreign one still
        // running. The counter is shared because the server keeps its own copy of the handler.
        if (++*calls > 1)
            latest = QJsonObject{{QStringLiteral("id"), QStringLiteral("hourly-run")}, {QStringLiteral("kind"), QStringLiteral("selected-messages")},
                                 {QStringLiteral("state"), QStringLiteral("Running")}};
        return DevReply::raw(200, QJsonDocument(QJsonObject{{QStringLiteral("latest"), latest}}).toJson(), "application/json");
    });
    await(page->act(SyncQueuePage::Action::Send));
    // The send counts as done and its selection is cleared. A page that took the latest operation
    // for its own would see it unfinished and report a failure.
    QCOMPARE(page->errorText(), QString());
    QVERIFY(page->queue().selectedIds().isEmpty());
}

void SyncQueueTest::reviewRetryNeedsCanRetry()
{
    QJsonArray review;
    review.append(QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("sourceMessageId"), 1}, {QStringLiteral("canRetry"), true}});
    review.append(QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("sourceMessageId"), 2}});
    QueueRig rig(queueOf(1), review);
    SyncQueuePage *page = rig.open();
    page->setReview(true);
    // The ready list has one row and the review list two, so the count proves that the list was
    // switched.
    KORVATH_TRY_COMPARE(page->queue().rows().size(), 2);
    KORVATH_TRY_VERIFY(!page->isBusy());
    page->toggle(0);
    QVERIFY(page->retryEnabled());
    page->toggle(1);
    // One selected event without canRetry is enough to disable the retry, even next to one that
    // has it.
    QVERIFY(!page->retryEnabled());
    page->toggle(1);
    await(page->act(SyncQueuePage::Action::Retry));
    QCOMPARE(page->successText(), QStringLiteral("پیام‌ها به صف آمادهٔ انتقال برگشتند؛ برای ارسال آن‌ها را انتخاب کنید."));
    const auto retried = rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("queue/retry")));
    QCOMPARE(retried.size(), 1);
    // Only the event still selected is posted; the one toggled off again is not.
    QCOMPARE(retried.first().jsonBody().value(QStringLiteral("eventIds")).toArray(), QJsonArray{1});
    // Sending is not offered in the review list.
    await(page->act(SyncQueuePage::Action::Send));
    QVERIFY(rig.sent().isEmpty());
}

void SyncQueueTest::dismissAsksFirst()
{
    QueueRig rig(queueOf(3));
    SyncQueuePage *page = rig.open();
    page->toggle(1);
    rig.dialogs.answer(false);
    await(page->act(SyncQueuePage::Action::Dismiss));
    // A refusal in the dialog must stop the action before anything reaches the server.
    QCOMPARE(rig.fixture.server.requestCount(SyncStandIn::path(QStringLiteral("queue/dismiss"))), 0);
    QCOMPARE(rig.dialogs.requests.last().title, QStringLiteral("کنارگذاشتن از صف انتقال"));
    QCOMPARE(rig.dialogs.requests.last().message, QStringLiteral("۱ پیام بدون ارسال از این صف کنار گذاشته می‌شود. پیام مبدأ حذف نمی‌شود."));
    rig.dialogs.answer(true);
    // The row is not toggled again, so this also shows that the refusal kept the selection.
    await(page->act(SyncQueuePage::Action::Dismiss));
    QCOMPARE(rig.fixture.server.requestCount(SyncStandIn::path(QStringLiteral("queue/dismiss"))), 1);
    // One of the three events is gone once the list has been read again.
    KORVATH_TRY_COMPARE(page->queue().items().size(), 2);
}

void SyncQueueTest::feedbackShowsCounters()
{
    QueueOperationFeedback sending(QStringLiteral("در انتظار تأیید مقصد…"), 12, 1, 3);
    // The trailing ellipsis of the given text is dropped from the label.
    QCOMPARE(sending.label(), QStringLiteral("در انتظار تأیید مقصد"));
    // The counters stand in the order confirmed, failed, remaining, in Persian digits.
    QCOMPARE(sending.counterTexts(), (QStringList{QStringLiteral("۱۲"), QStringLiteral("۱"), QStringLiteral("۳")}));
    QCOMPARE(sending.objectName(), QStringLiteral("queue-operation-feedback"));
    QueueOperationFeedback refreshing(QStringLiteral("دریافت پیام‌های تازه از مبدأ"), std::nullopt, 0, std::nullopt);
    // Without a confirmed and a remaining count no counters show, although the failed count is
    // given as 0.
    QVERIFY(refreshing.counterTexts().isEmpty());
}

void SyncQueueTest::countsPastTheirTypeAreAFailedPoll_data()
{
    QTest::addColumn<QJsonValue>("count"); // "delivered", "failed" and "pending" alike
    QTest::addColumn<QString>("label"); // the send button's while the batch runs
    QTest::addColumn<QString>("counted"); // the last state once stopped; empty: none shown
    QTest::newRow("1e300") << QJsonValue(1e300) << QStringLiteral("در انتظار تأیید مقصد") << QString();
    QTest::newRow("-1e300") << QJsonValue(-1e300) << QStringLiteral("در انتظار تأیید مقصد") << QString();
    // 2^63 is one more than the largest signed 64-bit value, the first power of two that no longer
    // fits.
    QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << QStringLiteral("در انتظار تأیید مقصد") << QString();
    QTest::newRow("-1") << QJsonValue(-1) << QStringLiteral("در انتظار تأیید مقصد") << QString();
    // A fraction is not refused but cut: 2.5 shows as 2 in the label and in all three counts.
    QTest::newRow("2.5, its integer part") << QJsonValue(2.5) << QStringLiteral("۲ پیام تأیید شد")
                                           << QStringLiteral("موفق: ۲ · ناموفق: ۲ · باقی‌مانده: ۲");
    QTest::newRow("7") << QJsonValue(7) << QStringLiteral("۷ پیام تأیید شد") << QStringLiteral("موفق: ۷ · ناموفق: ۷ · باقی‌مانده: ۷");
}

// A batch's state polled while it runs, its counts past what a count holds: the poll is taken as
// failed, and nothing shows the cast's lowest value on the button, in the counters or in the last
// state; counts that fit show their integer part.
void SyncQueueTest::countsPastTheirTypeAreAFailedPoll()
{
    QFETCH(QJsonValue, count);
    QFETCH(QString, label);
    QFETCH(QString, counted);
    QueueRig rig(queueOf(2));
    SyncQueuePage *page = rig.open();
    page->toggle(0);
    DevSyncPlan plan;
    plan.steps = {DevSyncStep::holdOpen()};
    rig.standIn.sync->setPlan(plan);
    devserver::DevSync *sync = rig.standIn.sync.get();
    const QString statusPath = SyncStandIn::path(QStringLiteral("status"));
    rig.fixture.server.route("GET", statusPath, [sync, count](const devserver::RecordedRequest &) {
        QJsonObject latest = sync->latest();
        for (const char *key : {"delivered", "failed", "pending"})
            latest.insert(QLatin1String(key), count);
        return DevReply::raw(200, QJsonDocument(QJsonObject{{QStringLiteral("latest"), latest}}).toJson(), "application/json");
    });
    Started<void> sending = start(page->act(SyncQueuePage::Action::Send));
    KORVATH_TRY_COMPARE(SyncClient::of(rig.fixture.client->channelSync())->establishedSocketCount(), 1);
    QVERIFY(page->operationRunning());
    // Taken before the clock moves, so that the poll waited for below is certainly a new one.
    const int polls = rig.fixture.server.requestCount(statusPath);
    rig.fixture.clock.advance(std::chrono::seconds(2));
    // The request alone is not enough: the page must also have finished with the reply, or the
    // checks below could read the state from before it.
    KORVATH_TRY_VERIFY(rig.fixture.server.requestCount(statusPath) > polls && !page->isPolling());
    QCOMPARE(page->progress().has_value(), !counted.isEmpty());
    QCOMPARE(page->sendLabel(), label);
    auto *feedback = page->findChild<QueueOperationFeedback *>();
    QVERIFY(feedback);
    // What was confirmed and what failed: nothing known where the poll was not taken.
    const QString each = counted.isEmpty() ? QStringLiteral("۰") : label.section(u' ', 0, 0);
    QCOMPARE(feedback->counterTexts().mid(0, 2), (QStringList{each, each}));

    page->stop();
    sending.result();
    QStringList states;
    // The last state is looked up by its card's title, since the header can hold other cards as
    // well.
    for (const ToneCard *card : page->headerArea()->findChildren<ToneCard *>()) {
        if (card->title() == QStringLiteral("آخرین وضعیت تأییدشده"))
            states.append(card->message());
    }
    // A refused poll leaves no such card at all; a poll that was taken leaves exactly one.
    QCOMPARE(states, counted.isEmpty() ? QStringList() : QStringList{counted});
}

void SyncQueueTest::theListKeepsAFewRowsUnderTheAnswer_data()
{
    QTest::addColumn<QString>("preview"); // of each message; none: "خبر <id>"
    QTest::newRow("messages of one line") << QString();
    QTest::newRow("messages of two lines")
        << QStringLiteral("گزارش کامل دیدار امروز تیم با میهمان در ورزشگاه شهر، همراه با گفت‌وگوی سرمربی پس از بازی");
}

// In the 460 x 740 window, the list keeps room for a few messages however much stands above it
// (the last status, the choices, the answer of a send), whole at their height as they stand;
// what stands above scrolls in its own area then, its answer in view. With room enough nothing
// scrolls.
void SyncQueueTest::theListKeepsAFewRowsUnderTheAnswer()
{
    QFETCH(QString, preview);
    QJsonArray events = queueOf(238);
    if (!preview.isEmpty()) {
        for (qsizetype at = 0; at < events.size(); ++at) {
            // at() gives a copy, so the changed object has to be written back into the array.
            QJsonObject event = events.at(at).toObject();
            event.insert(QStringLiteral("preview"), preview);
            events[at] = event;
        }
    }
    QueueRig rig(events);
    SyncQueuePage *page = rig.open();
    page->resize(460, 740);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, waitCapMs));
    QScrollArea *header = page->headerArea();
    // True when the header's content fits its viewport and is not scrolled. One pixel of
    // difference is allowed.
    const auto headerWhole = [header] {
        return header->widget()->height() <= header->viewport()->height() + 1 && header->verticalScrollBar()->value() == 0;
    };
    // The least height the list must keep, reckoned in rows of one line. Taller rows are checked
    // further down by counting those that show whole.
    const int rows = SyncQueueView::minimumRows * SyncQueueDelegate::oneLineRowHeight();
    // Three rows of two lines leave the header a little short even before the send.
    if (preview.isEmpty())
        KORVATH_TRY_VERIFY(headerWhole());
    QVERIFY(page->listView()->height() > rows);

    page->toggle(0);
    page->toggle(1);
    await(page->act(SyncQueuePage::Action::Send));
    KORVATH_TRY_VERIFY(!page->isBusy());
    QCOMPARE(page->successText(), QStringLiteral("انتقال موارد انتخاب‌شده تأیید شد."));
    // More rows are left than the minimum, so the count of whole rows below is limited by the
    // space and not by a short list.
    QVERIFY(page->queue().rows().size() > SyncQueueView::minimumRows);
    // The list keeps its rows: three messages show whole.
    KORVATH_TRY_VERIFY(page->listView()->height() >= rows);
    SyncQueueView *list = page->listView();
    // Two lines are what this case is about.
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height() > SyncQueueDelegate::oneLineRowHeight(), !preview.isEmpty());
    // Counts the rows that lie completely inside the viewport; a row cut off at the edge does not
    // count. The positions are read anew on each call, so it can be repeated while the layout
    // settles.
    const auto wholeRows = [list] {
        int whole = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            whole += list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0))) ? 1 : 0;
        return whole;
    };
    KORVATH_TRY_VERIFY(wholeRows() >= SyncQueueView::minimumRows);
    // Above it the status and the answer scroll in their own area, the answer in view.
    QVERIFY(!headerWhole());
    ToneCard *answer = nullptr;
    for (ToneCard *card : header->widget()->findChildren<ToneCard *>()) {
        if (card->message() == page->successText())
            answer = card;
    }
    QVERIFY(answer);
    // Mapping into the viewport takes the scroll position into account, so the card must be
    // visible in full, not merely exist. The check is repeated because the scrolling may follow
    // the layout.
    KORVATH_TRY_VERIFY(QRect(QPoint(0, 0), header->viewport()->size())
                    .contains(QRect(answer->mapTo(header->viewport(), QPoint(0, 0)), answer->size())));
    // Nothing of the page goes past its window.
    const QWidget *send = page->findChild<QWidget *>(QStringLiteral("queue-send"));
    QVERIFY(send);
    QVERIFY(page->rect().contains(QRect(send->mapTo(page, QPoint(0, 0)), send->size())));
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// below it.
KORVATH_TEST_MAIN(SyncQueueTest)
#include "sync_queue_test.moc"

/*
 * Checks how entry announcements are fetched, filtered, shown one after another, reported to the
 * server and remembered between runs. A test sets the server's reply first, then builds a
 * presentation, activates it and moves the fixture's clock past the start delay; the dialogs and
 * the recorded requests show the outcome. Two kinds of time are in play: delays and deadlines move
 * only when a test advances the clock, while requests need the real event loop, which is why exact
 * clock steps are mixed with polling macros. The preference store outlives a presentation within a
 * test, so building a second presentation stands for a second run of the application.
 */
#include "news/entry_announcements.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "shell/portal_app.h"
#include "core/state/preference_store.h"
#include "news/clock_deadline.h"
#include "news/entry_audience.h"
#include "news/entry_message_dialog.h"
#include "news/notification_presentation.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

// The same constants serve for setting replies and for counting requests, so a count cannot miss
// because of a differently built path.
const QString eligiblePath = PortalFixture::api(u"EntryAnnouncement/GetEligible"_s);
const QString trackPath = PortalFixture::api(u"EntryAnnouncement/Track"_s);

// An announcement record. The fixture's clock starts at the real time, so "a day ahead" of the
// real time is a day ahead of the application's clock too.
QJsonObject record(int id, bool showOnce = true, std::optional<QDateTime> ends = std::nullopt,
                   QJsonValue html = QJsonValue(u"<p>متن اعلان</p>"_s))
{
    // The end is written with milliseconds because some tests check the closing time to the
    // millisecond; whole seconds would move that boundary by up to 999 ms.
    QJsonObject object{{u"id"_s, id},
                       {u"title"_s, u"اعلان %1"_s.arg(id)},
                       {u"endsUtc"_s, ends.value_or(QDateTime::currentDateTimeUtc().addDays(1)).toString(Qt::ISODateWithMs)},
                       {u"size"_s, 2},
                       {u"showOnce"_s, showOnce}};
    // Passing an undefined value is the way to get a record with no "html" key at all, as opposed
    // to one with a wrong type.
    if (!html.isUndefined())
        object.insert(u"html"_s, html);
    return object;
}

} // namespace

// init() and cleanup() run around each test and each data row, so stored marks and recorded
// requests never carry over from one row to the next.
class EntryAnnouncementsTest : public QObject
{
    Q_OBJECT

private:
    // The preference file lives in the temporary folder, which is deleted with its QTemporaryDir,
    // so the store has to go before the folder; cleanup() keeps that order.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SettingsPreferenceStore> m_preferences;

    // Sets the reply for later requests and sends nothing itself. It can be called again in the
    // middle of a test to change what a further request would get.
    void answerEligible(const QJsonValue &reply)
    {
        m_fixture->server.reply("GET", eligiblePath, DevReply::json(reply));
    }

    // A run of the application: the presentation as the shell's outer layer, in its own window.
    std::unique_ptr<EntryAnnouncementPresentation> makePresentation(QWidget *child = nullptr)
    {
        // A new presentation has fetched nothing and queued nothing. What it knows of earlier runs
        // comes from the shared preference store.
        auto presentation = std::make_unique<EntryAnnouncementPresentation>(m_fixture->client.get(),
                                                                            child ? child : new QWidget);
        presentation->resize(460, 740);
        presentation->show();
        return presentation;
    }

    // Activates the presentation and lets its start and the eligibility request run.
    void startAndFetch(EntryAnnouncementPresentation &presentation)
    {
        // The delay must be advanced after activation, since time that passes while inactive does
        // not count. The fetch then finishes in real time, so it is polled for. A failed check
        // here returns from this helper only, and the calling test carries on.
        presentation.setActive(true);
        m_fixture->clock.advance(EntryAnnouncementPresentation::startDelay);
        QVERIFY(presentation.hasLoaded());
        KORVATH_TRY_VERIFY(!presentation.isFetching());
    }

    // Callers read this list by position, taking it to be in the order in which the reports
    // arrived.
    QList<QJsonObject> trackBodies() const
    {
        QList<QJsonObject> bodies;
        for (const auto &request : m_fixture->server.requestsTo(trackPath))
            bodies.append(request.jsonBody());
        return bodies;
    }

    // Shows every queued announcement, closing each with the main button (ticking the box
    // first when asked), and answers the ids in the order they were shown. Each showing must
    // be reported; `reports` is the number of reports the server had before the run started.
    void showAll(EntryAnnouncementPresentation &presentation, QList<int> &shown, int reports, const QList<int> &tick = {})
    {
        // Bounds the loop so that a presentation that keeps opening dialogs fails instead of
        // hanging. The longest run here shows five announcements, well below 20.
        for (int guard = 0; guard < 20; ++guard) {
            // Waits for one of two settled states: a dialog is open, or the run is over. The end
            // needs all three conditions, because an empty queue alone is also seen while the last
            // dialog is still open or its gap is still running.
            KORVATH_TRY_VERIFY(presentation.currentDialog()
                        || (!presentation.isShowing() && !presentation.isWaiting() && presentation.queued() == 0));
            EntryMessageDialog *dialog = presentation.currentDialog();
            if (!dialog)
                return;
            const int id = dialog->announcement().value(u"id"_s).toInt();
            shown.append(id);
            // Counts the showing before the dialog is closed, which proves that the report is sent
            // on opening and not on closing.
            ++reports;
            KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(trackPath)), reports);
            // A ticked box adds a second report for the same announcement. It is added to the
            // expected total here and compared only when a next dialog opens, so after the last
            // dialog the caller has to check it.
            if (tick.contains(id)) {
                ++reports;
                QVERIFY(dialog->dontShowAgainBox());
                dialog->dontShowAgainBox()->setChecked(true);
            }
            dialog->mainButton()->click();
            // The clock may move only once the gap has begun; advancing earlier would spend the
            // time before there is anything to wait for. The gap is expected after the last dialog
            // too.
            KORVATH_TRY_VERIFY(presentation.isWaiting());
            m_fixture->clock.advance(EntryAnnouncementPresentation::gap);
        }
        QFAIL("the announcements never ended");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // A local zone away from UTC, so that reading "endsUtc" as local time would show.
        qputenv("TZ", "Asia/Tehran");
        // Tehran is 3 h 30 min ahead of UTC, and 3.5 * 3600 = 12600 seconds. If the zone did not
        // take effect, the zone rows in eligibility_data() would prove nothing, so the whole run
        // stops here.
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 12600);
    }

    void init()
    {
        // The store needs the folder's path, and the shared pointer needs the store, so the order
        // is fixed. The store is shared before a presentation exists, because presentations are
        // not handed one directly.
        m_fixture = std::make_unique<PortalFixture>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_preferences = std::make_unique<SettingsPreferenceStore>(m_folder->filePath(u"preferences.ini"_s));
        PreferenceStore::setShared(m_preferences.get());
        // Reports succeed by default; trackFailuresAreIgnored() replaces this reply.
        m_fixture->server.reply("POST", trackPath, DevReply::json(QJsonValue(true)));
    }

    void cleanup()
    {
        // Objects queued with deleteLater() are destroyed now, while the store and the fixture
        // they may still refer to exist. The shared pointer is cleared before the store is deleted
        // so that it never dangles.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PreferenceStore::setShared(nullptr);
        m_preferences.reset();
        m_folder.reset();
        m_fixture.reset();
    }

    void randomIdHasTheVersionFourForm()
    {
        // The third group has to begin with 4, the version, and the fourth with 8, 9, a or b, the
        // variant bits. Letters must be lower case.
        static const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = EntryAudience::randomId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so one repeated id among the 200 would make it smaller.
        QCOMPARE(seen.size(), 200);
    }

    void clientIdIsMadeOnceAndKept()
    {
        EntryAudience audience(m_preferences.get());
        const QString id = audience.clientId();
        QCOMPARE(m_preferences->getString(u"entry-client"_s), std::optional<QString>(id));
        // A second object on the same store must read the saved id rather than make a new one.
        QCOMPARE(EntryAudience(m_preferences.get()).clientId(), id);
    }

    void sequenceNumbersAlwaysGrow()
    {
        EntryAudience audience(m_preferences.get());
        const qint64 first = audience.next();
        // A number is the clock's milliseconds times 1000, which leaves room for further numbers
        // within one millisecond. At 5 ms the first is 5000 and the next 5001; if the clock then
        // goes back, the stored 5001 wins and the result is 5002.
        QCOMPARE(first, m_fixture->clock.now().toMSecsSinceEpoch() * 1000);
        // The same millisecond: one more.
        QCOMPARE(audience.next(), first + 1);
        // The clock goes back an hour: still larger than the stored number.
        m_fixture->clock.setNow(m_fixture->clock.now().addSecs(-3600));
        QCOMPARE(audience.next(), first + 2);
        // The latest number is stored as text, so a later run can continue above it.
        QCOMPARE(m_preferences->getString(u"entry-sequence"_s), std::optional<QString>(QString::number(first + 2)));
    }

    void hiddenFollowsTheStoredMarks_data()
    {
        QTest::addColumn<QJsonValue>("showOnce");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("new") << QJsonValue(true) << false << false << false;
        QTest::newRow("shown once, seen") << QJsonValue(true) << true << false << true;
        // A seen mark counts only together with "show once"; without it the announcement returns
        // in each run.
        QTest::newRow("every run, seen") << QJsonValue(false) << true << false << false;
        // Only the JSON boolean true means "show once". The text "true" is treated as false, so
        // the seen mark does not hide the record.
        QTest::newRow("show once as text, seen") << QJsonValue(u"true"_s) << true << false << false;
        // The hide mark works regardless of "show once" and without a seen mark.
        QTest::newRow("asked not to see it") << QJsonValue(false) << false << true << true;
    }

    void hiddenFollowsTheStoredMarks()
    {
        QFETCH(QJsonValue, showOnce);
        QFETCH(bool, seen);
        QFETCH(bool, hide);
        QFETCH(bool, hidden);
        const QJsonObject announcement{{u"id"_s, 42}, {u"showOnce"_s, showOnce}};
        EntryAudience audience(m_preferences.get());
        if (seen)
            audience.markSeen(announcement);
        if (hide)
            audience.markHidden(announcement);
        QCOMPARE(audience.hidden(announcement), hidden);
        // The marks are stored under the announcement's id, so a reused id would inherit the old
        // marks.
        if (seen)
            QCOMPARE(m_preferences->getString(u"entry-seen-42"_s), std::optional<QString>(u"true"_s));
        if (hide)
            QCOMPARE(m_preferences->getString(u"entry-hide-42"_s), std::optional<QString>(u"true"_s));
    }

    void startsTwoSecondsAfterTheShellIsActive()
    {
        answerEligible(QJsonArray{record(1)});
        auto presentation = makePresentation();
        // Not active: nothing happens however long it waits.
        m_fixture->clock.advance(10s);
        QVERIFY(!presentation->hasLoaded());

        presentation->setActive(true);
        // One millisecond short of the delay and then the last one: this pins the start to exactly
        // 2000 ms after activation, with the 10 s spent inactive not counted.
        m_fixture->clock.advance(1999ms);
        QVERIFY(!presentation->hasLoaded());
        m_fixture->clock.advance(1ms);
        QVERIFY(presentation->hasLoaded());
        KORVATH_TRY_VERIFY(presentation->currentDialog());

        const auto requests = m_fixture->server.requestsTo(eligiblePath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().query.queryItemValue(u"platform"_s), u"2"_s);
        // The id in the query is the one kept in the shared store, so the server sees the same
        // client in later runs.
        QCOMPARE(requests.first().query.queryItemValue(u"clientId"_s), m_preferences->getString(u"entry-client"_s).value());
        QVERIFY(!requests.first().hasHeader("Authorization"));
    }

    void dialogsAreThreeHundredMillisecondsApart()
    {
        answerEligible(QJsonArray{record(1), record(2)});
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        KORVATH_TRY_VERIFY(presentation->currentDialog());
        presentation->currentDialog()->mainButton()->click();
        // Closing is polled for in real time; the clock is not moved until the dialog has gone, so
        // the 300 ms are measured from there.
        KORVATH_TRY_VERIFY(!presentation->isShowing());
        QVERIFY(presentation->isWaiting());
        m_fixture->clock.advance(299ms);
        QVERIFY(!presentation->currentDialog());
        m_fixture->clock.advance(1ms);
        // A plain check is enough: the dialog opens inside the clock's advance, with no network
        // step in between.
        QVERIFY(presentation->currentDialog());
        QCOMPARE(presentation->currentDialog()->announcement().value(u"id"_s).toInt(), 2);
    }

    void eligibility_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QList<int>>("shown");

        const auto make = [](int id) { return record(id); };
        QJsonArray seven;
        for (int id = 1; id <= 7; ++id)
            seven.append(make(id));
        QTest::newRow("seven: the first five") << QJsonValue(seven) << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("an object, not a list") << QJsonValue(make(1)) << QList<int>{};
        QTest::newRow("other items skipped")
            << QJsonValue(QJsonArray{u"x"_s, 3, make(1), QJsonValue::Null, make(2)}) << QList<int>{1, 2};
        // Only objects count towards the limit of five. Cutting the list to five entries first
        // would leave 1, 2 and three objects, showing only ids 1 to 3; filtering first gives ids 1
        // to 5 and drops id 6.
        QTest::newRow("five objects after other items")
            << QJsonValue(QJsonArray{1, 2, make(1), make(2), make(3), make(4), make(5), make(6)}) << QList<int>{1, 2, 3, 4, 5};
        // The limit is inclusive and counts characters, not bytes: this letter takes two bytes in
        // UTF-8, so the record that is shown holds 60000 bytes of html.
        QTest::newRow("30000 characters shown, 30001 skipped")
            << QJsonValue(QJsonArray{record(1, true, std::nullopt, QString(30001, u'ب')),
                                     record(2, true, std::nullopt, QString(30000, u'ب')), make(3)})
            << QList<int>{2, 3};
        // Record 1 ends at the moment the row is built, so its end has been reached by the time it
        // is judged. Record 3 has a word in place of a date, and record 4 has no end; neither is
        // taken to mean "never ends".
        QTest::newRow("ended, invalid end, no end skipped")
            << QJsonValue(QJsonArray{record(1, true, QDateTime::currentDateTimeUtc()), make(2),
                                     QJsonObject{{u"id"_s, 3}, {u"html"_s, u"x"_s}, {u"endsUtc"_s, u"فردا"_s}},
                                     QJsonObject{{u"id"_s, 4}, {u"html"_s, u"x"_s}}})
            << QList<int>{2};
        // An end without a zone is UTC: an hour ahead in UTC is shown, an hour ago is not,
        // whatever the device's zone.
        const auto zoneless = [](qint64 seconds) {
            // The text carries no "Z" or offset. At 12:00 UTC, an hour ahead reads "13:00"; taken
            // as Tehran time that would be 09:30 UTC, already past, and record 1 would be wrongly
            // skipped.
            return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        };
        QJsonObject aheadWithoutZone = record(1);
        aheadWithoutZone.insert(u"endsUtc"_s, zoneless(3600));
        QJsonObject pastWithoutZone = record(2);
        pastWithoutZone.insert(u"endsUtc"_s, zoneless(-3600));
        QJsonObject blankSeparated = record(3);
        // A blank between date and time is accepted in place of the "T".
        blankSeparated.insert(u"endsUtc"_s, zoneless(3600).replace(u'T', u' '));
        QTest::newRow("ends without a zone, read as UTC")
            << QJsonValue(QJsonArray{aheadWithoutZone, pastWithoutZone, blankSeparated}) << QList<int>{1, 3};
        // Record 1 has no "html" key and record 2 has a number there. Neither is converted to
        // text.
        QTest::newRow("html not a text skipped")
            << QJsonValue(QJsonArray{record(1, true, std::nullopt, QJsonValue(QJsonValue::Undefined)),
                                     record(2, true, std::nullopt, QJsonValue(5)), make(3)})
            << QList<int>{3};
    }

    void eligibility()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(QList<int>, shown);
        answerEligible(reply);
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        QList<int> ids;
        showAll(*presentation, ids, 0);
        QCOMPARE(ids, shown);
        // Skipped records must not be reported: the total equals the number of dialogs shown.
        QCOMPARE(int(m_fixture->server.requestCount(trackPath)), int(shown.size()));
    }

    void failedEligibilityMeansNoneThisRun()
    {
        // The failed request still counts as this run's one fetch, so hasLoaded() turns true and
        // startAndFetch() passes.
        m_fixture->server.reply("GET", eligiblePath, DevReply::empty(500));
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        // A rebuild of the shell does not ask again.
        answerEligible(QJsonArray{record(1)});
        // By now the server would answer with a valid record, so a second request would lead to a
        // dialog within the 5 s. Both the missing dialog and the count of one show that none was
        // sent.
        presentation->setActive(true);
        m_fixture->clock.advance(5s);
        QVERIFY(!presentation->currentDialog());
        QCOMPARE(int(m_fixture->server.requestCount(eligiblePath)), 1);
    }

    void eligibilityIsBoundedToTwelveSeconds()
    {
        // The gate holds the reply back on the server until it is released. startAndFetch() cannot
        // be used here, as it would wait for the fetch to finish.
        m_fixture->server.reply("GET", eligiblePath, DevReply::json(QJsonArray{record(1)}).withGate(u"late"_s));
        auto presentation = makePresentation();
        presentation->setActive(true);
        m_fixture->clock.advance(EntryAnnouncementPresentation::startDelay);
        // The request must have reached the server before time moves on, so that the 12 s run out
        // on a request that is really under way.
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(eligiblePath)), 1);
        m_fixture->clock.advance(11999ms);
        QVERIFY(presentation->isFetching());
        m_fixture->clock.advance(1ms);
        QVERIFY(!presentation->isFetching());
        m_fixture->server.releaseGate(u"late"_s);
        // Gives the late reply real time to arrive, then clock time in which a dialog could open.
        // A reply after the limit must be dropped, not queued.
        QTest::qWait(200);
        m_fixture->clock.advance(5s);
        QVERIFY(!presentation->currentDialog());
    }

    void showOnceAndNeverAgain()
    {
        // Record 1 is shown once, record 2 in each run until its box is ticked. The three runs
        // should show 1 and 2, then 2 alone, then nothing. Each block destroys its presentation,
        // which ends that run; only the stored marks pass to the next.
        answerEligible(QJsonArray{record(1, true), record(2, false)});
        QList<int> first;
        {
            auto run = makePresentation();
            startAndFetch(*run);
            KORVATH_TRY_VERIFY(run->currentDialog());
            QVERIFY2(!run->currentDialog()->dontShowAgainBox(), "a record shown once offers no box");
            showAll(*run, first, 0);
        }
        QCOMPARE(first, (QList<int>{1, 2}));

        QList<int> second;
        {
            // Earlier runs have already sent reports, so showAll() starts from the present count:
            // 2 before the second run.
            const int reports = int(m_fixture->server.requestCount(trackPath));
            auto run = makePresentation();
            startAndFetch(*run);
            showAll(*run, second, reports, {2});
        }
        QCOMPARE(second, QList<int>{2});
        QCOMPARE(m_preferences->getString(u"entry-hide-2"_s), std::optional<QString>(u"true"_s));

        QList<int> third;
        {
            const int reports = int(m_fixture->server.requestCount(trackPath));
            auto run = makePresentation();
            startAndFetch(*run);
            showAll(*run, third, reports);
        }
        QVERIFY(third.isEmpty());
        // The server is asked in each run, even when everything it lists is hidden; the marks are
        // applied on the client.
        QCOMPARE(int(m_fixture->server.requestCount(eligiblePath)), 3);

        // Reports: three showings, then the suppression of the third with its sequence.
        const QList<QJsonObject> reports = trackBodies();
        QCOMPARE(reports.size(), 4);
        const QString clientId = m_preferences->getString(u"entry-client"_s).value();
        qint64 previous = 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(reports.at(i).value(u"suppress"_s), QJsonValue(false));
            QCOMPARE(reports.at(i).value(u"clientId"_s).toString(), clientId);
            QCOMPARE(reports.at(i).value(u"platform"_s), QJsonValue(2));
            // JSON numbers are doubles, exact for whole numbers up to 2^53, about 9.0e15.
            // Present-day milliseconds times 1000 are about 1.8e15, so no digit is lost.
            const qint64 sequence = qint64(reports.at(i).value(u"sequence"_s).toDouble());
            QVERIFY(sequence > previous);
            previous = sequence;
        }
        QCOMPARE(reports.at(3).value(u"id"_s), QJsonValue(2));
        QCOMPARE(reports.at(3).value(u"suppress"_s), QJsonValue(true));
        // The suppression repeats the number of the showing it belongs to instead of taking a new
        // one, so a sequence does not identify a single report.
        QCOMPARE(reports.at(3).value(u"sequence"_s), reports.at(2).value(u"sequence"_s));
        // QJsonObject returns its keys sorted, so the comparison does not depend on the order of
        // writing, and it also fails on an extra field.
        QCOMPARE(reports.at(3).keys(), (QStringList{u"clientId"_s, u"id"_s, u"platform"_s, u"sequence"_s, u"suppress"_s}));
    }

    void waitsWhileTheShellIsCovered_data()
    {
        QTest::addColumn<bool>("modalDialog");
        QTest::newRow("a page on the application navigator") << false;
        QTest::newRow("a modal dialog") << true;
    }

    void waitsWhileTheShellIsCovered()
    {
        QFETCH(bool, modalDialog);
        answerEligible(QJsonArray{record(1, true, m_fixture->clock.now().addDays(30))});
        PageNavigator navigator;
        navigator.setRoot(new QWidget);
        auto presentation = makePresentation();
        presentation->setApplicationNavigator(&navigator);
        // Declared after its parent, the presentation, so it is destroyed first and leaves the
        // parent's child list; the parent does not delete it a second time.
        std::unique_ptr<QDialog> blocker;
        if (modalDialog) {
            blocker = std::make_unique<QDialog>(presentation.get());
            // open() returns at once, while exec() would block the test here.
            blocker->open();
            QVERIFY(QApplication::activeModalWidget());
        } else {
            navigator.push(new QWidget);
        }
        QVERIFY(presentation->shellCovered());

        startAndFetch(*presentation);
        // The first try comes as soon as the fetch is done and counts as attempt 1, so after n
        // retries the counter is n + 1. It ends at 121 for the 120 retries.
        QCOMPARE(presentation->attempts(), 1);
        QVERIFY(presentation->isWaiting());
        // Retries every second, 120 of them.
        for (int retry = 1; retry <= EntryAnnouncementPresentation::retryLimit; ++retry) {
            m_fixture->clock.advance(999ms);
            QCOMPARE(presentation->attempts(), retry);
            m_fixture->clock.advance(1ms);
            QCOMPARE(presentation->attempts(), retry + 1);
        }
        // After the last retry no timer is left, so uncovering the shell alone will not bring the
        // announcement back.
        QVERIFY(!presentation->isWaiting());
        QVERIFY(!presentation->currentDialog());

        // Uncovered, it waits for the shell to rebuild it.
        if (modalDialog)
            blocker->reject();
        else
            navigator.pop();
        KORVATH_TRY_VERIFY(!presentation->shellCovered());
        m_fixture->clock.advance(10s);
        QVERIFY(!presentation->currentDialog());
        QCOMPARE(presentation->attempts(), EntryAnnouncementPresentation::retryLimit + 1);
        // Activating again, although already active, restarts the two-second start delay. The
        // queue from the first fetch is reused, as the request count of 1 below confirms.
        presentation->setActive(true);
        m_fixture->clock.advance(1999ms);
        QVERIFY(!presentation->currentDialog());
        m_fixture->clock.advance(1ms);
        QVERIFY(presentation->currentDialog());
        QCOMPARE(int(m_fixture->server.requestCount(eligiblePath)), 1);
    }

    void showsAtTheRetryAfterTheCoverGoes()
    {
        answerEligible(QJsonArray{record(1)});
        PageNavigator navigator;
        navigator.setRoot(new QWidget);
        navigator.push(new QWidget);
        auto presentation = makePresentation();
        presentation->setApplicationNavigator(&navigator);
        startAndFetch(*presentation);
        m_fixture->clock.advance(2s);
        // One try right after the fetch plus one retry in each of the 2 seconds.
        QCOMPARE(presentation->attempts(), 3);
        navigator.pop();
        // Removing the page does not open the dialog by itself; the running retry timer does, at
        // its full second.
        m_fixture->clock.advance(999ms);
        QVERIFY(!presentation->currentDialog());
        m_fixture->clock.advance(1ms);
        QVERIFY(presentation->currentDialog());
    }

    void pagesInsideTheShellDoNotHoldBack()
    {
        answerEligible(QJsonArray{record(1)});
        PageNavigator application;
        application.setRoot(new QWidget);
        // This navigator sits inside the presentation and is not the one given to
        // setApplicationNavigator(), so its pushed page does not count as a cover.
        auto *content = new PageNavigator;
        content->setRoot(new QWidget);
        content->push(new QWidget, u"/article/5"_s);
        auto presentation = makePresentation(content);
        presentation->setApplicationNavigator(&application);
        startAndFetch(*presentation);
        QVERIFY(presentation->currentDialog());
        // The counter stays 0 when the first try finds the shell free, so it does not count
        // successful openings.
        QCOMPARE(presentation->attempts(), 0);
    }

    void inactiveShellOpensNoNewDialog()
    {
        answerEligible(QJsonArray{record(1), record(2)});
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        KORVATH_TRY_VERIFY(presentation->currentDialog());
        // Deactivation keeps the queue and the open dialog; it only stops the next one from
        // opening. Record 2 is still queued after the 5 s, which are longer than both the gap and
        // the start delay.
        presentation->setActive(false);
        QVERIFY2(presentation->currentDialog()->isVisible(), "a running dialog stays open");
        presentation->currentDialog()->mainButton()->click();
        KORVATH_TRY_VERIFY(!presentation->isShowing());
        m_fixture->clock.advance(5s);
        QVERIFY(!presentation->currentDialog());
        QCOMPARE(presentation->queued(), 1);
        presentation->setActive(true);
        m_fixture->clock.advance(EntryAnnouncementPresentation::startDelay);
        QVERIFY(presentation->currentDialog());
    }

    void closesWhenTheAnnouncementEnds()
    {
        // It ends 10 s after its dialog opens (the start waits 2 s).
        answerEligible(QJsonArray{record(1, false, m_fixture->clock.now().addSecs(12))});
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        // The dialog may be deleted once it closes. A QPointer then turns null, where a plain
        // pointer would dangle; the check after closing accepts either outcome.
        QPointer<EntryMessageDialog> dialog = presentation->currentDialog();
        QVERIFY(dialog);
        // The showing must have been reported before the box is ticked, so that the second request
        // can only be the suppression.
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(trackPath)), 1);
        dialog->dontShowAgainBox()->setChecked(true);
        m_fixture->clock.advance(9999ms);
        QVERIFY(dialog->isVisible());
        m_fixture->clock.advance(1ms);
        QVERIFY(!dialog || !dialog->isVisible());
        // Ticked and closed without an answer: hidden and reported.
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(trackPath)), 2);
        QCOMPARE(trackBodies().last().value(u"suppress"_s), QJsonValue(true));
        QCOMPARE(m_preferences->getString(u"entry-hide-1"_s), std::optional<QString>(u"true"_s));
    }

    void farEndIsStillKept()
    {
        // Beyond what one timer can wait (about 24.8 days).
        const QDateTime ends = m_fixture->clock.now().addDays(40);
        answerEligible(QJsonArray{record(1, true, ends)});
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        QPointer<EntryMessageDialog> dialog = presentation->currentDialog();
        QVERIFY(dialog);
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(trackPath)), 1);
        // No single timer is asked to wait longer than a timer can.
        const QList<QDateTime> due = m_fixture->clock.dueTimes();
        QVERIFY(!due.isEmpty());
        for (const QDateTime &at : due)
            QVERIFY(m_fixture->clock.now().msecsTo(at) <= ClockDeadline::longestWait);
        // Moves past the longest single wait: the first part running out must start another wait
        // and not close the dialog.
        m_fixture->clock.advance(std::chrono::hours(24 * 25));
        QVERIFY(dialog->isVisible());
        // The remaining time is taken from the clock because the start delay has already used 2 s
        // of the 40 days.
        m_fixture->clock.advance(std::chrono::milliseconds(m_fixture->clock.now().msecsTo(ends) - 1));
        QVERIFY(dialog->isVisible());
        m_fixture->clock.advance(1ms);
        QVERIFY(!dialog || !dialog->isVisible());
        KORVATH_TRY_VERIFY(!presentation->isShowing());
        // Closed by its end without the box: not hidden, nothing more reported.
        QTest::qWait(50);
        // The short real wait before this gives an unwanted report time to reach the server;
        // without it the count could be read too early.
        QCOMPARE(int(m_fixture->server.requestCount(trackPath)), 1);
        QVERIFY(!m_preferences->getString(u"entry-hide-1"_s));
    }

    void theShellWrapsItsFrameWithTheLayers()
    {
        answerEligible(QJsonArray{record(1)});
        // Uses the whole application instead of a bare presentation, to check that the shell
        // itself puts the layers together and passes the application navigator on.
        auto app = std::make_unique<PortalApp>(m_fixture->client.get(), m_fixture->settings.get());
        app->resize(460, 740);
        app->show();
        PortalShell *shell = app->shell();
        KORVATH_TRY_VERIFY(!shell->restoring());
        EntryAnnouncementPresentation *entries = shell->entryAnnouncements();
        QVERIFY(entries->isActive());
        QVERIFY(shell->notifications()->isActive());
        QVERIFY(entries->isAncestorOf(shell->contentNavigator()));
        QVERIFY(entries->isAncestorOf(shell->notifications()));

        // A page over the whole shell holds the announcement back; one inside it does not.
        shell->contentNavigator()->push(new QWidget, u"/article/4"_s);
        // Both pages are pushed before the clock moves, so they are in place at the first try.
        app->navigator()->push(new QWidget, u"/panel"_s);
        m_fixture->clock.advance(EntryAnnouncementPresentation::startDelay);
        KORVATH_TRY_VERIFY(!entries->isFetching());
        QVERIFY(!entries->currentDialog());
        QCOMPARE(entries->attempts(), 1);
        app->navigator()->pop();
        m_fixture->clock.advance(EntryAnnouncementPresentation::retryDelay);
        // The page inside the shell is still open at this point, so only the application page had
        // held the dialog back.
        QVERIFY(entries->currentDialog());
        // The dialog belongs to the application's window and not to the layer that opened it.
        QCOMPARE(entries->currentDialog()->parentWidget(), app->window());
        QCOMPARE(int(m_fixture->server.requestCount(eligiblePath)), 1);
    }

    void trackFailuresAreIgnored()
    {
        m_fixture->server.reply("POST", trackPath, DevReply::empty(500));
        answerEligible(QJsonArray{record(1, false), record(2)});
        auto presentation = makePresentation();
        startAndFetch(*presentation);
        QList<int> shown;
        // showAll() counts the requests that reach the server, whatever the reply, so the counts
        // hold even though each report is answered with 500.
        showAll(*presentation, shown, 0, {1});
        QCOMPARE(shown, (QList<int>{1, 2}));
        // The marks are kept locally even when the server refuses the report, so a failing server
        // does not make a hidden announcement come back.
        QCOMPARE(m_preferences->getString(u"entry-hide-1"_s), std::optional<QString>(u"true"_s));
        QCOMPARE(m_preferences->getString(u"entry-seen-2"_s), std::optional<QString>(u"true"_s));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
KORVATH_TEST_MAIN(EntryAnnouncementsTest)
#include "entry_announcements_test.moc"

// The messengers tab and its route picker against the stand-ins, on the fake clock: the
// cool-down on the server's clock, the views, the activity cards, failures and the routes.
#include "channel_sync/sync_activity_card.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_route_picker.h"
#include "channel_sync/sync_screen.h"
#include "core/kit/dialog_service.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/state/app_lifecycle.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "sync_stand_in.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// Converts to UTC first, so the text carries a Z suffix rather than a local time. Milliseconds are
// kept because the cool-down test relies on a fraction: 10400 ms ahead must not shrink to 10 s.
QString isoOf(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// The search is recursive and takes hidden blocks too, so a match proves the text exists in the
// tree, not that a user can see it. The widget's own text is not included if it is itself a
// TextBlock.
QStringList textsIn(const QWidget *widget)
{
    QStringList texts;
    for (const TextBlock *block : widget->findChildren<TextBlock *>())
        texts.append(block->text());
    return texts;
}

// Both routes share the source Telegram, so only the target tells them apart. The flag touches
// just the first route; with false, no route is marked as default.
QJsonArray twoRoutes(bool withDefault = true)
{
    return QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("telegram-bale")}, {QStringLiteral("source"), QStringLiteral("Telegram")},
                                  {QStringLiteral("target"), QStringLiteral("Bale")}, {QStringLiteral("isDefault"), withDefault}},
                      QJsonObject{{QStringLiteral("key"), QStringLiteral("telegram-rubika")}, {QStringLiteral("source"), QStringLiteral("Telegram")},
                                  {QStringLiteral("target"), QStringLiteral("Rubika")}, {QStringLiteral("isDefault"), false}}};
}

struct TabRig
{
    PortalFixture fixture;
    SyncStandIn standIn{fixture};
    ScriptedDialogs dialogs;
    std::unique_ptr<SyncScreen> screen;

    // Everything here happens before any screen exists, so a test can still override the routes,
    // the status or the latest operation before it calls open().
    TabRig()
    {
        DialogService::setCurrent(&dialogs);
        fixture.signIn({1138});
        standIn.sync->setRoutes(twoRoutes());
    }
    ~TabRig()
    {
        // The screen is destroyed while the scripted dialogs are still the current service. The
        // pointer is then cleared before the dialogs member dies, as the service would otherwise
        // hold a dangling address.
        screen.reset();
        DialogService::setCurrent(nullptr);
    }

    // Builds the tab and waits until its first load has ended, whether it worked or failed. The
    // rig keeps ownership; the returned pointer is valid until the rig ends or open() is called
    // again.
    SyncScreen *open()
    {
        screen = std::make_unique<SyncScreen>(SyncClient::of(fixture.client->channelSync()), QStringLiteral("مدیر کانال"),
                                              false);
        // A timeout is only a warning here, as this helper returns a pointer. The test goes on,
        // and its own checks then decide.
        if (!waitUntil([this] { return !screen->isLoading(); }))
            qWarning("the messengers tab did not load in time");
        return screen.get();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// its namesake, which then runs once per row. Tests that need the portal build their own TabRig,
// so its server replies and fake clock don't carry over to the next one.
class SyncScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the theme controller is reached before any card is drawn
    // or a theme colour is compared.
    void initTestCase() { ThemeController::instance(); }
    void coolDownOnTheServersClock_data();
    void coolDownOnTheServersClock();
    void relativeTimes_data();
    void relativeTimes();
    void metricsViewFollowsThePermission();
    void reviewRequiredCard();
    void lastSuccessNotRepeated();
    void memberCountOnlyAsANumber();
    void aFailedCountPastItsTypeIsNotKnown_data();
    void aFailedCountPastItsTypeIsNotKnown();
    void failedFirstLoad();
    void pausingCutsTheClient();
    void detailsStayOpenAsTheClockMoves_data();
    void detailsStayOpenAsTheClockMoves();
    void pickerTakesTheDefault();
    void pickerSwitchesTheTarget();
    void pickerKeepsAStaleKey();
    void pickerWithoutDefault();
};

void SyncScreenTest::coolDownOnTheServersClock_data()
{
    QTest::addColumn<int>("localAheadSeconds");
    QTest::newRow("clock right") << 0;
    QTest::newRow("local clock five minutes fast") << 300;
}

// The local clock is set 0 or 300 seconds ahead of the server's, and both rows must give the same
// countdown. Measured on the local clock alone, the second row would put the allowed instant
// almost five minutes in the past and no wait would show.
void SyncScreenTest::coolDownOnTheServersClock()
{
    QFETCH(int, localAheadSeconds);
    TabRig rig;
    const QDateTime server = QDateTime::currentDateTimeUtc();
    rig.fixture.clock.setNow(server.addSecs(localAheadSeconds));
    // Set before open(), so the first load already reads this status. Server time and allowed
    // instant lie 10.4 s apart whatever the local clock says.
    rig.fixture.server.reply("GET", SyncStandIn::path(QStringLiteral("status")),
                             DevReply::raw(200,
                                           QJsonDocument(QJsonObject{{QStringLiteral("serverTime"), isoOf(server)},
                                                                     {QStringLiteral("nextAllowedAt"), isoOf(server.addMSecs(10400))}})
                                               .toJson(),
                                           "application/json"));
    SyncScreen *screen = rig.open();
    // 10.4 s left shows as 11: a started second counts as a whole one, so the button is not
    // offered early.
    QCOMPARE(screen->remaining(), 11);
    QCOMPARE(screen->guidanceText(), QStringLiteral("اجرای بعدی تا ۱۱ ثانیهٔ دیگر"));
    QVERIFY(!screen->mainButtonEnabled());
    // Ten seconds on, 0.4 s is left, which still shows as 1 and keeps the button off.
    rig.fixture.clock.advance(std::chrono::seconds(10));
    QCOMPARE(screen->remaining(), 1);
    QVERIFY(!screen->mainButtonEnabled());
    // Still 1 until a whole second after the instant.
    rig.fixture.clock.advance(std::chrono::seconds(1));
    // Eleven seconds on, the instant is 0.6 s past.
    QCOMPARE(screen->remaining(), 1);
    rig.fixture.clock.advance(std::chrono::seconds(1));
    // Twelve seconds on, the instant is 1.6 s past, so the count drops to 0, the button comes on
    // and the guidance changes from the countdown to the text on hourly runs.
    QCOMPARE(screen->remaining(), 0);
    QVERIFY(screen->mainButtonEnabled());
    QCOMPARE(screen->guidanceText(),
             QStringLiteral("خودکار ساعتی: تلگرام به بله، فقط با برنامهٔ باز؛ انتخاب بالا برای انتقال دستی است."));
    // A far-future instant only shows a long countdown.
    rig.fixture.server.reply("GET", SyncStandIn::path(QStringLiteral("status")),
                             DevReply::raw(200, R"({"nextAllowedAt":"9999-12-31T23:59:59Z"})", "application/json"));
    // This reply carries no serverTime. The span to the year 9999 is about 250 billion seconds,
    // more than a 32-bit int holds, so the check sets just a lower bound, which a wrap to a
    // negative or zero count would miss.
    await(screen->refresh());
    QVERIFY(screen->remaining() > 1000000);
}

// The rows sit on both sides of each step: 59 and 60 s, 3599 and 3600 s. Units are cut, not
// rounded, so 3599 s is 59 minutes and 172805 s is 2 days.
void SyncScreenTest::relativeTimes_data()
{
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("future") << -120 << "همین حالا";
    QTest::newRow("59 s") << 59 << "همین حالا";
    QTest::newRow("1 minute") << 60 << "۱ دقیقه پیش";
    QTest::newRow("59 minutes") << 3599 << "۵۹ دقیقه پیش";
    QTest::newRow("1 hour") << 3600 << "۱ ساعت پیش";
    QTest::newRow("23 hours") << 86399 << "۲۳ ساعت پیش";
    QTest::newRow("2 days") << 2 * 86400 + 5 << "۲ روز پیش";
}

// The current time is passed in, so the result depends on the arguments alone. A row of -120 gives
// an instant two minutes ahead, which reads as "just now", the same text that a string that can't
// be parsed falls back to.
void SyncScreenTest::relativeTimes()
{
    QFETCH(int, secondsAgo);
    QFETCH(QString, text);
    const QDateTime clock(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(SyncScreen::relativeTime(isoOf(clock.addSecs(-secondsAgo)), clock), text);
    QCOMPARE(SyncScreen::relativeTime(QStringLiteral("not a time"), clock), QStringLiteral("همین حالا"));
}

void SyncScreenTest::metricsViewFollowsThePermission()
{
    TabRig rig;
    SyncScreen *screen = rig.open();
    screen->setMetricsMode(true);
    QVERIFY(screen->metricsMode());
    // This only changes what the server will answer next; the screen learns of it through the
    // refresh below.
    rig.standIn.sync->setStatusExtras(QJsonObject{{QStringLiteral("canCaptureTelegramMetrics"), false}});
    await(screen->refresh());
    QVERIFY(!screen->metricsMode());
}

// An incomplete transfer with an error code must give the failure card, with its title, counts,
// the message for the code and the tracking id. Counts are compared in Persian digits, as shown.
void SyncScreenTest::reviewRequiredCard()
{
    TabRig rig;
    rig.standIn.sync->setLatest(QJsonObject{{QStringLiteral("id"), QStringLiteral("op-7f3a")},
                                            {QStringLiteral("kind"), QStringLiteral("selected-messages")},
                                            {QStringLiteral("state"), QStringLiteral("Incomplete")},
                                            {QStringLiteral("errorCode"), QStringLiteral("QUEUE_REVIEW_REQUIRED")},
                                            {QStringLiteral("received"), 12},
                                            {QStringLiteral("delivered"), 9},
                                            {QStringLiteral("failed"), 3}});
    SyncScreen *screen = rig.open();
    QWidget *card = screen->activity();
    QCOMPARE(card->objectName(), QStringLiteral("sync-activity-failure"));
    const QStringList texts = textsIn(card);
    QVERIFY(texts.contains(QStringLiteral("همگام‌سازی کامل نشد")));
    QVERIFY(texts.contains(QStringLiteral("۹")));
    QVERIFY(texts.contains(QStringLiteral("۳")));
    QVERIFY(texts.contains(QStringLiteral("۰"))); // no "pending" given
    QVERIFY(texts.contains(message(QStringLiteral("QUEUE_REVIEW_REQUIRED"))));
    // The tile's object name is built with its Persian label, so a change to that label also
    // breaks this lookup.
    QVERIFY(card->findChild<QWidget *>(QStringLiteral("sync-stat-ناموفق")));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("sync-tracking-id"))->text(), QStringLiteral("op-7f3a"));
}

// The line on the last successful operation is left out while that operation is also the latest
// one, as the card already tells it. Here both are op-1 at first; once op-2 is running, op-1 is
// news again and the line must appear.
void SyncScreenTest::lastSuccessNotRepeated()
{
    TabRig rig;
    const QJsonObject done{{QStringLiteral("id"), QStringLiteral("op-1")}, {QStringLiteral("kind"), QStringLiteral("queue-refresh")},
                           {QStringLiteral("state"), QStringLiteral("Succeeded")}};
    rig.standIn.sync->setLatest(done);
    rig.standIn.sync->setLastSuccess(done);
    SyncScreen *screen = rig.open();
    // Searches without the colon, so any wording that starts this way would be caught, not only
    // the exact form expected further down.
    QVERIFY(textsIn(screen).filter(QStringLiteral("آخرین عملیات موفق")).isEmpty());
    rig.standIn.sync->setLatest(QJsonObject{{QStringLiteral("id"), QStringLiteral("op-2")}, {QStringLiteral("kind"), QStringLiteral("queue-refresh")},
                                            {QStringLiteral("state"), QStringLiteral("Running")}});
    await(screen->refresh());
    KORVATH_TRY_VERIFY(!textsIn(screen).filter(QStringLiteral("آخرین عملیات موفق: ")).isEmpty());
}

// Calls the card function directly, with no portal or screen. The cards get no parent, so the
// unique_ptrs own them.
void SyncScreenTest::memberCountOnlyAsANumber()
{
    const QDateTime clock = QDateTime::currentDateTimeUtc();
    QJsonObject latest{{QStringLiteral("id"), QStringLiteral("m")}, {QStringLiteral("kind"), QStringLiteral("telegram-members")},
                       {QStringLiteral("state"), QStringLiteral("Succeeded")}, {QStringLiteral("memberCount"), 48213}};
    std::unique_ptr<QWidget> shown(syncActivityCard(latest, clock));
    QVERIFY(textsIn(shown.get()).contains(QStringLiteral("۴۸۲۱۳ عضو")));
    QVERIFY(textsIn(shown.get()).contains(QStringLiteral("آمار تلگرام ثبت شد")));
    // insert() replaces the number under the same key. The string holds the same digits, but only
    // a JSON number may produce a member count, so the text must vanish.
    latest.insert(QStringLiteral("memberCount"), QStringLiteral("48213"));
    // The state is still Succeeded; the code alone changes the title to say that today's figures
    // were already recorded.
    latest.insert(QStringLiteral("errorCode"), QStringLiteral("METRICS_ALREADY_CAPTURED"));
    std::unique_ptr<QWidget> text(syncActivityCard(latest, clock));
    QVERIFY(textsIn(text.get()).filter(QStringLiteral("عضو")).isEmpty());
    QVERIFY(textsIn(text.get()).contains(QStringLiteral("آمار امروز قبلاً ثبت شده است")));
    // An unknown kind and state still makes a card.
    std::unique_ptr<QWidget> odd(syncActivityCard(QJsonObject{{QStringLiteral("kind"), 5}, {QStringLiteral("state"), QJsonArray()}}, clock));
    QVERIFY(textsIn(odd.get()).contains(QStringLiteral("در حال همگام‌سازی")));
}

// 2^63 is the first value past the largest signed 64-bit integer, 9223372036854775807, and a
// double holds it exactly, which makes it the tightest upper case. A value of the wrong type reads
// as a dash, while an absent one reads as zero.
void SyncScreenTest::aFailedCountPastItsTypeIsNotKnown_data()
{
    QTest::addColumn<QJsonValue>("failed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::newRow("1e300") << QJsonValue(1e300) << QStringLiteral("—") << false;
    QTest::newRow("-1e300") << QJsonValue(-1e300) << QStringLiteral("—") << false;
    QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << QStringLiteral("—") << false;
    QTest::newRow("a text") << QJsonValue(QStringLiteral("3")) << QStringLiteral("—") << false;
    QTest::newRow("2.5, its integer part") << QJsonValue(2.5) << QStringLiteral("۲") << true;
    QTest::newRow("3") << QJsonValue(3) << QStringLiteral("۳") << true;
    QTest::newRow("0") << QJsonValue(0) << QStringLiteral("۰") << false;
    QTest::newRow("none") << QJsonValue() << QStringLiteral("۰") << false;
}

// The failed tile of a transfer's card: a count past what a count holds is told as not known and
// drawn as no failure, never as the cast's lowest value; a count that fits is drawn red from one.
void SyncScreenTest::aFailedCountPastItsTypeIsNotKnown()
{
    QFETCH(QJsonValue, failed);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    QJsonObject latest{{QStringLiteral("id"), QStringLiteral("op-9")},
                       {QStringLiteral("kind"), QStringLiteral("selected-messages")},
                       {QStringLiteral("state"), QStringLiteral("Succeeded")},
                       {QStringLiteral("delivered"), 4}};
    // The null of the "none" row means that the key is left out altogether, not sent as a JSON
    // null.
    if (!failed.isNull())
        latest.insert(QStringLiteral("failed"), failed);
    std::unique_ptr<QWidget> card(syncActivityCard(latest, QDateTime::currentDateTimeUtc()));
    const QWidget *tile = card->findChild<QWidget *>(QStringLiteral("sync-stat-ناموفق"));
    QVERIFY(tile);
    const QList<TextBlock *> blocks = tile->findChildren<TextBlock *>();
    QVERIFY(!blocks.isEmpty());
    // Takes the tile's first text block as the figure, so the tile has to create its number before
    // its label.
    const TextBlock *figure = blocks.first();
    QCOMPARE(figure->text(), shown);
    // Two comparisons pin the colour from both sides: with red false, a figure in some third
    // colour would pass the first check but fail the second.
    QCOMPARE(figure->color() == currentTheme().colors.error, red);
    QCOMPARE(figure->color() == currentTheme().colors.onSurface, !red);
}

// The 404 has an empty body, so the error shown must come from the status code alone. The activity
// area falls back to the ready notice instead of staying blank.
void SyncScreenTest::failedFirstLoad()
{
    TabRig rig;
    rig.fixture.server.reply("GET", SyncStandIn::path(QStringLiteral("status")), DevReply::empty(404));
    SyncScreen *screen = rig.open();
    // open() merely warns on a timeout, so this line is what turns a load that never ends into a
    // failure.
    QVERIFY(!screen->isLoading());
    QCOMPARE(screen->errorText(), message(QStringLiteral("SYNC_NOT_ENABLED")));
    auto *ready = qobject_cast<StatusFeedback *>(screen->activity());
    QVERIFY(ready);
    QVERIFY(textsIn(ready).contains(QStringLiteral("آمادهٔ همگام‌سازی")));
}

// The client is fetched apart from the screen, and the check works because both get the same one
// for this portal client.
void SyncScreenTest::pausingCutsTheClient()
{
    TabRig rig;
    SyncScreen *screen = rig.open();
    Q_UNUSED(screen);
    SyncClient *sync = SyncClient::of(rig.fixture.client->channelSync());
    QVERIFY(!sync->isDisconnected());
    AppLifecycle::instance().setState(LifecycleState::Paused);
    // Checked with no waiting, so the cut has to happen within the setState() call.
    QVERIFY(sync->isDisconnected());
    // Counted while paused, so the load made by open() is already included and the comparison sees
    // only what resuming adds: one status request. The lifecycle object is shared by the whole
    // process, and ending on Resumed leaves it so for later tests.
    const int before = rig.fixture.server.requestCount(SyncStandIn::path(QStringLiteral("status")));
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    KORVATH_TRY_COMPARE(rig.fixture.server.requestCount(SyncStandIn::path(QStringLiteral("status"))), before + 1);
}

// One second stays within "just now" and 61 s crosses into "1 minute ago", so the second row
// covers a tick that really changes the text.
void SyncScreenTest::detailsStayOpenAsTheClockMoves_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("when");
    QTest::newRow("a tick") << 1 << QStringLiteral("همین حالا · ۴ پیام دریافت شد");
    QTest::newRow("a minute on") << 61 << QStringLiteral("۱ دقیقه پیش · ۴ پیام دریافت شد");
}

// The tab's clock moves the card's time, not the card: the tracking id opened under
// "جزئیات عملیات" stays open to be read and copied, and the keyboard stays on its button.
void SyncScreenTest::detailsStayOpenAsTheClockMoves()
{
    QFETCH(int, seconds);
    QFETCH(QString, when);
    TabRig rig;
    // The finish time comes from the fake clock, so the operation's age is zero at the start and
    // equals the row's seconds after the advance.
    rig.standIn.sync->setLatest(QJsonObject{{QStringLiteral("id"), QStringLiteral("op-7f3a")},
                                            {QStringLiteral("kind"), QStringLiteral("selected-messages")},
                                            {QStringLiteral("state"), QStringLiteral("Succeeded")},
                                            {QStringLiteral("finishedAt"), isoOf(rig.fixture.clock.now())},
                                            {QStringLiteral("received"), 4},
                                            {QStringLiteral("delivered"), 4}});
    SyncScreen *screen = rig.open();
    screen->resize(460, 900);
    screen->show();
    screen->activateWindow();
    // QApplication::focusWidget() reports a widget only in an active window, so the focus check at
    // the end needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(screen, waitCapMs));
    // Looks the button up afresh on each call rather than keeping a pointer, so it finds the one
    // in whatever card is current and can't be left dangling if a card is replaced.
    const auto details = [screen]() -> QAbstractButton * {
        for (QAbstractButton *button : screen->activity()->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("جزئیات عملیات"))
                return button;
        }
        return nullptr;
    };
    // isVisible() also needs every ancestor to be shown, which is why the screen was put up as a
    // real window.
    const auto trackingShown = [screen] {
        const auto *id = screen->activity()->findChild<QLabel *>(QStringLiteral("sync-tracking-id"));
        return id && id->isVisible();
    };
    QVERIFY(details());
    // Opens the details by keyboard, which leaves the focus on the button as a user without a
    // mouse would have it.
    details()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(details(), Qt::Key_Space);
    QVERIFY(trackingShown());

    rig.fixture.clock.advance(std::chrono::seconds(seconds));
    // The new time must be there as soon as advance() returns. The three checks after it would
    // fail on a rebuilt card, which would start closed and without the focus.
    QVERIFY(textsIn(screen->activity()).contains(when));
    QVERIFY(trackingShown());
    QVERIFY(details());
    QCOMPARE(QApplication::focusWidget(), details());
}

// The picker is used without the tab. It loads the routes itself, so the test waits for both
// before it reads the captions.
void SyncScreenTest::pickerTakesTheDefault()
{
    TabRig rig;
    SyncRoutePicker picker(SyncClient::of(rig.fixture.client->channelSync()), false);
    KORVATH_TRY_COMPARE(picker.routes().size(), 2);
    QCOMPARE(picker.sourceChoice()->caption(), QStringLiteral("مبدأ: تلگرام"));
    QCOMPARE(picker.targetChoice()->caption(), QStringLiteral("مقصد: بله"));
    // The default must reach the client as well as the captions, since requests take their route
    // from there.
    QCOMPARE(SyncClient::of(rig.fixture.client->channelSync())->route().value_or(QString()), QStringLiteral("telegram-bale"));
    QCOMPARE(SyncRouteChoice::tileColor(QStringLiteral("Bale")), QColor(0x08, 0x7A, 0x55));
    QCOMPARE(SyncRouteChoice::tileColor(QStringLiteral("Telegram")), QColor(0x11, 0x75, 0xA5));
    // A name without a translation is shown as it came, not as an empty text.
    QCOMPARE(SyncRoutePicker::displayName(QStringLiteral("Eitaa")), QStringLiteral("Eitaa"));
}

void SyncScreenTest::pickerSwitchesTheTarget()
{
    TabRig rig;
    SyncRoutePicker picker(SyncClient::of(rig.fixture.client->channelSync()), false);
    KORVATH_TRY_COMPARE(picker.routes().size(), 2);
    // Attached after the routes have loaded, so the count covers only changes made through the
    // sheet.
    QSignalSpy changed(&picker, &SyncRoutePicker::routeChanged);
    // The answer is queued before the sheet opens. It is an index into the options, so 1 picks the
    // second target, Rubika.
    rig.dialogs.answer(1);
    // The argument is false for the target sheet and true for the source sheet.
    await(picker.pickRoute(false));
    QCOMPARE(rig.dialogs.requests.last().title, QStringLiteral("انتخاب مقصد"));
    QCOMPARE(rig.dialogs.requests.last().options, (QStringList{QStringLiteral("بله"), QStringLiteral("روبیکا")}));
    QCOMPARE(picker.targetChoice()->caption(), QStringLiteral("مقصد: روبیکا"));
    QCOMPARE(picker.sourceChoice()->caption(), QStringLiteral("مبدأ: تلگرام"));
    QCOMPARE(SyncClient::of(rig.fixture.client->channelSync())->route().value_or(QString()), QStringLiteral("telegram-rubika"));
    QCOMPARE(changed.size(), 1);
    // Dismissing the sheet changes nothing.
    rig.dialogs.answer(QVariant());
    await(picker.pickRoute(true));
    QCOMPARE(changed.size(), 1);
}

// The client holds a key that matches neither route before the picker loads. The captions fall
// back to the default route, but the stored key must stay: loading a list may not overwrite a
// choice already made.
void SyncScreenTest::pickerKeepsAStaleKey()
{
    TabRig rig;
    SyncClient::of(rig.fixture.client->channelSync())->setRoute(QStringLiteral("telegram-eitaa"));
    SyncRoutePicker picker(SyncClient::of(rig.fixture.client->channelSync()), false);
    KORVATH_TRY_COMPARE(picker.routes().size(), 2);
    QCOMPARE(picker.sourceChoice()->caption(), QStringLiteral("مبدأ: تلگرام"));
    QCOMPARE(picker.targetChoice()->caption(), QStringLiteral("مقصد: بله"));
    QCOMPARE(SyncClient::of(rig.fixture.client->channelSync())->route().value_or(QString()), QStringLiteral("telegram-eitaa"));
}

// With no default and no earlier choice, the picker must not choose one itself. The client's route
// stays unset.
void SyncScreenTest::pickerWithoutDefault()
{
    TabRig rig;
    rig.standIn.sync->setRoutes(twoRoutes(false));
    SyncRoutePicker picker(SyncClient::of(rig.fixture.client->channelSync()), false);
    KORVATH_TRY_COMPARE(picker.routes().size(), 2);
    QVERIFY(!SyncClient::of(rig.fixture.client->channelSync())->route());
    // Awaited so that the request has reached the server before it is inspected. The route
    // parameter must be absent altogether, not sent empty.
    await(SyncClient::of(rig.fixture.client->channelSync())->queue());
    QVERIFY(!rig.fixture.server.requestsTo(SyncStandIn::path(QStringLiteral("queue"))).first().query.hasQueryItem(QStringLiteral("route")));
}

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// below it for the build to link.
KORVATH_TEST_MAIN(SyncScreenTest)
#include "sync_screen_test.moc"

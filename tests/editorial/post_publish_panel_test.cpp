// The panel that sends a post to messengers, against the stand-in's channel sync: the targets
// it lists, the order of the keys it sends, how it judges the server's status, and what
// hiding the app or signing out does while it sends.
#include "editorial/post_publish_panel.h"

#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"
#include "core/kit/data_section.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/state/app_lifecycle.h"

#include "await_task.h"
#include "channel_sync/sync_stand_in.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::devserver::DevSyncPlan;
using korvath::devserver::DevSyncStep;
using korvath::test::PortalFixture;
using korvath::test::SyncStandIn;

// Lets a whole plan sit in a column of judgesTheStatus's table, since QTest stores cells by
// metatype. The macro specialises a Qt template, so it has to stay outside the namespaces.
Q_DECLARE_METATYPE(DevSyncPlan)

namespace {

// Sending depends on 1050: needsThePermission signs in with the other two alone, and send() then
// starts nothing.
const QSet<qint64> senderPermissions{1078, 1024, 1050};

// Key and platform are QJsonValue rather than QString so that a row can carry a wrong type, such
// as the numeric key 5 in listsTargets.
QJsonObject target(const QJsonValue &key, const QJsonValue &platform, const QJsonValue &name = QJsonValue::Undefined)
{
    QJsonObject row{{u"key"_s, key}, {u"platform"_s, platform}};
    // An undefined name leaves displayName out, while QJsonValue::Null writes it as an explicit
    // null. listsTargets uses both, and both must fall back to the platform text.
    if (!name.isUndefined())
        row.insert(u"displayName"_s, name);
    return row;
}

// The order counts: tests that click by index take row 0 as bot-a and row 1 as bot-b.
const QJsonArray twoTargets{target(u"bot-a"_s, u"telegram"_s, u"کانال تلگرام"_s), target(u"bot-b"_s, u"bale"_s, u"کانال بله"_s)};

// Matches the whole text, not a part of it. isVisibleTo() asks whether the block would show if the
// widget did, so a block inside a hidden child doesn't count, whatever the state of the window
// itself.
bool showsPublishText(QWidget *widget, const QString &text)
{
    for (TextBlock *block : widget->findChildren<TextBlock *>()) {
        if (block->text() == text && block->isVisibleTo(widget))
            return true;
    }
    return false;
}

} // namespace

class PostPublishPanelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<SyncStandIn> m_sync;
    std::unique_ptr<QWidget> m_window;

    devserver::DevServer &server() { return m_fixture->server; }

    // A shown panel over a post whose targets are the given reply, once they are listed.
    PostPublishPanel *openPanel(const QJsonValue &targets = twoTargets, const QJsonObject &post = {})
    {
        // Registered before the panel exists, so the reply is in place however early the panel
        // asks for its targets.
        server().replyOnce("GET", PortalFixture::api(u"Post/GetBotPublishTargets"_s), DevReply::json(targets));
        // An empty post means the default one; its id 1001 is the postId that
        // sendsInSelectionOrder expects in the started operation.
        const QJsonObject item = post.isEmpty() ? QJsonObject{{u"id"_s, 1001}, {u"title"_s, u"برد تاروان در دربی"_s}} : post;
        // The window is the parent and so the owner: the returned pointer is valid until cleanup()
        // resets the window.
        auto *panel = new PostPublishPanel(false, m_fixture->client.get(), item, m_window.get());
        m_window->layout()->addWidget(panel);
        // Any phase other than Waiting ends the wait, a failed load included, so a test that cares
        // about the phase compares it itself. qFatal is used because QVERIFY returns without a
        // value and can't stand in a function that returns a pointer.
        if (!test::waitUntil([panel] { return panel->targets()->phase() != DataSection::Phase::Waiting; }))
            qFatal("the targets did not load");
        // Handles events still queued after the load, such as layout requests, so that the rows
        // have their places before a test clicks them.
        QCoreApplication::processEvents();
        return panel;
    }

    // Looks only inside the section's current content and gives an empty list when there is none,
    // so callers can loop over the result without a check.
    static QList<SelectionOption *> options(PostPublishPanel *panel)
    {
        return panel->targets()->current() ? panel->targets()->current()->findChildren<SelectionOption *>()
                                           : QList<SelectionOption *>{};
    }

private Q_SLOTS:
    // QTest runs this before each test function and again for each row of a data table, so no row
    // sees the operations or replies of the one before.
    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_sync = std::make_unique<SyncStandIn>(*m_fixture);
        m_window = std::make_unique<QWidget>();
        // openPanel() adds the panel through layout(), so the window must have one by then.
        new QVBoxLayout(m_window.get());
        m_window->resize(480, 800);
        m_window->show();
        // The lifecycle is one instance shared by the whole process, so each test sets its own
        // starting state.
        AppLifecycle::instance().setState(LifecycleState::Resumed);
    }

    void cleanup()
    {
        m_window.reset();
        // Objects released with deleteLater() would otherwise wait for an event loop and could be
        // destroyed after the client and server are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sync.reset();
        m_fixture.reset();
        // hidingTheAppStopsTheSync leaves the state at Hidden, and cleanup() also runs when a test
        // stops at a failed check.
        AppLifecycle::instance().setState(LifecycleState::Resumed);
    }

    void messengers_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("messenger");

        // The platform is free text: case is ignored, Persian names count, and a name is found
        // inside a longer text, as in "TELEGRAM Bot".
        QTest::newRow("telegram in capitals") << u"TELEGRAM Bot"_s << u"telegram"_s;
        QTest::newRow("telegram in persian") << u"ربات تلگرام"_s << u"telegram"_s;
        QTest::newRow("bale in persian") << u"بله"_s << u"bale"_s;
        QTest::newRow("bale") << u"Bale"_s << u"bale"_s;
        QTest::newRow("rubika in persian") << u"روبیکا"_s << u"rubika"_s;
        // Both names occur here and bale comes first in the text, so the result shows that
        // telegram is tried first, not that the earliest match wins.
        QTest::newRow("telegram before bale") << u"bale-telegram"_s << u"telegram"_s;
        QTest::newRow("another messenger") << u"Eitaa"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void messengers()
    {
        QFETCH(QString, platform);
        QFETCH(QString, messenger);
        // An empty expected string stands for "no messenger", as for "Eitaa" and for empty input.
        QCOMPARE(publishMessenger(platform).value_or(QString()), messenger);
    }

    void listsTargets_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("tiles");

        // Six entries, of which three may be listed. The numeric key, the row without a key and
        // the bare string are dropped without failing the rest.
        const QJsonArray rows{target(u"a"_s, u"TELEGRAM Bot"_s, u"کانال اصلی"_s),
                              target(5, u"telegram"_s, u"کلید عددی"_s),
                              QJsonObject{{u"platform"_s, u"bale"_s}},
                              target(u"b"_s, u"بله"_s),
                              target(u"c"_s, u"Eitaa"_s, QJsonValue::Null),
                              u"not a row"_s};
        // Only the first surviving row has a name. The second has no displayName and the third a
        // null one, so they show their platform text.
        const QStringList labels{u"کانال اصلی"_s, u"بله"_s, u"Eitaa"_s};
        const QStringList tiles{u"messenger-telegram"_s, u"messenger-bale"_s, u"messenger-generic"_s};
        QTest::newRow("array") << QJsonValue(rows) << labels << tiles;
        QTest::newRow("under items") << QJsonValue(QJsonObject{{u"items"_s, rows}}) << labels << tiles;
        QTest::newRow("none") << QJsonValue(QJsonArray{}) << QStringList{} << QStringList{};
        // A reply that is neither an array nor an object with items counts as an empty list: the
        // phase is still Loaded and the "no active target" text appears.
        QTest::newRow("wrong shape") << QJsonValue(u"targets"_s) << QStringList{} << QStringList{};
    }

    void listsTargets()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, tiles);
        m_fixture->signIn(senderPermissions);
        PostPublishPanel *panel = openPanel(reply);
        QCOMPARE(panel->targets()->phase(), DataSection::Phase::Loaded);
        QStringList shownLabels;
        QStringList shownTiles;
        for (SelectionOption *option : options(panel)) {
            shownLabels.append(option->title());
            const QList<QWidget *> tile = option->findChildren<QWidget *>(QRegularExpression(u"^messenger-"_s));
            // Anything but exactly one messenger tile in a row becomes an empty string, which
            // matches no expected name and so fails the comparison below.
            shownTiles.append(tile.size() == 1 ? tile.first()->objectName() : QString());
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownTiles, tiles);
        QCOMPARE(showsPublishText(panel, u"مقصد فعالی برای ارسال وجود ندارد."_s), labels.isEmpty());
        // Nothing is selected yet, so the button stays off even when targets are listed.
        QVERIFY(!panel->sendButton()->isEnabled());
    }

    void sendsInSelectionOrder()
    {
        m_fixture->signIn(senderPermissions);
        PostPublishPanel *panel = openPanel();
        QList<SelectionOption *> rows = options(panel);
        QCOMPARE(rows.size(), 2);
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        // The third click takes bot-a out again, leaving bot-b alone. The fourth puts it back at
        // the end, giving bot-b, bot-a: the reverse of the listed order, so a panel that sent keys
        // in list order would fail here.
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QCOMPARE(panel->selectedKeys(), QStringList{u"bot-b"_s});
        QVERIFY(!rows.at(0)->isSelected());
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QCOMPARE(panel->selectedKeys(), (QStringList{u"bot-b"_s, u"bot-a"_s}));
        QVERIFY(panel->sendButton()->isEnabled());

        test::await(panel->send());
        QVERIFY(panel->delivered());
        QVERIFY(!panel->failed());
        QCOMPARE(panel->message().value_or(QString()), u"ارسال به مقصدهای انتخاب‌شده تأیید شد."_s);
        // Through the relay: the Bot API stand-in got the message.
        QCOMPARE(m_sync->bot.requests().size(), 1);
        const QJsonObject started = m_sync->sync->startedOperations().value(0);
        QCOMPARE(started.value(u"kind"_s), QJsonValue(u"post-publish"_s));
        QCOMPARE(started.value(u"postId"_s).toInteger(), 1001);
        // The server must get the keys in the order of selection, not sorted or in the order of
        // the list.
        QCOMPARE(started.value(u"botKeys"_s).toArray(), (QJsonArray{u"bot-b"_s, u"bot-a"_s}));
        // Delivered: nothing changes or goes again.
        QVERIFY(!panel->sendButton()->isEnabled());
        QVERIFY(!options(panel).at(1)->isEnabled());
        // Called directly because a disabled row ignores clicks; the panel itself must refuse the
        // change. The same goes for send() below, which doesn't pass through the disabled button.
        panel->setSelected(u"bot-a"_s, false);
        QCOMPARE(panel->selectedKeys(), (QStringList{u"bot-b"_s, u"bot-a"_s}));
        test::await(panel->send());
        QCOMPARE(m_sync->sync->startedOperations().size(), 1);
    }

    void judgesTheStatus_data()
    {
        QTest::addColumn<DevSyncPlan>("plan");
        // What "latest" the panel's own status check reads after the operation confirmed
        // itself (undefined: the server's own; null: none; "id" "this": the operation's id).
        QTest::addColumn<QJsonValue>("second");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("text");

        const QString advice = PostPublishPanel::uncheckedAdvice();
        const QString unconfirmed = message(u"POST_DELIVERY_UNCONFIRMED"_s);
        const QString done = u"ارسال به مقصدهای انتخاب‌شده تأیید شد."_s;
        auto latest = [](const QString &id, const QString &kind, const QString &state, const QString &code = {}) {
            QJsonObject record{{u"id"_s, id}, {u"kind"_s, kind}, {u"state"_s, state}};
            if (!code.isEmpty())
                record.insert(u"errorCode"_s, code);
            // Returned as QJsonValue, not QJsonObject, because a cell's type must match its
            // column's type.
            return QJsonValue(record);
        };
        const DevSyncPlan plain;
        QTest::newRow("succeeded") << plain << QJsonValue(QJsonValue::Undefined) << true << done;
        DevSyncPlan running;
        running.state = u"Running"_s;
        // Here the operation never confirms itself, so the text is its code's message followed by
        // the advice. The rows below with the unconfirmed text expect that message alone.
        QTest::newRow("operation still running") << running << QJsonValue(QJsonValue::Undefined) << false
                                                 << message(u"OPERATION_UNCONFIRMED"_s) + advice;
        DevSyncPlan unreachable;
        unreachable.state = u"Failed"_s;
        unreachable.errorCode = u"TELEGRAM_UNREACHABLE"_s;
        QTest::newRow("operation failed with a code") << unreachable << QJsonValue(QJsonValue::Undefined) << false
                                                      << message(u"TELEGRAM_UNREACHABLE"_s) + advice;
        QTest::newRow("then running") << plain << latest(u"this"_s, u"post-publish"_s, u"Running"_s) << false << unconfirmed;
        // The id is right but the kind isn't, so a matching id alone doesn't confirm a delivery.
        QTest::newRow("then another kind") << plain << latest(u"this"_s, u"selected-messages"_s, u"Succeeded"_s) << false
                                           << unconfirmed;
        QTest::newRow("then failed with a code")
            << plain << latest(u"this"_s, u"post-publish"_s, u"Failed"_s, u"TELEGRAM_UNREACHABLE"_s) << false
            << message(u"TELEGRAM_UNREACHABLE"_s) + advice;
        QTest::newRow("then no latest") << plain << QJsonValue(QJsonValue::Null) << false << unconfirmed;
        // The hourly run or another device started since: the confirmation stands.
        QTest::newRow("another operation since") << plain << latest(u"hourly-7"_s, u"selected-messages"_s, u"Running"_s)
                                                 << true << done;
    }

    void judgesTheStatus()
    {
        QFETCH(DevSyncPlan, plan);
        QFETCH(QJsonValue, second);
        QFETCH(bool, delivered);
        QFETCH(QString, text);
        m_fixture->signIn(senderPermissions);
        m_sync->sync->setPlan(plan);
        if (!second.isUndefined()) {
            // The operation's own check reads the server's record; the panel's, the next one.
            auto calls = std::make_shared<std::atomic<int>>(0);
            devserver::DevSync *sync = m_sync->sync.get();
            server().route("GET", SyncStandIn::path(u"status"_s), [sync, calls, second](const devserver::RecordedRequest &) {
                const QJsonObject recorded = sync->latest();
                QJsonObject status{{u"serverTime"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
                // fetch_add returns the count before adding: 0 for the first request, which gets
                // the real record, and 1 or more afterwards, which get the row's value. With a
                // null second neither branch runs, so later replies have no "latest" at all.
                if (calls->fetch_add(1) == 0) {
                    status.insert(u"latest"_s, recorded);
                } else if (second.isObject()) {
                    QJsonObject next = second.toObject();
                    // The operation's id exists only once it has started, so the table writes
                    // "this" and the real id is filled in here.
                    if (next.value(u"id"_s) == QJsonValue(u"this"_s))
                        next.insert(u"id"_s, recorded.value(u"id"_s));
                    status.insert(u"latest"_s, next);
                }
                return DevReply::raw(200, QJsonDocument(status).toJson(QJsonDocument::Compact), "application/json");
            });
        }
        PostPublishPanel *panel = openPanel();
        panel->setSelected(u"bot-a"_s, true);
        test::await(panel->send());
        QCOMPARE(panel->delivered(), delivered);
        // A finished send is one or the other: an outcome that can't be confirmed counts as
        // failed.
        QCOMPARE(panel->failed(), !delivered);
        QCOMPARE(panel->message().value_or(QString()), text);
        QVERIFY(!panel->sending());
        QVERIFY(!panel->sendButton()->isEnabled());
        QCOMPARE(showsPublishText(panel, u"ارسال تأیید نشد"_s), !delivered);
        // Blocked after a failure too: no second attempt from this panel.
        test::await(panel->send());
        QCOMPARE(m_sync->sync->startedOperations().size(), 1);
    }

    void refusedStart()
    {
        m_fixture->signIn(senderPermissions);
        // The start request itself is refused, so this failure comes before any operation runs,
        // unlike the failures in judgesTheStatus.
        m_sync->sync->replyToNext(u"post-publish"_s, DevReply::raw(503, R"({"code":"TELEGRAM_UNREACHABLE"})", "application/json"));
        PostPublishPanel *panel = openPanel();
        panel->setSelected(u"bot-a"_s, true);
        test::await(panel->send());
        QVERIFY(panel->failed());
        // Only the ending is compared: the advice must follow even when the start was refused.
        QVERIFY(panel->message().value_or(QString()).endsWith(PostPublishPanel::uncheckedAdvice()));
    }

    void needsThePermission()
    {
        // The same set as senderPermissions without 1050.
        m_fixture->signIn({1078, 1024});
        PostPublishPanel *panel = openPanel();
        panel->setSelected(u"bot-a"_s, true);
        test::await(panel->send());
        // A send without the permission isn't a failed send: the panel stays as it was, and the
        // server sees no operation.
        QVERIFY(!panel->sending() && !panel->failed() && !panel->delivered());
        QVERIFY(m_sync->sync->startedOperations().isEmpty());
    }

    void hidingTheAppStopsTheSync()
    {
        m_fixture->signIn(senderPermissions);
        DevSyncPlan held;
        // Keeps the sync's socket open, so the send is still under way when the app is hidden.
        held.steps = {DevSyncStep::holdOpen()};
        m_sync->sync->setPlan(held);
        PostPublishPanel *panel = openPanel();
        panel->setSelected(u"bot-a"_s, true);
        // Started without waiting, since an awaited send couldn't finish while the plan is held.
        auto sending = test::start(panel->send());
        // Waits until the sync is really connected; hiding the app earlier would test a send that
        // had not reached the server.
        KORVATH_TRY_COMPARE(m_sync->sync->openSockets(), 1);
        QVERIFY(panel->sending());
        AppLifecycle::instance().setState(LifecycleState::Hidden);
        // Nothing tells the held plan to go on, so it is the change to Hidden that has to end this
        // send.
        sending.result();
        KORVATH_TRY_COMPARE(m_sync->sync->openSockets(), 0);
        // Cut off before the server recorded a success: a failure, not a delivery.
        QVERIFY(panel->failed());
        QVERIFY(!panel->delivered());
        QVERIFY(!panel->sending());
    }

    void signingOutWhileSending()
    {
        m_fixture->signIn(senderPermissions);
        DevSyncPlan held;
        held.steps = {DevSyncStep::holdOpen()};
        m_sync->sync->setPlan(held);
        PostPublishPanel *panel = openPanel();
        QVERIFY(panel->owns());
        // Checked before signing out too, so that finding the text afterwards shows a change.
        QVERIFY(!showsPublishText(panel, u"حساب تغییر کرده است"_s));
        panel->setSelected(u"bot-a"_s, true);
        auto sending = test::start(panel->send());
        KORVATH_TRY_COMPARE(m_sync->sync->openSockets(), 1);
        test::await(m_fixture->client->logout());
        // Lets the server finish the relay after the logout, so the panel is tested against a
        // delivery that completes for an account no longer signed in.
        m_sync->sync->continueWith({DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()});
        // The send may end normally or by an exception; what counts is the state of the panel
        // checked below.
        try {
            sending.result();
        } catch (...) {
        }
        // The outcome is dropped: no message, the account-changed view, nothing enabled.
        QVERIFY(!panel->owns());
        QVERIFY(!panel->delivered() && !panel->failed() && !panel->sending());
        QVERIFY(!panel->message());
        QVERIFY(showsPublishText(panel, u"حساب تغییر کرده است"_s));
        QVERIFY(!panel->sendButton()->isEnabled());
        for (SelectionOption *option : options(panel))
            QVERIFY(!option->isEnabled());
        // Another account is not the one that opened the panel either.
        m_fixture->signIn(senderPermissions);
        QVERIFY(!panel->owns());
        panel->setSelected(u"bot-b"_s, true);
        // The selection is frozen rather than cleared: bot-a stays from before the logout and
        // bot-b isn't added.
        QCOMPARE(panel->selectedKeys(), QStringList{u"bot-a"_s});
    }

    void wrongPost()
    {
        // A title of any length or with direction controls stays plain, elided text.
        m_fixture->signIn(senderPermissions);
        // 100,000 letters, then a right-to-left override and markup. The comparison below expects
        // the text unchanged, so neither is stripped or interpreted.
        const QString title = QString(100000, u'ب') + u"\u202E<b>x</b>"_s;
        PostPublishPanel *panel = openPanel(twoTargets, QJsonObject{{u"id"_s, 1001}, {u"title"_s, title}});
        auto *shown = panel->findChild<TextBlock *>(u"publish-title"_s);
        QVERIFY(shown);
        QCOMPARE(shown->text(), title);
        QCOMPARE(shown->maxLines(), 3);
        // Retried because elision is known only once the text has been laid out at its real width.
        KORVATH_TRY_VERIFY(shown->isElided());
        // Bounds the height at the width the 480-pixel window gives, so a huge title can't push
        // the targets and the button out of view.
        QVERIFY(shown->heightForWidth(shown->width()) < 200);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included after it, as
// the last line does.
KORVATH_TEST_MAIN(PostPublishPanelTest)
#include "post_publish_panel_test.moc"

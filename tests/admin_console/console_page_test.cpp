// The secured page framework against the stand-in: owner binding, the guarded write, the load
// pattern, the answer where the user acted; and the layout rules of the fact row and the action
// group.
#include "admin_console/action_answer.h"
#include "admin_console/action_button_group.h"
#include "admin_console/answer_places.h"
#include "admin_console/admin_fact.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/console_page.h"
#include "admin_console/editor_footer.h"
#include "admin_console/record_card_header.h"
#include "core/kit/error_feedback.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/text_scale.h"
#include "core/kit/theme.h"
#include "core/text/ordered_json.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

// What the probe pages read and write, answered as each test says; a write goes as POST, or
// as PUT to the same address.
constexpr Endpoint probeRead = Endpoint::get(u"Probe/Read").signedIn();
constexpr Endpoint probeWrite = Endpoint::post(u"Probe/Write").signedIn();
constexpr Endpoint probeReplace = Endpoint::put(u"Probe/Write").signedIn();
constexpr Endpoint probeFile = Endpoint::get(u"Probe/File").signedIn();
// The paths are taken from the endpoints themselves, so the replies scripted on the server and the
// requests of the probe pages cannot drift apart.
const QString readPath = PortalFixture::api(probeRead.actionText());
const QString writePath = PortalFixture::api(probeWrite.actionText());
const QString filePath = PortalFixture::api(probeFile.actionText());

// A secured page with one load and a body that counts its refreshes.
class ProbePage : public ConsolePage
{
public:
    // start() comes last because the load it begins uses the members set up before it. It runs
    // while the object is still a ProbePage, so an override in a derived probe cannot be reached
    // from inside it. FactsPage still gets its own createBody() because the body is made later,
    // once the first load is over.
    ProbePage(PortalClient *client, qint64 permission) : ConsolePage(client, u"صفحهٔ آزمایشی"_s), m_permission(permission)
    {
        field = forBody(new QLineEdit);
        setRetry([this] { load(); });
        start();
    }

    qint64 permission() const override { return m_permission; }

    void load() override
    {
        runLoad(
            [client = QPointer<PortalClient>(api()), finished = readsFinished]() -> QCoro::Task<QJsonValue> {
                // The coroutine holds the client weakly and the counter by shared ownership and
                // does not capture the page, because a read may still be waiting when the page
                // goes.
                const QJsonValue data = co_await client->read(probeRead);
                // Reached only when the read returns with data. A read that throws or is dropped
                // while waiting leaves the count alone, and overtakenLoad() and closedDuringLoad()
                // build on that.
                ++*finished;
                co_return data;
            },
                [this](const QJsonValue &data) { loaded = data; }, u"خواندن نشد."_s, true);
    }

    // Written only by a load that succeeded, so after a failure or an overtaken read it still
    // holds the data from before.
    QJsonValue loaded;
    // Made before the body, which places it under its label.
    QPointer<QLineEdit> field;
    // Reads that came back, whatever became of them; it outlives the page.
    std::shared_ptr<int> readsFinished = std::make_shared<int>(0);

protected:
    QWidget *createBody() override
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->addWidget(new QLabel(u"بدنه"_s));
        // Placing the field in the layout makes it a child of the body. Until then the page has to
        // look after it, which is what forBody() is for.
        column->addWidget(field);
        return body;
    }

private:
    qint64 m_permission;
};

// The probe with a download of the user's, which fails in the words the page's load fails in,
// as a page whose load and file both tell the general failure does.
class DownloadPage : public ProbePage
{
public:
    using ProbePage::ProbePage;

    QCoro::Task<> download()
    {
        // The page can be closed while the file is on its way. After the wait, self tells whether
        // it is still there, and nothing of the page may be touched before that check.
        QPointer<DownloadPage> self(this);
        QPointer<PortalClient> client(api());
        beginAction();
        // The outcome is kept in a flag so that success and failure share one path after the try
        // block, and the check of self comes before either is shown.
        bool failed = false;
        try {
            const QJsonValue file = co_await client->read(probeFile);
            // An answer without data counts as a failure too, just like an exception.
            failed = file.isNull();
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            // The error is set first and the offer follows, as the offer belongs to the error that
            // is showing. A later error takes the offer away even if its words are the same.
            setError(u"خواندن نشد."_s);
            offerReadAgain([this] { download(); });
        }
        // Done on both outcomes, to undo beginAction(); left out on one of them, the page would
        // stay busy and keep blocking input.
        setBusy(false);
        rebuild();
    }
};

// The probe with a body of many label and value rows, as the record pages have; it leaves the
// field out.
class FactsPage : public ProbePage
{
public:
    using ProbePage::ProbePage;

protected:
    QWidget *createBody() override
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        // Without margins the body ends where its last fact ends, which the height check in
        // aListOfFactsEndsWithItsContent() measures against.
        column->setContentsMargins(0, 0, 0, 0);
        // Thirty rows make the list taller than the 740 high navigator, so that there is something
        // to scroll.
        for (int i = 0; i < 30; ++i)
            column->addWidget(new AdminFact(u"وضعیت"_s, u"پیش‌نویس"_s));
        return body;
    }
};

// The probe as a long editing page: its footer writes, and the write's success reads the page
// again before it says so, as the rules page does.
class FooterPage : public ProbePage
{
public:
    using ProbePage::ProbePage;

    static QString savedText() { return u"ذخیره شد."_s; }

protected:
    QWidget *createBody() override
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 30; ++i)
            column->addWidget(new AdminFact(u"وضعیت"_s, u"پیش‌نویس"_s));
        EditorFooter *footer = makeFooter(u"ذخیره"_s, u"round/save"_s, EditorFooter::cancelText());
        // The task returned by save() is dropped on purpose: a QCoro task starts at once and runs
        // on without its handle, so save() must guard itself against the page going away.
        connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
        // The footer is the last row of a long body, so it can be pressed only after scrolling to
        // the end.
        column->addWidget(footer);
        return body;
    }

private:
    QCoro::Task<> save()
    {
        QPointer<FooterPage> self(this);
        QPointer<PortalClient> client(api());
        // Each step is named before it is awaited: g++ 12 destroys temporaries made in an
        // awaiting expression twice.
        Success reloadAndSay = [self, client](QJsonValue) -> QCoro::Task<> {
            // The page may have been closed while the write was under way, so it is checked before
            // the reload is started on it.
            if (!self)
                co_return;
            std::function<QCoro::Task<QJsonValue>()> read = [client]() -> QCoro::Task<QJsonValue> {
                co_return co_await client->read(probeRead);
            };
            QCoro::Task<> reading = self->runLoad(std::move(read), [](const QJsonValue &) {}, u"خواندن نشد."_s, true);
            co_await reading;
            // Checked a second time, because the reload is another wait during which the page can
            // go. The notice comes after the reload, so the user reads it beside fresh data.
            if (self)
                self->setNotice(savedText());
        };
        // The success step is handed to mutate(), which runs it as part of the write. The page
        // therefore stays busy until the reload has ended, not just until the server has answered.
        QCoro::Task<bool> writing = mutate(1052, probeWrite, {}, std::move(reloadAndSay));
        co_await writing;
    }
};

} // namespace

// The chip test keeps a std::optional<bool> in its data table, and QTest moves such values through
// the meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<bool>)

class ConsolePageTest : public QObject
{
    Q_OBJECT

private:
    // The order matters: members are destroyed from last to first, so the pages in the navigator
    // go before the dialogs and the client they use. cleanup() keeps the same order.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<PageNavigator> m_navigator;

    // The navigator takes the page over, so the pointer is good only until the page is popped or
    // cleanup() runs. Without an account signed in, the page opens refused.
    ProbePage *open(qint64 permission = 1052)
    {
        auto *page = new ProbePage(m_fixture->client.get(), permission);
        m_navigator->push(page, u"/probe"_s);
        return page;
    }

    // Restores a stored session built from the given tokens. That lets a test come back as exactly
    // the same account, where signIn() would issue new tokens.
    void signInAs(const QJsonObject &tokens)
    {
        m_fixture->storedSession = PortalFixture::accountRecord(tokens);
        test::await(m_fixture->client->restore());
    }

    // Counts by address and not by method, so POST and PUT writes add up in one number.
    int writes() const { return m_fixture->server.requestCount(writePath); }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_navigator = std::make_unique<PageNavigator>();
        m_navigator->setRoot(new QWidget);
        m_navigator->resize(460, 740);
        m_navigator->show();
        // The defaults for each test: reads answer {"n":1} and POST writes succeed. PUT has no
        // default, so a test that uses it must script the reply itself.
        m_fixture->server.reply("GET", readPath, DevReply::json(QJsonObject{{u"n"_s, 1}}));
        m_fixture->server.reply("POST", writePath, DevReply::json(true));
    }

    void cleanup()
    {
        m_navigator.reset();
        // Widgets released with deleteLater() would otherwise still be waiting when the client
        // goes. Running the deletions now lets the pages end while the fixture is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.reset();
        m_fixture.reset();
        // The scale is process-wide, so a value left by one test would change the measured sizes
        // in the next.
        setTextScaleFactor(1.0);
    }

    void ownerBinding()
    {
        // Opened signed out: never allowed, not even after a sign-in.
        ProbePage *early = open();
        QVERIFY(early->showsDenied());
        QCOMPARE(early->deniedText()->text(), u"دسترسی به این بخش فعال نیست."_s);
        // A refused page has no load to wait for, so its gate must open at once; otherwise the
        // refusal would stay hidden behind the skeleton.
        QVERIFY(early->loadingGate()->isReleased());
        // Keeps the tokens so that signInAs() can bring this very account back further down.
        const QJsonObject first = m_fixture->signIn({1078, 1052});
        // The new account has all the numbers the page asks for. It is still refused, since the
        // page was bound when it was made and nobody was signed in then.
        QVERIFY(!early->allowed());
        QVERIFY(early->showsDenied());

        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->showsDenied());
        QCOMPARE(page->loaded, QJsonValue(QJsonObject{{u"n"_s, 1}}));
        QVERIFY(page->body()->isVisible());

        // Another account: closed; the first again: open.
        signInAs(m_fixture->issueTokens({1000}));
        // The other account holds 1000 and would be let in by its rights. The page closes because
        // the account is a different one from the one that opened it.
        QVERIFY(page->showsDenied());
        // A closed page must not write on behalf of the other account; the count of zero at the
        // end confirms that nothing was sent.
        QVERIFY(!test::await(page->mutate(1052, probeWrite, {})));
        signInAs(first);
        // The page opens again for its first account without being made anew, so the binding is
        // remembered while others are signed in.
        QVERIFY(!page->showsDenied());
        QVERIFY(!early->allowed());
        QCOMPARE(writes(), 0);
    }

    void aListOfFactsEndsWithItsContent()
    {
        // Facts wrap when narrow, but the list is as tall as its facts at its own width, not a
        // screen of empty space below them.
        m_fixture->signIn({1078, 1052});
        auto *page = new FactsPage(m_fixture->client.get(), 1052);
        m_navigator->push(page, u"/probe"_s);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QScrollArea *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll && scroll->widget());
        KORVATH_TRY_VERIFY(page->body()->isVisible());
        // Lets pending layout work finish, as the heights below mean something only once each fact
        // has its final width.
        QCoreApplication::processEvents();
        QWidget *list = scroll->widget();
        const QList<AdminFact *> facts = page->body()->findChildren<AdminFact *>();
        QCOMPARE(facts.size(), 30);
        int contentEnd = 0;
        for (AdminFact *fact : facts) {
            // Each fact must be exactly as tall as its text needs at this width; extra height
            // would add up over thirty rows to the empty space this test is about.
            QCOMPARE(fact->height(), fact->heightForWidth(fact->width()));
            // Mapped into the list's own coordinates, so the lowest edge can be compared with the
            // list's height whatever the scroll position is.
            contentEnd = qMax(contentEnd, fact->mapTo(list, QPoint(0, fact->height())).y());
        }
        // A list shorter than the viewport could be stretched to fill it, and the next check would
        // then measure the window and not the content.
        QVERIFY(list->height() > scroll->viewport()->height());
        // The list may exceed its last fact by the page's bottom padding and one pixel for
        // rounding, no more.
        QVERIFY2(list->height() <= contentEnd + PortalPageChrome::bottomPadding(page) + 1,
                 qPrintable(u"%1 > %2"_s.arg(list->height()).arg(contentEnd)));
    }

    void mutateOutcomes_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("uncertain");
        const QString failed = ConsolePage::failedMessage();
        QTest::newRow("done") << DevReply::json(true) << true << false;
        QTest::newRow("data false") << DevReply::json(false) << false << false;
        QTest::newRow("refused") << DevReply::failure(u"اجازه نیست"_s) << false << false;
        // A 403 is a clear no: the server refused and nothing was changed. After a 500 or 503 the
        // write may have been applied, so those two leave the page uncertain.
        QTest::newRow("forbidden") << DevReply::empty(403) << false << false;
        QTest::newRow("server error") << DevReply::empty(500) << false << true;
        QTest::newRow("unavailable") << DevReply::empty(503) << false << true;
    }

    void mutateOutcomes()
    {
        QFETCH(DevReply, reply);
        QFETCH(bool, done);
        QFETCH(bool, uncertain);
        // The page itself asks for 1052 while the writes go out under 1053, which shows that a
        // write is checked against its own number.
        m_fixture->signIn({1078, 1052, 1053});
        m_fixture->server.reply("POST", writePath, reply);
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        bool succeeded = false;
        // then() turns an ordinary function into the coroutine step that mutate() expects. It must
        // run for a successful write only.
        const bool result = test::await(page->mutate(1053, probeWrite, {{u"id"_s, 5}}, ConsolePage::then([&](const QJsonValue &) {
            succeeded = true;
        })));
        QCOMPARE(result, done);
        QCOMPARE(succeeded, done);
        QCOMPARE(page->isUncertain(), uncertain);
        QVERIFY(!page->isBusy());
        QCOMPARE(writes(), 1);
        QCOMPARE(m_fixture->server.requestsTo(writePath).first().jsonBody(), QJsonObject({{u"id"_s, 5}}));
        if (done) {
            QVERIFY(!page->error());
            QVERIFY(!page->errorFeedback());
            return;
        }
        // The page shows its own sentence and not the server's: the refused row answers with
        // "اجازه نیست", yet the general failure text is expected.
        const QString text = uncertain ? ConsolePage::uncertainMessage() : ConsolePage::failedMessage();
        QCOMPARE(page->error().value_or(QString()), text);
        QCOMPARE(page->errorFeedback()->message(), text);
        QCOMPARE(page->errorFeedback()->title(), u"عملیات انجام نشد"_s);
        QVERIFY(page->retryButton()->isVisible());
        // Only a failed write whose outcome is unknown stops the next one; a reload frees it.
        const bool again = test::await(page->mutate(1053, probeWrite, {}));
        // After a clear failure the second write is sent, which makes two. After an uncertain one
        // it is held back, because it could repeat a change that was already applied.
        QCOMPARE(writes(), uncertain ? 1 : 2);
        // False for two different reasons: the uncertain page does not send it, and in the other
        // rows the server still gives the same failing reply.
        QCOMPARE(again, false);
        if (uncertain) {
            // The retry button reloads the page. Once the load has succeeded, the state is known
            // again and the next write goes through.
            page->retryButton()->click();
            KORVATH_TRY_VERIFY(!page->isLoading());
            QVERIFY(!page->isUncertain());
            m_fixture->server.reply("POST", writePath, DevReply::json(true));
            QVERIFY(test::await(page->mutate(1053, probeWrite, {})));
        }
    }

    // The ordered body: the same guards and texts, the members in the order given, with
    // either method.
    void orderedMutate_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("done") << QByteArray("POST") << DevReply::json(true) << true << false;
        QTest::newRow("data false") << QByteArray("POST") << DevReply::json(false) << false << false;
        QTest::newRow("server error") << QByteArray("POST") << DevReply::empty(500) << false << true;
        QTest::newRow("PUT done") << QByteArray("PUT") << DevReply::json(true) << true << false;
        QTest::newRow("PUT data false") << QByteArray("PUT") << DevReply::json(false) << false << false;
        QTest::newRow("PUT server error") << QByteArray("PUT") << DevReply::empty(500) << false << true;
    }

    void orderedMutate()
    {
        QFETCH(QByteArray, sent);
        QFETCH(DevReply, reply);
        QFETCH(bool, done);
        QFETCH(bool, uncertain);
        m_fixture->signIn({1078, 1052});
        m_fixture->server.reply(sent, writePath, reply);
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        OrderedJson body = OrderedJson::object();
        // "z" stands before "a" on purpose. A QJsonObject sorts its members by name, so the bytes
        // expected below come out only if the body is not passed through one on its way.
        body["z"] = 1;
        body["a"] = OrderedJson::object({{"y", 2}, {"b", "ب"}});
        const Endpoint &write = sent == "PUT" ? probeReplace : probeWrite;
        QJsonValue answered;
        const auto noted = ConsolePage::then([&](const QJsonValue &data) { answered = data; });
        const bool result = test::await(page->mutateOrdered(1052, write, body, noted));
        QCOMPARE(result, done);
        // The step receives the answer's data, here true. When the write fails it does not run,
        // and the variable keeps its initial null.
        QCOMPARE(answered, done ? QJsonValue(true) : QJsonValue());
        const devserver::RecordedRequest first = m_fixture->server.requestsTo(writePath).first();
        QCOMPARE(first.method, sent);
        // Compared as raw bytes, since parsing the body first would lose the order that this test
        // is about.
        QCOMPARE(first.body, QByteArray(R"({"z":1,"a":{"y":2,"b":"ب"}})"));
        QCOMPARE(page->isUncertain(), uncertain);
        if (!done)
            QCOMPARE(page->error().value_or(QString()), uncertain ? ConsolePage::uncertainMessage() : ConsolePage::failedMessage());
        // Refused, unsent, without the action's permission; and while uncertain.
        QVERIFY(!test::await(page->mutateOrdered(1099, write, body, {})));
        const bool again = test::await(page->mutateOrdered(1052, write, body, {}));
        // The attempt under 1099 adds nothing in any row. The last one adds a second request,
        // except while the page is uncertain.
        QCOMPARE(writes(), uncertain ? 1 : 2);
        // The server still gives the reply of the first write, so the repeat ends the same way:
        // true after a success, false after a refusal.
        QCOMPARE(again, done);
    }

    void mutateTimeOut()
    {
        m_fixture->signIn({1078, 1052});
        // The reply is held behind a gate, so the server has the write but the client hears
        // nothing back.
        m_fixture->server.reply("POST", writePath, DevReply::json(true).withGate(u"never"_s));
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        auto running = test::start(page->mutate(1052, probeWrite, {}));
        // The clock may move only once the request has arrived; moved earlier, it would not test a
        // write that was already under way.
        KORVATH_TRY_COMPARE(writes(), 1);
        QVERIFY(page->isBusy());
        QVERIFY(page->absorbsInput());
        QVERIFY(page->busyFeedback()->isVisible());
        QVERIFY(m_navigator->isBusy(page));
        // The fixture's clock is moved by hand, so the client's time limit passes without a real
        // wait of 40 seconds.
        m_fixture->clock.advance(std::chrono::seconds(40));
        QCOMPARE(running.result(), false);
        // The server did receive the write, so running out of time leaves the outcome open and
        // does not count as a plain failure.
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error().value_or(QString()), ConsolePage::uncertainMessage());
        QVERIFY(!m_navigator->isBusy(page));
        QVERIFY(!page->absorbsInput());
        // Lets the held reply go before the fixture is taken down.
        m_fixture->server.releaseGate(u"never"_s);
    }

    void mutateRefusedWithoutSending_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("busy") << u"busy"_s;
        QTest::newRow("no action permission") << u"permission"_s;
    }

    void mutateRefusedWithoutSending()
    {
        QFETCH(QString, kind);
        m_fixture->signIn({1078, 1052});
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        if (kind == u"busy"_s) {
            m_fixture->server.reply("POST", writePath, DevReply::json(true).withGate(u"hold"_s));
            auto first = test::start(page->mutate(1052, probeWrite, {}));
            KORVATH_TRY_COMPARE(writes(), 1);
            // Returns at once while the first write is still held, so the refusal comes from the
            // page being busy and not from the server.
            QVERIFY(!test::await(page->mutate(1052, probeWrite, {})));
            m_fixture->server.releaseGate(u"hold"_s);
            // The refused second press must not disturb the first write, which ends well and stays
            // the only one sent.
            QVERIFY(first.result());
            QCOMPARE(writes(), 1);
            return;
        }
        QVERIFY(!test::await(page->mutate(1099, probeWrite, {})));
        QCOMPARE(writes(), 0);
        // The refusal is silent: nothing was attempted, so there is no failure to show to the
        // user.
        QVERIFY(!page->error());
    }

    void signOutDuringWrite()
    {
        m_fixture->signIn({1078, 1052});
        m_fixture->server.reply("POST", writePath, DevReply::json(true).withGate(u"hold"_s));
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        bool succeeded = false;
        auto running = test::start(page->mutate(1052, probeWrite, {}, ConsolePage::then([&](const QJsonValue &) {
            succeeded = true;
        })));
        KORVATH_TRY_COMPARE(writes(), 1);
        // The session ends while the server holds the write, and the reply is released only
        // afterwards, so it arrives for an account that is gone.
        test::await(m_fixture->client->endLocalSession());
        m_fixture->server.releaseGate(u"hold"_s);
        QCOMPARE(running.result(), false);
        QVERIFY(!succeeded);
        QVERIFY(!page->error());
        QVERIFY(!page->isBusy());
        // Although the write's outcome is unknown, the page does not ask for a check: it is closed
        // to this user, and both the error and the success step would belong to the account that
        // left.
        QVERIFY(!page->isUncertain());
        QVERIFY(page->showsDenied());
    }

    void failingSuccessStep()
    {
        m_fixture->signIn({1078, 1052});
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        // The co_return after the throw is needed: it makes the lambda a coroutine, so the
        // exception is kept in the task and surfaces when mutate() awaits it. Without it the
        // lambda would throw as soon as it was called, before there was a task.
        const bool result = test::await(page->mutate(1052, probeWrite, {}, [](QJsonValue) -> QCoro::Task<> {
            throw std::runtime_error("after the write");
            co_return;
        }));
        QVERIFY(!result);
        // The server applied the write: the page can only tell after a reload.
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error().value_or(QString()), ConsolePage::uncertainMessage());
    }

    void overtakenLoad()
    {
        m_fixture->signIn({1078, 1052});
        ProbePage *page = open();
        KORVATH_TRY_VERIFY(!page->isLoading());
        // One-time replies are used up in order: the first reload gets the held "old", the second
        // gets the failure.
        m_fixture->server.replyOnce("GET", readPath, DevReply::json(u"old"_s).withGate(u"old"_s));
        m_fixture->server.replyOnce("GET", readPath, DevReply::failure(u"x"_s));
        page->load();
        // Two requests are the page's first load and the held one. Waiting for both makes sure
        // that the next load overtakes a read that is really on the way.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(readPath), 2);
        // Remembered before the second reload, so that the closing of exactly one more connection
        // can be seen.
        const int closed = m_fixture->server.closedConnectionCount();
        page->load();
        // The overtaken read ends at once: its connection goes while the stand-in holds it.
        KORVATH_TRY_COMPARE(m_fixture->server.closedConnectionCount(), closed + 1);
        KORVATH_TRY_VERIFY(page->error().has_value());
        KORVATH_TRY_VERIFY(!page->isLoading());
        m_fixture->server.releaseGate(u"old"_s);
        // Only the first load's read came back; the overtaken one changes nothing.
        QCOMPARE(*page->readsFinished, 1);
        // Neither the overtaken read nor the failed one may replace what the first load brought:
        // the value is still {"n":1} and not "old".
        QCOMPARE(page->loaded, QJsonValue(QJsonObject{{u"n"_s, 1}}));
        QCOMPARE(page->error().value_or(QString()), u"خواندن نشد."_s);
        QVERIFY(!page->isLoading());
    }

    // A failed download offers to read it again ("دریافت دوباره"), and only that failure does:
    // another one in the same words (the page's load failing afterwards) offers the frame's
    // check of the state, which reads the page again and leaves the file alone.
    void readAgainIsOfferedForItsOwnFailure_data()
    {
        QTest::addColumn<bool>("thenLoadFails");
        QTest::addColumn<QString>("label");
        QTest::newRow("the download failed") << false << u"دریافت دوباره"_s;
        QTest::newRow("then the page's load failed in the same words") << true << u"بررسی دوبارهٔ وضعیت"_s;
    }

    void readAgainIsOfferedForItsOwnFailure()
    {
        QFETCH(bool, thenLoadFails);
        QFETCH(QString, label);
        m_fixture->signIn({1078, 1052});
        auto *page = new DownloadPage(m_fixture->client.get(), 1052);
        m_navigator->push(page, u"/probe"_s);
        KORVATH_TRY_VERIFY(!page->isLoading() && page->body());
        // Only one file request fails here, so the error below belongs to the download and the
        // page's data stays loaded.
        m_fixture->server.replyOnce("GET", filePath, DevReply::empty(500));
        page->download();
        KORVATH_TRY_VERIFY(!page->isBusy() && page->error());
        if (thenLoadFails) {
            m_fixture->server.replyOnce("GET", readPath, DevReply::empty(500));
            page->load();
            KORVATH_TRY_VERIFY(!page->isLoading() && page->error());
        }
        // Both rows show the same sentence. The offer therefore cannot be chosen by comparing
        // texts; it has to follow the failure it was made for.
        QCOMPARE(page->error().value_or(QString()), u"خواندن نشد."_s);
        QAbstractButton *retry = page->retryButton();
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), label);

        // Counted just before the click, since the rows have sent a different number of reads by
        // now.
        const int files = m_fixture->server.requestCount(filePath);
        const int reads = m_fixture->server.requestCount(readPath);
        m_fixture->server.reply("GET", filePath, DevReply::json(QJsonObject{{u"name"_s, u"f"_s}}));
        retry->click();
        KORVATH_TRY_VERIFY(!page->isBusy() && !page->isLoading() && !page->error());
        // The click sends exactly one request: in the first row the file is read again and the
        // page is not, in the second it is the other way round.
        QCOMPARE(m_fixture->server.requestCount(filePath), files + (thenLoadFails ? 0 : 1));
        QCOMPARE(m_fixture->server.requestCount(readPath), reads + (thenLoadFails ? 1 : 0));
    }

    void closedDuringLoad()
    {
        m_fixture->signIn({1078, 1052});
        m_fixture->server.reply("GET", readPath, DevReply::json(1).withGate(u"late"_s));
        // Held weakly, because the test has to see that the page is really gone after the pop.
        QPointer<ProbePage> page = open();
        // A second owner of the counter, so it can still be read once the page and its own copy
        // are destroyed.
        const std::shared_ptr<int> finished = page->readsFinished;
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(readPath), 1);
        // While the first load runs there is no body yet, and the gate shows a skeleton in its
        // place.
        QVERIFY(page->loadingGate()->skeletonPage());
        const int closed = m_fixture->server.closedConnectionCount();
        m_navigator->pop();
        // Runs the deletion now; without it the page would live on until the next turn of the
        // event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page);
        // The page took its read with it: the connection goes while the stand-in holds the reply.
        KORVATH_TRY_COMPARE(m_fixture->server.closedConnectionCount(), closed + 1);
        // The count stays at zero because the coroutine was dropped while it waited and did not
        // run on past the read.
        QCOMPARE(*finished, 0);
    }

    // A widget made before the body goes with the page exactly once, whether the body placed it,
    // left it out, or was never made because the page went during its first load.
    void widgetsMadeForTheBodyGoWithThePage_data()
    {
        QTest::addColumn<bool>("leftWhileLoading");
        QTest::addColumn<bool>("bodyLeavesItOut");
        QTest::newRow("left while loading") << true << false;
        QTest::newRow("placed by the body") << false << false;
        QTest::newRow("left out by the body") << false << true;
    }

    void widgetsMadeForTheBodyGoWithThePage()
    {
        QFETCH(bool, leftWhileLoading);
        QFETCH(bool, bodyLeavesItOut);
        m_fixture->signIn({1078, 1052});
        if (leftWhileLoading)
            m_fixture->server.reply("GET", readPath, DevReply::json(1).withGate(u"late"_s));
        // FactsPage builds a body that ignores the field, which is the case of a widget made but
        // not placed. The field itself comes from the ProbePage constructor in both cases.
        ProbePage *page = bodyLeavesItOut ? new FactsPage(m_fixture->client.get(), 1052)
                                          : new ProbePage(m_fixture->client.get(), 1052);
        m_navigator->push(page, u"/probe"_s);
        // Copied out of the page, as the page's own pointer cannot be read after the pop.
        const QPointer<QLineEdit> field = page->field;
        if (leftWhileLoading) {
            KORVATH_TRY_COMPARE(m_fixture->server.requestCount(readPath), 1);
            QVERIFY(!page->body());
        } else {
            KORVATH_TRY_VERIFY(!page->isLoading());
            QVERIFY(page->body());
            // A field that was placed belongs to the body; one left out hangs elsewhere and needs
            // the page to take it along.
            QCOMPARE(page->body()->isAncestorOf(field), !bodyLeavesItOut);
        }
        // The field has to be alive here, so that finding it gone after the pop is the work of the
        // pop.
        QVERIFY(field);
        m_navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!field);
        if (leftWhileLoading)
            m_fixture->server.releaseGate(u"late"_s);
    }

    // A write pressed at the end of a long form is answered there: its busy words, its notice
    // (after the reload that follows it) or its failure stand above the footer's buttons, on
    // screen, and the pressed button does not move.
    void footerAnswersWherePressed_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("a write that runs") << u"busy"_s;
        QTest::newRow("done, after a reload") << u"notice"_s;
        QTest::newRow("refused") << u"error"_s;
    }

    void footerAnswersWherePressed()
    {
        QFETCH(QString, ending);
        m_fixture->signIn({1078, 1052});
        // The ending is chosen by the reply alone: held, refused, or the default success from
        // init(), which leads to the notice.
        if (ending == u"busy"_s)
            m_fixture->server.reply("POST", writePath, DevReply::json(true).withGate(u"hold"_s));
        else if (ending == u"error"_s)
            m_fixture->server.reply("POST", writePath, DevReply::json(false));
        auto *page = new FooterPage(m_fixture->client.get(), 1052);
        m_navigator->push(page, u"/probe"_s);
        KORVATH_TRY_VERIFY(!page->isLoading());
        KORVATH_TRY_VERIFY(page->footer() && page->footer()->isVisible());
        QScrollArea *scroll = page->scrollArea();
        QScrollBar *bar = scroll->verticalScrollBar();
        // The bar has a range only after the long body has been laid out; before that, scrolling
        // to the end would do nothing.
        KORVATH_TRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QAbstractButton *main = page->footerMainButton();
        // Measures from the top of the visible area and not of the list, so the value tells where
        // the user sees the widget.
        auto top = [scroll](const QWidget *widget) { return widget->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
        // The whole widget must fit between the two edges of the viewport; one that is cut off
        // does not count as seen.
        auto inView = [scroll, top](const QWidget *widget) {
            return widget && widget->isVisible() && top(widget) >= 0 && top(widget) + widget->height() <= scroll->viewport()->height();
        };
        QVERIFY(inView(main));
        // The place of the button on screen before the click, compared again once the answer has
        // been inserted above it.
        const int pressedAt = top(main);
        QTest::mouseClick(main, Qt::LeftButton);

        QWidget *answer = nullptr;
        if (ending == u"busy"_s) {
            KORVATH_TRY_VERIFY(page->isBusy());
            auto *words = page->busyFeedback()->findChild<TextBlock *>(u"busyText"_s);
            QVERIFY(words);
            QCOMPARE(words->text(), ActionAnswer::defaultBusyWords());
            answer = page->busyFeedback();
        } else if (ending == u"notice"_s) {
            // The write's success step reloads the page first, so this waits through a second
            // request before the words appear.
            KORVATH_TRY_COMPARE(page->notice(), std::optional<QString>(FooterPage::savedText()));
            KORVATH_TRY_VERIFY(!page->isBusy());
            QCOMPARE(page->noticeFeedback()->message(), FooterPage::savedText());
            answer = page->noticeFeedback();
        } else {
            KORVATH_TRY_VERIFY(page->error());
            answer = page->errorFeedback();
        }
        QVERIFY(answer);
        // Being visible is not enough: the answer has to sit inside the footer, next to the button
        // that was pressed.
        QVERIFY(page->footer()->isAncestorOf(answer));
        // Once laid out.
        KORVATH_TRY_VERIFY2(inView(answer), qPrintable(QString::number(top(answer))));
        // The answer adds height above the button, so the list has to scroll by the same amount:
        // an answer 60 pixels taller needs 60 pixels more scrolling for the button to stay put.
        KORVATH_TRY_COMPARE(top(main), pressedAt);
        // Nothing stays at the top of the list.
        for (auto *feedback : page->findChildren<ToneCard *>())
            QVERIFY(!feedback->isVisible() || page->footer()->isAncestorOf(feedback));
        // Held until the server has it.
        KORVATH_TRY_COMPARE(writes(), 1);
        // Only the busy row has a gate under this name. Its write has to end before the page is
        // taken down.
        m_fixture->server.releaseGate(u"hold"_s);
        KORVATH_TRY_VERIFY(!page->isBusy());
    }

    // A page that tells the top's answer in a look of its own gives its places no top: the
    // answer stands by the button acted at while that button shows, and nowhere else, for the
    // page to tell it, once the user acts elsewhere.
    void answerPlacesWithoutTop()
    {
        // The page is not shown in this test, so whether the footer shows has to be judged within
        // its page: an unshown window does not hide it, but hide() on the footer does.
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *footer = new EditorFooter(u"ذخیره"_s, QString(), QString());
        column->addWidget(footer);
        auto *places = new AnswerPlaces(nullptr, &page);
        places->add(footer->answer());
        const QString failed = u"ذخیره نشد."_s;

        // No place has been named yet and there is no top to fall back on, so the null result
        // tells the page that it must show the failure itself.
        QCOMPARE(places->show(false, failed, false, std::nullopt), nullptr);
        QVERIFY(!footer->answer()->errorFeedback());
        places->takenAt(footer->answer());
        // The same failure now has a place, and the result names it, so the page can tell that the
        // message has been shown.
        QCOMPARE(places->show(false, failed, false, std::nullopt), footer->answer());
        QVERIFY(footer->answer()->errorFeedback());
        QCOMPARE(footer->answer()->errorFeedback()->message(), failed);
        // Null stands for an action elsewhere on the page. The next show() must also remove the
        // card that the footer got before, or the same failure would be told twice.
        places->takenAt(nullptr);
        QCOMPARE(places->show(false, failed, false, std::nullopt), nullptr);
        QVERIFY(!footer->answer()->errorFeedback());
        // A footer the page hid answers nothing.
        places->takenAt(footer->answer());
        footer->hide();
        // The footer was named again just above, but hiding it takes it out of use at once;
        // otherwise the answer would be put where nobody can see it.
        QCOMPARE(places->current(), nullptr);
        QCOMPARE(places->show(false, failed, false, std::nullopt), nullptr);
        QVERIFY(!footer->answer()->errorFeedback());
    }

    void confirmAsks()
    {
        m_fixture->signIn({1078, 1052});
        ProbePage *page = open();
        m_dialogs->answer(true);
        QVERIFY(test::await(page->confirm(u"حذف"_s, u"حذف شود؟"_s)));
        // Only one answer was queued, and the first question used it up. A question that gets no
        // answer counts as a no.
        QVERIFY(!test::await(page->confirm(u"حذف"_s, u"حذف شود؟"_s)));
        QCOMPARE(m_dialogs->requests.first().title, u"حذف"_s);
        QCOMPARE(m_dialogs->requests.first().options, QStringList({u"حذف"_s}));
        // The tonal "انصراف" beside a filled button labelled with the title.
        QCOMPARE(m_dialogs->requests.first().cancelLabel, QString());
        QCOMPARE(m_dialogs->requests.first().buttons, ConfirmButtons::TonalAndFilled);
    }

    void factLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("stacked");
        // The two rows stand on either side of the limit: at 259 the value goes below its label,
        // at 260 it fits beside it.
        QTest::newRow("259") << 259 << u"۱۲"_s << 1.0 << true;
        QTest::newRow("260") << 260 << u"۱۲"_s << 1.0 << false;
        // At normal text size 400 is wide enough for both side by side; enlarged text alone makes
        // the fact stack.
        QTest::newRow("scaled text") << 400 << u"۱۲"_s << 1.35 << true;
        // Width does not help a long value: 200 letters go below the label even at 600.
        QTest::newRow("long value") << 600 << QString(200, u'ب') << 1.0 << true;
    }

    void factLayout()
    {
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(qreal, scale);
        QFETCH(bool, stacked);
        // Set before the fact is made, so that its fonts are created at the scale of the row.
        setTextScaleFactor(scale);
        AdminFact fact(u"شناسه"_s, value, true);
        QCOMPARE(fact.stacksAt(width), stacked);
        // Plain text keeps a value that happens to contain markup on screen exactly as it was
        // stored.
        QCOMPARE(fact.valueLabel()->textFormat(), Qt::PlainText);
        QVERIFY(fact.valueLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // The last argument of the fact asks for left to right, and it has to win over the
        // right-to-left direction set for the whole application.
        QCOMPARE(fact.valueLabel()->layoutDirection(), Qt::LeftToRight);
    }

    // A fact keeps what it measured between layout passes: its value's measures follow the
    // font it takes again on a theme change at another text scale, and the scale at which it
    // stacks.
    void factMeasuresFollowTheTextScale()
    {
        AdminFact fact(u"شناسه"_s, u"۱۲"_s, true);
        QVERIFY(!fact.stacksAt(400));
        // The height at normal size, kept to show later that the fact really grew and did not just
        // agree with another one.
        const int beside = fact.heightForWidth(400);
        const ThemeMode mode = ThemeController::instance().mode();
        // The theme is shared by the whole process and cleanup() does not reset it. The guard also
        // runs when a failing check leaves the function early.
        const auto restore = qScopeGuard([mode] { ThemeController::instance().setMode(mode); });
        setTextScaleFactor(1.25);
        // The theme change is what makes the fact take its font again. Choosing the opposite of
        // the present look makes sure that there is a change.
        ThemeController::instance().setMode(ThemeController::instance().isDark() ? ThemeMode::Light : ThemeMode::Dark);
        // A fact made after both changes has nothing remembered, so it gives the height that the
        // older one must arrive at.
        const AdminFact fresh(u"شناسه"_s, u"۱۲"_s, true);
        QCOMPARE(fact.heightForWidth(400), fresh.heightForWidth(400));
        QVERIFY(fact.heightForWidth(400) > beside);
        setTextScaleFactor(1.35);
        // Here only the scale changes and no theme follows, so a remembered decision to stay side
        // by side would show up at this point.
        QVERIFY(fact.stacksAt(400));
        QCOMPARE(fact.heightForWidth(400), fresh.heightForWidth(400));
    }

    void expansionTitleOnItsLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << u"فیلترهای بیشتر"_s << 400;
        QTest::newRow("a title that wraps") << u"فیلترهای بیشتر برای جست‌وجوی دقیق‌تر در فهرست کاربران"_s << 200;
    }

    // The panel's title stands on the line of its icons, centred with them.
    void expansionTitleOnItsLine()
    {
        QFETCH(QString, title);
        QFETCH(int, width);
        QWidget holder;
        holder.setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(&holder);
        auto *text = new TextBlock(title);
        auto *panel = new CollapsibleSection(text, {new QLabel(u"فیلد"_s)}, false);
        column->addWidget(panel);
        // The stretch takes the spare height of the 400 high window, so the panel keeps the height
        // it asks for.
        column->addStretch(1);
        holder.resize(width, 400);
        holder.show();
        // Positions are valid only once the window is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&holder, test::waitCapMs));
        const int textMiddle = text->mapTo(&holder, QPoint(0, text->height() / 2)).y();
        const int chevronMiddle = panel->chevron()->mapTo(&holder, QPoint(0, panel->chevron()->height() / 2)).y();
        // One pixel is allowed because the halves are whole numbers: a height of 41 has its middle
        // at 20.
        QVERIFY2(qAbs(textMiddle - chevronMiddle) <= 1, qPrintable(u"%1 / %2"_s.arg(textMiddle).arg(chevronMiddle)));
        // The text takes the height its lines need, not the whole header.
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
    }

    void actionColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("wide") << 400 << 1.0 << 2;
        QTest::newRow("narrow") << 299 << 1.0 << 1;
        QTest::newRow("scaled text") << 800 << 1.25 << 1;
    }

    void actionColumns()
    {
        QFETCH(int, width);
        QFETCH(qreal, scale);
        QFETCH(int, columns);
        setTextScaleFactor(scale);
        // The function takes only the width and reads the text scale from the shared setting. That
        // is how 800 gives one column at 1.25 while 400 gives two at 1.0.
        QCOMPARE(ActionButtonGroup::columnsAt(width), columns);
    }

    void actionsCollapse()
    {
        auto *first = new FilledButton(u"ویرایش"_s);
        auto *second = new TonalButton(u"غیرفعال‌سازی"_s);
        auto *third = new TonalButton(u"حذف"_s);
        // Disabled before the group is made, so the sheet has to take the state over from the
        // button.
        third->setEnabled(false);
        int secondRuns = 0;
        int thirdRuns = 0;
        connect(second, &QAbstractButton::clicked, this, [&] { ++secondRuns; });
        connect(third, &QAbstractButton::clicked, this, [&] { ++thirdRuns; });
        ActionButtonGroup group({first, second, third}, true);
        group.resize(400, 200);
        group.show();
        // The first action keeps its button, and the second one shown is the button that opens the
        // sheet with the other two.
        QCOMPARE(group.shownButtons().size(), 2);
        QCOMPARE(group.shownButtons().at(1)->text(), u"عملیات حساب"_s);

        QList<bool> offered;
        // Looks at the sheet while it is open, since its rows exist only then.
        m_dialogs->onShow = [&](QDialog *sheet) {
            for (QAbstractButton *button : sheet->findChildren<FilledButton *>())
                offered.append(button->isEnabled());
        };
        // Rows are answered from 1 on: 1 is the second action, the first that was folded away, and
        // 2 is the third.
        m_dialogs->answer(1);
        group.moreButton()->click();
        KORVATH_TRY_COMPARE(secondRuns, 1);
        QCOMPARE(offered, QList<bool>({true, false}));
        QCOMPARE(m_dialogs->requests.last().title, u"عملیات حساب"_s);
        // The disabled one stays inert even when its row is answered.
        m_dialogs->answer(2);
        group.openMore();
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 2);
        // Waiting until the answer has been taken, and then letting events run, gives a wrong
        // click the time to happen; a count checked at once could be zero too early.
        KORVATH_TRY_COMPARE(m_dialogs->pendingAnswers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(thirdRuns, 0);

        // Two actions never collapse.
        ActionButtonGroup pair({new TonalButton(u"الف"_s), new TonalButton(u"ب"_s)}, true);
        // Folding two actions would save no button, as the one for the sheet takes the place of
        // the one folded away.
        QCOMPARE(pair.shownButtons().size(), 2);
        QVERIFY(!pair.moreButton());
    }

    void recordHeaderChip_data()
    {
        QTest::addColumn<std::optional<bool>>("active");
        QTest::addColumn<QString>("chip");
        // Three states, not two: an unset value means that the record has no account state to
        // tell, so no chip is made, while false gives the chip for an inactive account.
        QTest::newRow("none") << std::optional<bool>() << QString();
        QTest::newRow("active") << std::optional<bool>(true) << u"حساب فعال"_s;
        QTest::newRow("inactive") << std::optional<bool>(false) << u"حساب غیرفعال"_s;
    }

    void recordHeaderChip()
    {
        QFETCH(std::optional<bool>, active);
        QFETCH(QString, chip);
        RecordCardHeader header(u"کاربر"_s, u"round/person"_s, u"user@example"_s, active);
        QCOMPARE(header.chip() ? header.chip()->text() : QString(), chip);
        // The subtitle holds a Latin address, whose parts would be shuffled if it were laid out
        // right to left like the rest of the card.
        QCOMPARE(header.subtitleBlock()->textDirection(), Qt::LeftToRight);
    }
};

// Supplies the program's entry point for this class. As Q_OBJECT is used in a .cpp, the moc output
// has to be included after it.
KORVATH_TEST_MAIN(ConsolePageTest)
#include "console_page_test.moc"

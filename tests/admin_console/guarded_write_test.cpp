// The one guarded write of a staff page against the stand-in: busy while it runs, its answer
// at the footer it was pressed at, what each rule makes of a failure (uncertain or not, the
// page's words or the portal's), and the result dropped for another account, a page gone, or a
// write the page let go of.
#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "admin_console/guarded_write.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/text_block.h"
#include "core/net/account_binding.h"
#include "core/net/endpoint.h"
#include "core/net/portal_client.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

constexpr Endpoint guardedProbeWrite = Endpoint::post(u"Probe/Write").signedIn();
// The same write, whose reply the transport takes only as an object.
constexpr Endpoint guardedObjectWrite = Endpoint::post(u"Probe/Write").signedIn().replyObject();
const QString guardedWritePath = PortalFixture::api(guardedProbeWrite.actionText());

const QString failedWords = u"ثبت نشد."_s;
const QString uncertainWords = u"نتیجه روشن نیست."_s;

// The rules a page gives its write, by name.
GuardedWrite::Rules rulesNamed(const QString &name)
{
    GuardedWrite::Rules rules;
    rules.words = [](const GuardedWrite::Failure &failure) {
        return failure.outcomeUnknown ? uncertainWords : failedWords;
    };
    if (name == u"never"_s)
        rules.uncertainty = GuardedWrite::Uncertainty::Never;
    if (name == u"any failure"_s || name == u"repeats"_s) {
        rules.uncertainty = GuardedWrite::Uncertainty::AfterAnyFailure;
        rules.repeatsWhileUncertain = name == u"repeats"_s;
    }
    if (name == u"own words"_s) {
        rules.uncertainty = GuardedWrite::Uncertainty::Never;
        rules.words = [](const GuardedWrite::Failure &failure) { return failure.said.value_or(failedWords); };
    }
    return rules;
}

// A staff page as those outside the console frame are made: bound to its account, a form
// whose footer sends the write and answers it there, and a line at the top for other answers.
class WritePage : public QWidget
{
public:
    WritePage(PortalClient *client, const GuardedWrite::Rules &rules)
        : account(new AccountBinding(client, this)), write({.owner = this, .show = [this] { render(); }}, rules),
          top(new TextBlock), footer(new EditorFooter(u"ثبت"_s, QString(), QString())),
          places(new AnswerPlaces(nullptr, this)), m_client(client)
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(top);
        column->addWidget(footer);
        places->add(footer->answer());
        connect(footer, &EditorFooter::pressed, this, [this] { places->takenAt(footer->answer()); });
        connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
        render();
    }

    QCoro::Task<bool> save()
    {
        GuardedWrite::Send send = [client = QPointer<PortalClient>(m_client), endpoint = endpoint] {
            return client->submit(*endpoint, QJsonObject{{u"n"_s, 1}});
        };
        GuardedWrite::Success step = [this](QJsonValue data) -> QCoro::Task<> {
            ++steps;
            if (stepFails)
                throw std::runtime_error("after the write");
            taken = data;
            co_return;
        };
        return write.run([this] { return account->holds() && mayAct; }, std::move(send), std::move(step));
    }

    void render()
    {
        ++renders;
        // The answer stands by the footer once it was pressed there, else in the top line.
        const bool atFooter = places->show(write.isBusy(), write.error(), false, write.notice()) != nullptr;
        top->setVisible(write.error() && !atFooter);
        top->setText(write.error().value_or(QString()));
        footer->setState(write.isBusy(), !write.isUncertain());
    }

    AccountBinding *account;
    GuardedWrite write;
    TextBlock *top;
    EditorFooter *footer;
    AnswerPlaces *places;
    const Endpoint *endpoint = &guardedProbeWrite;
    // The page's own rights beyond its account (a permission the session's profile takes away).
    bool mayAct = true;
    bool stepFails = false;
    int steps = 0;
    int renders = 0;
    QJsonValue taken;

private:
    PortalClient *m_client;
};

} // namespace

class GuardedWriteTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;

    int writes() const { return m_fixture->server.requestCount(guardedWritePath); }

    std::unique_ptr<WritePage> open(const QString &rules = u"when unknown"_s)
    {
        auto page = std::make_unique<WritePage>(m_fixture->client.get(), rulesNamed(rules));
        page->resize(460, 400);
        page->show();
        return page;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_fixture->signIn({1000});
        m_fixture->server.reply("POST", guardedWritePath, DevReply::json(true));
    }

    void cleanup() { m_fixture.reset(); }

    // Pressed at the footer: the outcome each rule makes of a reply, told above the button, and
    // whether the next press sends again.
    void outcomes_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<bool>("stepFails");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("words"); // empty: none
        QTest::addColumn<bool>("sendsAgain");

        QTest::newRow("applied") << u"when unknown"_s << DevReply::json(QJsonObject{{u"id"_s, 7}}) << false << true << false
                                 << QString() << true;
        QTest::newRow("refused with false") << u"when unknown"_s << DevReply::json(false) << false << false << false
                                            << failedWords << true;
        QTest::newRow("refused by the portal") << u"when unknown"_s << DevReply::failure(u"تکراری است"_s) << false << false
                                               << false << failedWords << true;
        QTest::newRow("forbidden") << u"when unknown"_s << DevReply::empty(403) << false << false << false << failedWords << true;
        QTest::newRow("server error") << u"when unknown"_s << DevReply::empty(500) << false << false << true << uncertainWords
                                      << false;
        QTest::newRow("answer lost") << u"when unknown"_s << DevReply::dropped() << false << false << true << uncertainWords
                                     << false;
        QTest::newRow("applied, its step failing") << u"when unknown"_s << DevReply::json(true) << true << false << true
                                                   << uncertainWords << false;
        QTest::newRow("never: server error") << u"never"_s << DevReply::empty(500) << false << false << false << failedWords
                                             << true;
        QTest::newRow("never: its step failing") << u"never"_s << DevReply::json(true) << true << false << false << failedWords
                                                 << true;
        QTest::newRow("any failure: refused") << u"any failure"_s << DevReply::json(false) << false << false << true
                                              << uncertainWords << false;
        QTest::newRow("repeats while uncertain") << u"repeats"_s << DevReply::failure(u"خطا"_s) << false << false << true
                                                 << uncertainWords << true;
        QTest::newRow("own words") << u"own words"_s << DevReply::failure(u"عنوان تکراری است"_s) << false << false << false
                                   << u"عنوان تکراری است"_s << true;
        QTest::newRow("own words of a refusal with false") << u"own words"_s << DevReply::json(false) << false << false << false
                                                           << failedWords << true;
    }

    void outcomes()
    {
        QFETCH(QString, rules);
        QFETCH(DevReply, reply);
        QFETCH(bool, stepFails);
        QFETCH(bool, done);
        QFETCH(bool, uncertain);
        QFETCH(QString, words);
        QFETCH(bool, sendsAgain);
        m_fixture->server.replyOnce("POST", guardedWritePath, reply.withGate(u"hold"_s));
        std::unique_ptr<WritePage> page = open(rules);
        page->stepFails = stepFails;
        QPointer<EditorFooter> footer = page->footer;

        QTest::mouseClick(footer->mainButton(), Qt::LeftButton);
        KORVATH_TRY_COMPARE(writes(), 1);
        // Busy, and said so where the user acted; the button holds back.
        QVERIFY(page->write.isBusy());
        QVERIFY(footer->answer()->busyFeedback() && footer->answer()->busyFeedback()->isVisible());
        QVERIFY(!footer->mainButton()->isEnabled());
        m_fixture->server.releaseGate(u"hold"_s);
        KORVATH_TRY_VERIFY(!page->write.isBusy());

        QCOMPARE(page->steps, stepFails || done ? 1 : 0);
        QCOMPARE(page->taken, done ? QJsonValue(QJsonObject{{u"id"_s, 7}}) : QJsonValue());
        QCOMPARE(page->write.isUncertain(), uncertain);
        QCOMPARE(page->write.error().value_or(QString()), words);
        ErrorFeedback *answer = footer->answer()->errorFeedback();
        QCOMPARE(answer ? answer->message() : QString(), words);
        if (answer)
            QVERIFY(answer->isVisible());
        QVERIFY(!page->top->isVisible());
        QCOMPARE(footer->mainButton()->isEnabled(), !uncertain);

        // The next write: refused unsent while the form is uncertain, unless a repeat is safe.
        const bool again = test::await(page->save());
        QCOMPARE(writes(), sendsAgain ? 2 : 1);
        QCOMPARE(again, sendsAgain && !stepFails);
        // A write taken by the server clears uncertain.
        if (sendsAgain)
            QCOMPARE(page->write.isUncertain(), stepFails && rules != u"never"_s && rules != u"own words"_s);
    }

    // A write the server applied, answered in a shape the transport does not take: no word from
    // the portal on whether it was applied, so its outcome is unknown, and each rule makes of
    // that what it makes of an answer lost.
    void aReplyOfTheWrongShapeIsAnUnknownOutcome_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("sendsAgain");
        QTest::newRow("when unknown") << u"when unknown"_s << true << uncertainWords << false;
        QTest::newRow("any failure") << u"any failure"_s << true << uncertainWords << false;
        QTest::newRow("repeats while uncertain") << u"repeats"_s << true << uncertainWords << true;
        QTest::newRow("never") << u"never"_s << false << failedWords << true;
    }

    void aReplyOfTheWrongShapeIsAnUnknownOutcome()
    {
        QFETCH(QString, rules);
        QFETCH(bool, uncertain);
        QFETCH(QString, words);
        QFETCH(bool, sendsAgain);
        m_fixture->server.replyOnce("POST", guardedWritePath, DevReply::json(QJsonArray{1}));
        std::unique_ptr<WritePage> page = open(rules);
        page->endpoint = &guardedObjectWrite;
        QVERIFY(!test::await(page->save()));
        QCOMPARE(writes(), 1);
        QCOMPARE(page->steps, 0);
        QCOMPARE(page->write.isUncertain(), uncertain);
        QCOMPARE(page->write.error().value_or(QString()), words);
        QCOMPARE(page->footer->mainButton()->isEnabled(), !uncertain);
        // Saving again needs the check first, unless the rules make a repeat safe.
        test::await(page->save());
        QCOMPARE(writes(), sendsAgain ? 2 : 1);
    }

    // A write whose answer comes back when the page may no longer act for it (another account,
    // none, or the same one without the right) takes nothing and says nothing, whatever the
    // answer was.
    void aResultThePageMayNoLongerTakeIsDropped_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<QString>("change");
        QTest::newRow("applied, another account") << DevReply::json(true) << u"another account"_s;
        QTest::newRow("applied, signed out") << DevReply::json(true) << u"signed out"_s;
        QTest::newRow("outcome unknown, another account") << DevReply::empty(500) << u"another account"_s;
        QTest::newRow("applied, the right withdrawn") << DevReply::json(true) << u"withdrawn"_s;
        QTest::newRow("outcome unknown, the right withdrawn") << DevReply::empty(500) << u"withdrawn"_s;
        QTest::newRow("refused, the right withdrawn") << DevReply::json(false) << u"withdrawn"_s;
    }

    void aResultThePageMayNoLongerTakeIsDropped()
    {
        QFETCH(DevReply, reply);
        QFETCH(QString, change);
        m_fixture->server.reply("POST", guardedWritePath, reply.withGate(u"hold"_s));
        std::unique_ptr<WritePage> page = open();
        test::Started<bool> running = test::start(page->save());
        KORVATH_TRY_COMPARE(writes(), 1);
        if (change == u"signed out"_s) {
            test::await(m_fixture->client->endLocalSession());
        } else if (change == u"another account"_s) {
            m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens({1000}, 3600, u"another"_s));
            test::await(m_fixture->client->restore());
        } else {
            page->mayAct = false;
        }
        m_fixture->server.releaseGate(u"hold"_s);
        QCOMPARE(running.result(), false);
        QCOMPARE(page->steps, 0);
        QVERIFY(!page->write.isBusy());
        QVERIFY(!page->write.isUncertain());
        QVERIFY(!page->write.error());
        QVERIFY(!page->footer->answer()->errorFeedback());
        QVERIFY(!page->footer->answer()->busyFeedback() || !page->footer->answer()->busyFeedback()->isVisible());
    }

    void refusedWithoutSending_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("busy") << u"busy"_s;
        QTest::newRow("another account") << u"another account"_s;
        QTest::newRow("signed out") << u"signed out"_s;
    }

    void refusedWithoutSending()
    {
        QFETCH(QString, why);
        std::unique_ptr<WritePage> page = open();
        std::optional<test::Started<bool>> first;
        if (why == u"busy"_s) {
            m_fixture->server.reply("POST", guardedWritePath, DevReply::json(true).withGate(u"hold"_s));
            first.emplace(test::start(page->save()));
            KORVATH_TRY_COMPARE(writes(), 1);
        } else if (why == u"another account"_s) {
            m_fixture->signIn({1000});
        } else {
            test::await(m_fixture->client->endLocalSession());
        }
        const int rendered = page->renders;
        QVERIFY(!test::await(page->save()));
        QCOMPARE(writes(), first ? 1 : 0);
        // Nothing changed for the one refused: no answer, no state shown anew.
        QCOMPARE(page->renders, rendered);
        QVERIFY(!page->write.error());
        if (first) {
            m_fixture->server.releaseGate(u"hold"_s);
            QVERIFY(first->result());
        }
    }

    void aPageGoneTakesNothing()
    {
        m_fixture->server.reply("POST", guardedWritePath, DevReply::empty(500).withGate(u"hold"_s));
        auto page = open();
        test::Started<bool> running = test::start(page->save());
        KORVATH_TRY_COMPARE(writes(), 1);
        page.reset();
        m_fixture->server.releaseGate(u"hold"_s);
        QCOMPARE(running.result(), false);
    }

    // A page that starts over (another account) lets go of its write: it is free at once, and
    // what the old write brings back touches neither the state nor the write that follows.
    void anAbandonedWriteTouchesNothing()
    {
        m_fixture->server.replyOnce("POST", guardedWritePath, DevReply::empty(500).withGate(u"old"_s));
        m_fixture->server.replyOnce("POST", guardedWritePath, DevReply::json(true).withGate(u"new"_s));
        std::unique_ptr<WritePage> page = open();
        test::Started<bool> old = test::start(page->save());
        KORVATH_TRY_COMPARE(writes(), 1);
        page->write.abandon();
        QVERIFY(!page->write.isBusy());
        test::Started<bool> next = test::start(page->save());
        KORVATH_TRY_COMPARE(writes(), 2);
        m_fixture->server.releaseGate(u"old"_s);
        QCOMPARE(old.result(), false);
        QVERIFY(page->write.isBusy());
        QVERIFY(!page->write.isUncertain());
        QVERIFY(!page->write.error());
        m_fixture->server.releaseGate(u"new"_s);
        QVERIFY(next.result());
        QVERIFY(!page->write.isBusy());
        QCOMPARE(page->steps, 1);
    }
};

KORVATH_TEST_MAIN(GuardedWriteTest)
#include "guarded_write_test.moc"

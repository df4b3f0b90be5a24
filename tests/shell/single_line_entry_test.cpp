// What enters a single-line field of the window as the client runs, by every route: the middle
// button puts the selection in through the same guard as a paste, whole characters at the
// field's limit (never half an emoji or a flag, never a joiner at the end), and a line break
// pasted into a single line becomes a space; what the field then holds is what is sent. A
// mobile number whose digits the field rewrites keeps its undo history: Ctrl+Z gives back the
// number before the key, and the number sent is the one shown.
#include "account/account_text_field.h"
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/page_navigator.h"
#include "core/kit/selection_clipboard.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "corporate/members/corporate_pages.h"
#include "corporate/members/shareholder_message.h"
#include "shell/portal_app.h"
#include "shell/portal_tab.h"

#include "await_task.h"
#include "dev_altcha.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// A single-line field of a page in the window, the keyboard in it, and how its page sends what
// it holds.
struct OpenedLine
{
    QPointer<QLineEdit> line;
    QPointer<LengthLimit> limit;
    // Sends the form; the field's text as it was sent, or none where nothing went.
    std::function<std::optional<QString>()> send;
};

const QString thumbsUp = u"\U0001F44D"_s;
const QString flagOfIran = u"\U0001F1EE\U0001F1F7"_s;
// "ی‌ها": a letter, a non-joiner, two letters.
const QString joinedLetters = u"\u06CC\u200C\u0647\u0627"_s;

} // namespace

class SingleLineEntryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::instance(); }
    void init();
    void cleanup();

    void theMiddleButtonPutsInWholeCharacters_data();
    void theMiddleButtonPutsInWholeCharacters();
    void aPastedLineBreakIsASpace_data();
    void aPastedLineBreakIsASpace();
    void undoGivesBackTheNumberBeforeARewrittenKey();

private:
    OpenedLine open(const QByteArray &field);
    OpenedLine openProfileName();
    OpenedLine openMessageSubject();
    PageNavigator *startApp();
    devserver::DevServer &server() { return m_fixture->server; }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
};

void SingleLineEntryTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    server().reply("GET", PortalFixture::api(u"UserSettings/GetMine"_s),
                   DevReply::json(QJsonObject{{u"theme"_s, u"light"_s}, {u"revision"_s, 2}}));
    server().reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::json(QJsonArray()));
}

void SingleLineEntryTest::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.reset();
    m_fixture.reset();
    QGuiApplication::clipboard()->clear();
}

PageNavigator *SingleLineEntryTest::startApp()
{
    PortalApp *app = startedPortalApp(*m_fixture, m_window);
    app->shell()->changeTab(PortalTab::Home);
    return app->shell()->contentNavigator();
}

OpenedLine SingleLineEntryTest::open(const QByteArray &field)
{
    OpenedLine opened = field == "profile name" ? openProfileName() : openMessageSubject();
    if (opened.line) {
        opened.line->setFocus(Qt::OtherFocusReason);
        if (!waitUntil([&opened] { return opened.line->hasFocus(); }))
            return {};
    }
    return opened;
}

// The profile's "نام": at most 50, saved with the profile.
OpenedLine SingleLineEntryTest::openProfileName()
{
    m_fixture->signIn();
    server().reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                   DevReply::json(QJsonObject{{u"userName"_s, u"sara"_s},
                                              {u"firstName"_s, u"سارا"_s},
                                              {u"lastName"_s, u"محمدی"_s},
                                              {u"email"_s, u"sara@example.org"_s},
                                              {u"countryCode"_s, u"+98"_s},
                                              {u"mobile"_s, u"09121234567"_s},
                                              {u"nationalCode"_s, u"0012345679"_s},
                                              {u"gender"_s, 1}}));
    server().reply("GET", PortalFixture::api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
    server().reply("POST", PortalFixture::api(u"Authentication/UpdateProfile"_s), DevReply::json(true));
    PageNavigator *navigator = startApp();
    auto *page = new ProfilePage(m_fixture->client.get());
    navigator->push(page, u"/profile"_s);
    if (!waitUntil([page] { return !page->isLoading() && page->formUsable(); }))
        return {};
    AccountTextField *name = page->field(u"name"_s);
    const QString path = PortalFixture::api(u"Authentication/UpdateProfile"_s);
    return {name->lineEdit(), name->lineEdit()->findChild<LengthLimit *>(), [this, page = QPointer(page), path] {
                const int before = server().requestCount(path);
                await(page->save());
                if (server().requestCount(path) == before)
                    return std::optional<QString>();
                return std::optional(server().requestsTo(path).last().jsonBody().value(u"name"_s).toString());
            }};
}

// The shareholder's message, its "موضوع": at most 120, sent with the message.
OpenedLine SingleLineEntryTest::openMessageSubject()
{
    m_fixture->signIn();
    server().reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                   DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s}, {u"displayName"_s, u"سارا"_s}, {u"isShareholder"_s, true}}));
    await(m_fixture->client->refreshProfile());
    server().reply("POST", PortalFixture::api(u"Shareholder/SendShareholderMessage"_s), DevReply::json(true));
    PageNavigator *navigator = startApp();
    PortalClient *client = m_fixture->client.get();
    QWidget *page = memberAreaPage(client, u"پیام خصوصی سهامدار"_s, [client] { return new ShareholderMessage(client); });
    navigator->push(page, u"/shareholding/message"_s);
    ShareholderMessage *form = nullptr;
    if (!waitUntil([&] { return (form = page->findChild<ShareholderMessage *>()) != nullptr; }))
        return {};
    form->bodyField()->setText(u"زمان مجمع را اعلام کنید."_s);
    const QString path = PortalFixture::api(u"Shareholder/SendShareholderMessage"_s);
    return {form->subjectField()->lineEdit(), form->subjectField()->lengthLimit(), [this, form = QPointer(form), path] {
                const int before = server().requestCount(path);
                QSignalSpy finished(form, &ShareholderMessage::sendFinished);
                form->send();
                if (!finished.wait(waitCapMs) || server().requestCount(path) == before)
                    return std::optional<QString>();
                return std::optional(server().requestsTo(path).last().jsonBody().value(u"subject"_s).toString());
            }};
}

void SingleLineEntryTest::theMiddleButtonPutsInWholeCharacters_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("room"); // units left in the field
    QTest::addColumn<QString>("kept");
    for (const auto &[field, limit] : {std::pair{"profile name", 50}, std::pair{"message subject", 120}}) {
        QTest::addRow("%s: an emoji with one unit of room", field) << QByteArray(field) << limit << thumbsUp << 1 << QString();
        QTest::addRow("%s: a flag with three units of room", field) << QByteArray(field) << limit << flagOfIran << 3 << QString();
        QTest::addRow("%s: a non-joiner at the limit", field) << QByteArray(field) << limit << joinedLetters << 2 << joinedLetters.left(1);
        QTest::addRow("%s: a text that fits", field) << QByteArray(field) << limit << joinedLetters << 4 << joinedLetters;
    }
}

// A field filled but for its room, then the middle button pressed in it over a selection made
// elsewhere: what fits goes in where the press put the caret, whole characters, the field says
// when it cut, and what is sent is what the field shows.
void SingleLineEntryTest::theMiddleButtonPutsInWholeCharacters()
{
    QFETCH(QByteArray, field);
    QFETCH(int, limit);
    QFETCH(QString, selection);
    QFETCH(int, room);
    QFETCH(QString, kept);
    const OpenedLine opened = open(field);
    QVERIFY(opened.line);
    QVERIFY(opened.limit);
    QCOMPARE(opened.limit->limit(), limit);
    const QString start(limit - room, u'ب');
    opened.line->setText(start);
    const QPoint point = opened.line->rect().center();
    const int at = opened.line->cursorPositionAt(point);

    const SelectionClipboard::StandIn selected(selection);
    QTest::mouseClick(opened.line, Qt::MiddleButton, Qt::NoModifier, point);
    const QString shown = start.left(at) + kept + start.mid(at);
    QCOMPARE(opened.line->text(), shown);
    const bool cut = kept != selection;
    QCOMPARE(opened.limit->wasCut(), cut);
    QCOMPARE(opened.limit->lineBlock()->isVisibleTo(opened.line->window()), cut);
    QCOMPARE(opened.send(), std::optional(shown));
}

void SingleLineEntryTest::aPastedLineBreakIsASpace_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("way"); // "keys" or "middle"
    QTest::addColumn<QString>("put");
    QTest::addColumn<QString>("shown");
    for (const char *field : {"profile name", "message subject"}) {
        for (const QString &way : {u"keys"_s, u"middle"_s}) {
            const QByteArray w = way.toLatin1();
            QTest::addRow("%s, %s: a Windows line break", field, w.constData())
                << QByteArray(field) << way << u"ab\r\ncd"_s << u"ab cd"_s;
            QTest::addRow("%s, %s: lone line feeds and returns", field, w.constData())
                << QByteArray(field) << way << u"a\nb\rc"_s << u"a b c"_s;
        }
    }
}

// Lines pasted into an empty single-line field go in as one line, a space for each break, and
// are sent so.
void SingleLineEntryTest::aPastedLineBreakIsASpace()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, way);
    QFETCH(QString, put);
    QFETCH(QString, shown);
    const OpenedLine opened = open(field);
    QVERIFY(opened.line);
    opened.line->clear();
    if (way == u"middle"_s) {
        const SelectionClipboard::StandIn selected(put);
        QTest::mouseClick(opened.line, Qt::MiddleButton, Qt::NoModifier, opened.line->rect().center());
    } else {
        QGuiApplication::clipboard()->setText(put);
        QTest::keySequence(opened.line, QKeySequence::Paste);
    }
    QCOMPARE(opened.line->text(), shown);
    QVERIFY(!opened.limit->wasCut());
    QCOMPARE(opened.send(), std::optional(shown));
}

// The registration's "شمارهٔ موبایل": a Persian digit typed after "0912" becomes "3"; Ctrl+Z
// gives back "0912", again the number before it, and redo brings both back; the rest typed, the
// number asked for is the one shown.
void SingleLineEntryTest::undoGivesBackTheNumberBeforeARewrittenKey()
{
    server().reply("GET", PortalFixture::api(u"Setting/GetPublic"_s),
                   DevReply::json(QJsonObject{{u"registrationEmailEnabled"_s, false}, {u"registrationMobileEnabled"_s, true}}));
    server().route("POST", PortalFixture::api(u"Altcha/Create"_s), [](const RecordedRequest &request) {
        return DevReply::json(devserver::DevAltcha::challengeText(request.jsonBody().value(u"purpose"_s).toString()));
    });
    server().reply("POST", PortalFixture::api(u"Authentication/Register"_s), DevReply::failure(u"بعداً دوباره تلاش کنید."_s));
    PageNavigator *navigator = startApp();
    auto *page = new RegistrationPage(m_fixture->client.get());
    navigator->push(page, u"/register"_s);
    QVERIFY(waitUntil([page] { return !page->isLoading() && page->contactField(); }));
    QVERIFY(page->mobileChosen());
    AccountTextField *mobile = page->contactField();
    QCOMPARE(mobile->label(), u"شمارهٔ موبایل"_s);
    QLineEdit *line = mobile->lineEdit();
    line->setFocus(Qt::OtherFocusReason);
    QVERIFY(waitUntil([line] { return line->hasFocus(); }));

    QTest::keyClicks(line, u"0912"_s);
    QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, u"۳"_s, Qt::NoModifier);
    QCOMPARE(line->text(), u"09123"_s);
    QTest::keySequence(line, QKeySequence::Undo);
    QCOMPARE(line->text(), u"0912"_s);
    QCOMPARE(line->cursorPosition(), 4);
    QTest::keySequence(line, QKeySequence::Undo);
    QCOMPARE(line->text(), u"091"_s);
    QTest::keySequence(line, QKeySequence::Redo);
    QTest::keySequence(line, QKeySequence::Redo);
    QCOMPARE(line->text(), u"09123"_s);

    QTest::keyClicks(line, u"456789"_s);
    QCOMPARE(line->text(), u"09123456789"_s);
    const QString path = PortalFixture::api(u"Authentication/Register"_s);
    page->primaryButton()->click();
    QVERIFY(waitUntil([&] { return server().requestCount(path) == 1 && !page->isBusy(); }));
    QCOMPARE(server().requestsTo(path).first().jsonBody().value(u"mobile"_s).toString(), u"09123456789"_s);
}

KORVATH_TEST_MAIN(SingleLineEntryTest)
#include "single_line_entry_test.moc"

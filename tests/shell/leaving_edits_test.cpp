// The shell's own ways out of a page, a tab of the bottom bar and an entry of the drawer (and,
// for an article's comment, the app bar's back arrow), over forms that hold what the user
// typed: a reader's contact form and comment, a member's profile and private message, and a
// registration whose contact is already verified. Each asks first; staying keeps the tab, the
// page and what was typed, leaving opens the tab (or the page under it). Against the stand-in
// server.
#include "account/account_text_field.h"
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/page_navigator.h"
#include "corporate/members/corporate_pages.h"
#include "corporate/members/shareholder_message.h"
#include "core/kit/portal_page_app_bar.h"
#include "news/article_comments.h"
#include "news/article_page.h"
#include "news/contact_page.h"
#include "news/native_contact_form.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_drawer.h"

#include "await_task.h"
#include "dev_altcha.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "started_portal_app.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

QString api(const QString &action)
{
    return PortalFixture::api(action);
}

// Converts to UTC before formatting, so the text ends in Z and keeps its milliseconds, as in
// 2026-01-01T10:00:00.000Z. A local time formatted directly would carry no zone and could be read
// hours off.
QString isoUtcText(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// A page with a form, what to type into it, and whether what was typed is still there.
struct OpenedForm
{
    // Turns null by itself when the page is destroyed, which is how the test sees that the form is
    // gone. It is also null in the empty OpenedForm an opener returns when its page was not ready
    // in time.
    QPointer<QWidget> page;
    // Most of these closures read a field through a plain pointer, so call this while the page is
    // alive. In an empty OpenedForm it holds no function, so check page first.
    std::function<bool()> typedKept;
};

} // namespace

// One data-driven test: init() builds a fresh server, client and dialog script for a row, an open
// function brings one form to the state of holding typed text, and the test body then tries to
// leave it twice, first refused and then accepted.
class LeavingEditsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tabsAndDrawerAskFirst_data();
    void tabsAndDrawerAskFirst();

private:
    PortalApp *startApp(bool member);
    OpenedForm openContactForm(PageNavigator *navigator);
    OpenedForm openArticleComment(PageNavigator *navigator);
    OpenedForm openProfile(PageNavigator *navigator);
    OpenedForm openMessage(PageNavigator *navigator);
    OpenedForm openRegistration(PageNavigator *navigator);
    // Dereferences the fixture, so it is usable from init() until cleanup() resets it.
    devserver::DevServer &server() { return m_fixture->server; }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
};

// Qt Test runs this before each data row, so no reply, dialog answer or page carries over from one
// row to the next. The replies are in place before the test body starts the app.
void LeavingEditsTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    server().reply("GET", api(u"UserSettings/GetMine"_s), DevReply::json(QJsonObject{{u"theme"_s, u"light"_s}, {u"revision"_s, 2}}));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(QJsonArray()));
}

void LeavingEditsTest::cleanup()
{
    // The window goes first because its pages were given the client that the fixture owns;
    // resetting the fixture earlier would leave them with a dangling pointer.
    m_window.reset();
    // deleteLater() only posts an event. Delivering those events here, for all receivers, destroys
    // the remaining widgets while the dialogs and the fixture still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.reset();
    m_fixture.reset();
}

// Signing in and loading the profile come before the app starts, so the shell is built with the
// member already known. Without member, the app starts with no sign-in.
PortalApp *LeavingEditsTest::startApp(bool member)
{
    if (member) {
        m_fixture->signIn();
        // A shareholder with a profile to edit.
        server().reply("GET", api(u"Authentication/GetProfile"_s),
                       DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s},
                                                  {u"displayName"_s, u"سارا"_s},
                                                  {u"firstName"_s, u"سارا"_s},
                                                  {u"lastName"_s, u"محمدی"_s},
                                                  {u"isShareholder"_s, true}}));
        // Waits for the profile to arrive from the reply registered just above, which is why that
        // reply has to come first.
        await(m_fixture->client->refreshProfile());
    }
    return startedPortalApp(*m_fixture, m_window);
}

OpenedForm LeavingEditsTest::openContactForm(PageNavigator *navigator)
{
    // The field id 1 in this reply is the one textField(1) looks up below; change them together.
    server().reply("GET", api(u"DynamicForm/GetContactForm"_s),
                   DevReply::json(QJsonObject{{u"id"_s, 7},
                                              {u"title"_s, u"پیام به تحریریه"_s},
                                              {u"fields"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"fieldType"_s, 2}, {u"label"_s, u"پیام"_s}}}}}));
    auto *page = new ContactPage(m_fixture->client.get());
    navigator->push(page, u"/contact"_s);
    // The form is built from the server's reply, so the form and its field can both be missing
    // right after the push. A timeout returns an empty OpenedForm, which fails the caller's check
    // of page.
    if (!waitUntil([page] { return page->form() && page->form()->textField(1); }))
        return {};
    FormTextField *field = page->form()->textField(1);
    field->setText(u"سلام به تحریریه"_s);
    return {page, [field] { return field->text() == u"سلام به تحریریه"_s; }};
}

OpenedForm LeavingEditsTest::openArticleComment(PageNavigator *navigator)
{
    constexpr qint64 articleId = 501;
    server().reply("GET", api(u"Post/GetPostDetails"_s),
                   DevReply::json(QJsonObject{{u"id"_s, articleId},
                                              {u"title"_s, u"پیروزی تاروان"_s},
                                              {u"content"_s, u"<p>متن خبر</p>"_s},
                                              {u"publishDate"_s, u"2026-12-13T11:30:00"_s},
                                              {u"commentStatus"_s, true}}));
    server().reply("POST", api(u"Post/IncreaseVisitCount"_s), DevReply::json(true));
    server().reply("POST", api(u"Comment/GetComments"_s), DevReply::json(QJsonArray()));
    auto *page = new ArticlePage(m_fixture->client.get(), articleId);
    navigator->push(page, u"/article"_s);
    // The comment section may not exist yet just after the push, so its field is fetched once the
    // wait has succeeded.
    if (!waitUntil([page] { return page->comments() != nullptr; }))
        return {};
    QTextEdit *comment = page->comments()->contentField();
    comment->setPlainText(u"گل دوم دیدنی بود."_s);
    return {page, [comment] { return comment->toPlainText() == u"گل دوم دیدنی بود."_s; }};
}

// Needs startApp(true), which supplies the signed-in member and the profile to edit.
OpenedForm LeavingEditsTest::openProfile(PageNavigator *navigator)
{
    server().reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
    auto *page = new ProfilePage(m_fixture->client.get());
    navigator->push(page, u"/profile"_s);
    if (!waitUntil([page] { return !page->isLoading(); }))
        return {};
    AccountTextField *name = page->field(u"name"_s);
    // Differs from the names in the profile reply, so a profile loaded again over the field could
    // not pass for the kept text.
    name->setText(u"سارا جان"_s);
    return {page, [name] { return name->text() == u"سارا جان"_s; }};
}

OpenedForm LeavingEditsTest::openMessage(PageNavigator *navigator)
{
    PortalClient *client = m_fixture->client.get();
    // The page receives a factory, not a finished form, so the form is looked up by type until it
    // appears. The lambda copies the client pointer and does not depend on this function's locals.
    QWidget *page = memberAreaPage(client, u"پیام خصوصی سهامدار"_s, [client] { return new ShareholderMessage(client); });
    navigator->push(page, u"/shareholding/message"_s);
    if (!waitUntil([page] { return page->findChild<ShareholderMessage *>() != nullptr; }))
        return {};
    auto *form = page->findChild<ShareholderMessage *>();
    form->subjectField()->setText(u"مجمع سالانه"_s);
    form->bodyField()->setText(u"زمان مجمع را اعلام کنید."_s);
    return {page, [form] {
                return form->subjectField()->text() == u"مجمع سالانه"_s
                       && form->bodyField()->text() == u"زمان مجمع را اعلام کنید."_s;
            }};
}

// Walks the page through its real steps: contact at the start, code at step 1, password at step 2.
// The typed text under test is the password, entered after the contact has been verified.
OpenedForm LeavingEditsTest::openRegistration(PageNavigator *navigator)
{
    server().reply("GET", api(u"Setting/GetPublic"_s),
                   DevReply::json(QJsonObject{{u"registrationEmailEnabled"_s, true}, {u"registrationMobileEnabled"_s, false}}));
    // A handler instead of a fixed reply, because the challenge depends on the purpose named in
    // the request.
    server().route("POST", api(u"Altcha/Create"_s), [](const RecordedRequest &request) {
        return DevReply::json(devserver::DevAltcha::challengeText(request.jsonBody().value(u"purpose"_s).toString()));
    });
    // One address serves both stages. Stage 2 gets the password setup token; a different or absent
    // stage gets the answer that a code was sent.
    server().route("POST", api(u"Authentication/Register"_s), [](const RecordedRequest &request) {
        if (request.jsonBody().value(u"stage"_s).toInt() == 2)
            return DevReply::json(QJsonObject{{u"requiresPasswordSetup"_s, true}, {u"passwordSetupToken"_s, u"setup-1"_s}});
        // The three times come from one reading of the clock, so the gaps are exact: at 10:00:00
        // the code expires at 10:02:00 and can be sent again at 10:00:45.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return DevReply::json(QJsonObject{{u"otpSent"_s, true},
                                          {u"otpLength"_s, 6},
                                          {u"expiresAtUtc"_s, isoUtcText(now.addSecs(120))},
                                          {u"resendAtUtc"_s, isoUtcText(now.addSecs(45))},
                                          {u"serverTimeUtc"_s, isoUtcText(now)}});
    });
    auto *page = new RegistrationPage(m_fixture->client.get());
    navigator->push(page, u"/register"_s);
    if (!waitUntil([page] { return !page->isLoading(); }))
        return {};
    page->contactField()->setText(u"fan@example.org"_s);
    page->primaryButton()->click();
    if (!waitUntil([page] { return !page->isBusy() && page->step() == 1; }))
        return {};
    // Six digits, to match otpLength above. No button is pressed here: the wait for step 2 relies
    // on the page going on once the code is complete.
    page->codeField()->input()->setText(u"246810"_s);
    if (!waitUntil([page] { return page->step() == 2; }))
        return {};
    page->passwordField()->setText(u"hamrah-1404"_s);
    page->repeatField()->setText(u"hamrah-1404"_s);
    // This closure calls the page itself, so it holds a guarded pointer and answers false once the
    // page is destroyed. It also checks the step, since falling back to an earlier one would lose
    // the verified contact.
    QPointer<RegistrationPage> guard(page);
    return {page, [guard] { return guard && guard->step() == 2 && guard->passwordField()->text() == u"hamrah-1404"_s; }};
}

void LeavingEditsTest::tabsAndDrawerAskFirst_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("way");
    // Five forms by two ways give ten rows; the back arrow below makes eleven. The names are
    // compared as text in the test, where an unknown form would fall through to registration and
    // an unknown way to the drawer.
    for (const char *form : {"contact form", "article comment", "profile", "shareholder message", "registration"}) {
        for (const char *way : {"bottom bar", "drawer"})
            QTest::addRow("%s, %s", form, way) << QByteArray(form) << QByteArray(way);
    }
    QTest::newRow("article comment, back arrow") << QByteArray("article comment") << QByteArray("back arrow");
}

void LeavingEditsTest::tabsAndDrawerAskFirst()
{
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, way);
    const bool member = form == "profile" || form == "shareholder message";
    PortalApp *app = startApp(member);
    PortalShell *shell = app->shell();
    PageNavigator *content = shell->contentNavigator();
    // None of the forms starts on the sports tab, so choosing sports is a real change of tab in
    // the bar and drawer rows.
    const PortalTab from = form == "contact form" || form == "article comment" ? PortalTab::Home
                           : form == "shareholder message"                  ? PortalTab::Shareholding
                                                                            : PortalTab::Account;
    shell->changeTab(from);
    QCOMPARE(shell->currentTab(), from);

    OpenedForm opened = form == "contact form"          ? openContactForm(content)
                        : form == "article comment"     ? openArticleComment(content)
                        : form == "profile"             ? openProfile(content)
                        : form == "shareholder message" ? openMessage(content)
                                                        : openRegistration(content);
    QVERIFY(opened.page);
    // Makes sure the page counts as changed before the way out is tried; otherwise no question
    // would be due and the checks below would mean nothing.
    KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(opened.page));
    QVERIFY(opened.typedKept());

    // Counts the form's own page, so going back one page should give depth - 1.
    const int depth = content->depth();
    // The way out: the sports tab, or the page under this one.
    auto chooseSports = [&] {
        if (way == "back arrow") {
            auto *bar = opened.page->findChild<PortalPageAppBar *>();
            QVERIFY(bar && bar->backButton());
            QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        } else if (way == "bottom bar") {
            // The button is found by object name, the prefix followed by the tab's name.
            auto *entry = shell->bottomBar()->findChild<QAbstractButton *>(u"portal-tab-"_s + portalTabName(PortalTab::Sports));
            QVERIFY(entry);
            QTest::mouseClick(entry, Qt::LeftButton);
        } else {
            shell->openDrawer();
            QVERIFY(shell->drawer()->trigger(u"مسابقات و جدول‌ها"_s));
        }
    };

    // "ماندن": the tab, the page and what was typed stay.
    m_dialogs->answer(false);
    // The answer was queued before the click, so it is ready whenever the question comes up.
    chooseSports();
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
    const DialogRequest asked = m_dialogs->requests.first();
    QCOMPARE(asked.message, PageNavigator::unsavedChangesQuestion());
    QCOMPARE(asked.options, QStringList{PageNavigator::leaveWithoutSavingLabel()});
    QCOMPARE(asked.cancelLabel, PageNavigator::stayLabel());
    // Waits until the answer has been taken, then lets pending events run. Checking at once could
    // pass merely because an unwanted change of tab had not happened yet.
    KORVATH_TRY_COMPARE(m_dialogs->pendingAnswers(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(shell->currentTab(), from);
    // Checked apart from the shell's tab, because the bar could mark the tapped entry although the
    // shell stayed where it was.
    QCOMPARE(shell->bottomBar()->current(), from);
    QCOMPARE(content->top(), opened.page.data());
    QCOMPARE(content->depth(), depth);
    QVERIFY(opened.page->isVisible());
    QVERIFY(opened.typedKept());

    // "خروج بدون ذخیره": the tab opens at its root (or the page under this one shows), the form
    // is gone.
    m_dialogs->answer(true);
    // The same way out again: having stayed once must not silence the question, hence two requests
    // in total below.
    chooseSports();
    const PortalTab to = way == "back arrow" ? from : PortalTab::Sports;
    // The page's destruction may come after the click, so this waits for the pointer to turn null.
    // From here on typedKept must not be called, as its field is gone.
    KORVATH_TRY_VERIFY(!opened.page);
    QCOMPARE(m_dialogs->requests.size(), 2);
    QCOMPARE(shell->currentTab(), to);
    QCOMPARE(shell->bottomBar()->current(), to);
    // From a depth of 2 the back arrow leaves 1; the bar and the drawer land on the root of the
    // sports tab, also 1, whatever the depth was before.
    QCOMPARE(content->depth(), way == "back arrow" ? depth - 1 : 1);
}

KORVATH_TEST_MAIN(LeavingEditsTest)
#include "leaving_edits_test.moc"

// What answers a press lies where the reader sees it, in the shell as the client runs: an
// article's comment outcome and a limit's line after a paste, a refused form's first field in
// error with its message (a reader's form or a console page's), all inside the view and clear of
// the floating bottom bar; the snack bar leaves the focused control uncovered; and a page a press
// pushes comes with its app bar and a way back. Against the stand-in server, each control reached low on the page as the
// keyboard reaches it (brought just clear of the bar) and pressed with Enter.
#include "account/account_text_field.h"
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "admin_console/content_edit_page.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/content_resource.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/selection_option.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "news/article_comments.h"
#include "news/article_page.h"
#include "news/contact_page.h"
#include "news/native_contact_form.h"
#include "news/survey_form.h"
#include "news/survey_page.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "channel_sync/sync_screen.h"
#include "core/kit/chip.h"
#include "core/state/clock.h"
#include "shell/portal_bottom_bar.h"
#include "sports/squad_stats_page.h"
#include "system_admin/security_logging_tools.h"

#include "await_task.h"
#include "demo_stand_in.h"
#include "dev_altcha.h"
#include "out_of_view.h"
#include "portal_fixture.h"
#include "shown_widgets.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"
#include "nothing_under_way.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

QString answeredApi(const QString &action)
{
    return PortalFixture::api(action);
}

// The instant goes to UTC before it is formatted, so the text ends in Z and cannot be read as
// local time.
QString utcStamp(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// The part of a widget the reader sees in the window: cut to the view of every scroll area
// around it and to what lies above the shell's bottom bar.
QRect seenPart(PortalShell *shell, const QWidget *widget)
{
    // Everything below is worked out in the window's coordinates. A scroll area's viewport and the
    // widget can only be cut against each other once both are mapped to the same origin.
    const QWidget *window = widget->window();
    QRect seen(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // The walk goes on past the first scroll area found: nested ones each cut the rectangle
    // further, and once the widget is out of one view the result stays empty.
    for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        // The cut applies only to what lies inside the area's scrolled content. Something that
        // belongs to the area but stands beside that content, such as its scroll bar, is not
        // limited by the viewport.
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            seen &= QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
    }
    QWidget *bar = shell->bottomBar();
    // The last cut keeps the rows from the window's top down to the bar's top. With the bar at
    // 740, a widget 60 rows high that starts at 700 keeps 40 of them.
    return seen & QRect(0, 0, window->width(), bar->mapTo(window, QPoint(0, 0)).y());
}

// Empty when the widget stands whole in view, clear of the bottom bar; else how much is hidden.
QString notWhollySeen(PortalShell *shell, const QWidget *widget)
{
    // Null and hidden widgets are answered first, since seenPart reads the widget's geometry
    // without a check. Qt's isVisible() stays true for a widget scrolled out of view or covered,
    // so it cannot replace the measure below.
    if (!widget || !widget->isVisible())
        return u"not shown"_s;
    const QRect seen = seenPart(shell, widget);
    // The seen part is cut out of the widget's own rectangle and can never be larger, so equal
    // sizes mean that nothing was cut on any side.
    if (seen.size() == widget->size())
        return {};
    const QWidget *window = widget->window();
    // The text serves as the failure message. For a widget 48 rows high at 720 with the bar at
    // 740, 20 rows are seen and it reports 28 of 48 hidden. A widget cut only at its side also
    // gets a text, with 0 rows counted as hidden, so callers test for an empty string and not for
    // the number.
    return u"%1 of its %2 rows hidden: it stands at %3 to %4 in the window, the bottom bar from %5 (%6)"_s
        .arg(widget->height() - (seen.isEmpty() ? 0 : seen.height()))
        .arg(widget->height())
        .arg(widget->mapTo(window, QPoint(0, 0)).y())
        .arg(widget->mapTo(window, QPoint(0, widget->height())).y())
        .arg(shell->bottomBar()->mapTo(window, QPoint(0, 0)).y())
        .arg(outOfView(widget));
}

// Whether a widget is shown whole or not at all: not half hidden at an edge of the view or
// under the bottom bar.
bool wholeOrAway(PortalShell *shell, const QWidget *widget)
{
    // This goes by geometry alone and does not ask whether the widget is visible. A widget
    // scrolled wholly away gives an empty rectangle and passes.
    const QRect seen = seenPart(shell, widget);
    return seen.isEmpty() || seen.size() == widget->size();
}

// A control reached low on the page as the keyboard reaches it: the focus on it, brought into
// view just clear of the bottom bar.
void reachLow(QWidget *control)
{
    // Waiting layouts are settled first, because the scroll is worked out from where the control
    // stands now. The Tab reason makes Qt treat the focus as arriving by keyboard and not by a
    // click.
    settleLayouts();
    control->setFocus(Qt::TabFocusReason);
    bringIntoView(control);
}

// The line of a form field's message.
QWidget *errorBlockOf(FormTextField *field)
{
    // The block is found by its text, so the field must have a message when this is called: with
    // an empty errorText() a visible block without text would match. The caller below checks for
    // that first.
    for (TextBlock *block : field->findChildren<TextBlock *>()) {
        if (block->isVisible() && block->text() == field->errorText())
            return block;
    }
    return nullptr;
}

// Runs `then` once the watched widget is enabled again, first among what the event loop handles
// next, ahead of what the code that enabled it goes on to ask for.
class OnceEnabledAgain : public QObject
{
public:
    // The watched widget is not owned. The filter ends by itself when either object is destroyed,
    // but whatever the callback captures must live as long as this object does.
    OnceEnabledAgain(QWidget *watched, std::function<void()> then) : m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

    // The emptied callback is itself the record that it ran, so no separate flag is kept. An
    // object made with an empty function would report true from the start.
    bool ran() const { return !m_then; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // EnabledChange arrives when a widget is disabled as well, hence the look at isEnabled().
        // The filter is called from inside setEnabled(), with the enabling code still on the
        // stack, so the callback is posted and not run here. High priority puts it ahead of the
        // normal events already queued or posted afterwards.
        if (event->type() == QEvent::EnabledChange && m_then && static_cast<QWidget *>(watched)->isEnabled())
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        // The event is passed on, so the widget still reacts to the change as it would without the
        // filter.
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // The callback is taken out before it is called. If the widget is switched off and on
        // again before or during the call, a second posted event finds nothing left and does
        // nothing.
        if (const std::function<void()> then = std::exchange(m_then, nullptr))
            then();
        return true;
    }

private:
    std::function<void()> m_then;
};

QWidget *pushedTop(PortalShell *shell, int depth)
{
    // The depth counts the root page, so 2 means one page pushed on top of it. Null for any other
    // depth lets a caller poll this until the push has happened.
    PageNavigator *content = shell->contentNavigator();
    return content->depth() == depth ? content->top() : nullptr;
}

} // namespace

class AnswersInViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sentCommentIsAnsweredInView();
    void pastedCommentsLimitLineInView();
    void refusedFormShowsItsFirstFieldInError_data();
    void refusedFormShowsItsFirstFieldInError();
    void snackBarLeavesTheFocusedControlUncovered();
    void pressAnswersComeIntoView_data();
    void pressAnswersComeIntoView();
    void pushedStatisticsHaveAWayBack();
    void dateListsOpenInsideTheWindow_data();
    void dateListsOpenInsideTheWindow();

private:
    PortalApp *startApp(bool member);
    // These helpers return null when their page does not come up in time, and the caller checks
    // the pointer. QVERIFY leaves its function with a bare return, so it cannot stand in a
    // function that returns a value.
    ArticleComments *openArticle(PageNavigator *navigator);
    ProfilePage *openProfile(PageNavigator *navigator);
    ContactPage *openContactForm(PageNavigator *navigator);
    RegistrationPage *openPasswordStep(PageNavigator *navigator);
    // A console page for staff, pushed as the shell pushes pages, once it shows its footer.
    template<typename Page>
    Page *openConsolePage(PageNavigator *navigator, Page *page);
    devserver::DevServer &server() { return m_fixture->server; }

    std::unique_ptr<PortalFixture> m_fixture;
    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<QWidget> m_window;
};

void AnswersInViewTest::initTestCase()
{
    // These settings hold for the whole process and are made before the first widget exists, so
    // every window in the run is laid out right to left from the start.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Motion::instance().setReduced(true);
    installAreaHooks();
    ThemeController::instance();
    FocusMarks::install();
}

void AnswersInViewTest::init()
{
    // Qt Test calls this before every test function and every data row. Each row gets its own
    // server and client, so a reply laid for one row cannot answer another.
    m_fixture = std::make_unique<PortalFixture>();
}

void AnswersInViewTest::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_standIn.reset();
    m_fixture.reset();
}

void AnswersInViewTest::cleanupTestCase()
{
    // Motion is one shared instance, so the setting made in initTestCase() is put back.
    Motion::instance().setReduced(false);
}

PortalApp *AnswersInViewTest::startApp(bool member)
{
    // The replies are laid before the app starts, so they are in place for whatever it asks for
    // while starting.
    server().reply("GET", answeredApi(u"UserSettings/GetMine"_s), DevReply::json(QJsonObject{{u"theme"_s, u"light"_s}, {u"revision"_s, 2}}));
    server().reply("POST", answeredApi(u"Post/GetPostList"_s), DevReply::json(QJsonArray()));
    // A member is signed in and the profile fetched to its end before the app is built, so the app
    // starts with the member known and not as a guest who turns into one midway.
    if (member) {
        m_fixture->signIn();
        // The profile comes complete. In the test that empties the name, the name is therefore the
        // field the test itself put in error.
        server().reply("GET", answeredApi(u"Authentication/GetProfile"_s),
                       DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s},
                                                  {u"displayName"_s, u"سارا"_s},
                                                  {u"firstName"_s, u"سارا"_s},
                                                  {u"lastName"_s, u"محمدی"_s},
                                                  {u"email"_s, u"sara@example.org"_s},
                                                  {u"isEmailVerified"_s, true},
                                                  {u"countryCode"_s, u"+98"_s},
                                                  {u"mobile"_s, u"9123456789"_s},
                                                  {u"nationalCode"_s, u"0012345679"_s}}));
        await(m_fixture->client->refreshProfile());
    }
    return startedPortalApp(*m_fixture, m_window);
}

// An article long enough that its comment form lies below the first view.
ArticleComments *AnswersInViewTest::openArticle(PageNavigator *navigator)
{
    // The id is only a label shared by the details reply and the page. The twelve paragraphs below
    // are what make the article long, and fewer could leave the form in the first view, where
    // nothing would need to scroll.
    constexpr qint64 articleId = 501;
    QString content;
    for (int paragraph = 0; paragraph < 12; ++paragraph)
        content += u"<p>تاروان در نیمهٔ دوم با دو گل بازی را برگرداند و به صدر جدول رسید.</p>"_s;
    server().reply("GET", answeredApi(u"Post/GetPostDetails"_s),
                   DevReply::json(QJsonObject{{u"id"_s, articleId},
                                              {u"title"_s, u"پیروزی تاروان"_s},
                                              {u"content"_s, content},
                                              {u"publishDate"_s, u"2026-12-13T11:30:00"_s},
                                              {u"commentStatus"_s, true}}));
    server().reply("POST", answeredApi(u"Post/IncreaseVisitCount"_s), DevReply::json(true));
    server().reply("POST", answeredApi(u"Comment/GetComments"_s), DevReply::json(QJsonArray()));
    server().reply("POST", answeredApi(u"Altcha/Create"_s), DevReply::json(QJsonObject{{u"challenge"_s, u"c-1"_s}, {u"salt"_s, u"s"_s}}));
    server().reply("POST", answeredApi(u"Comment/Create"_s), DevReply::json(true));
    auto *page = new ArticlePage(m_fixture->client.get(), articleId);
    navigator->push(page, u"/article"_s);
    // The send button shows that the form is built, and the wait for calm lets the remaining
    // replies arrive. A reply that came later could move the form after a test had measured it.
    if (!waitUntil([page] { return page->comments() && page->comments()->sendButton()->isVisible(); })
        || !waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}))
        return nullptr;
    return page->comments();
}

ProfilePage *AnswersInViewTest::openProfile(PageNavigator *navigator)
{
    server().reply("GET", answeredApi(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"requireVerifiedContact"_s, false}}));
    // The save is accepted by default. The test of a refused save lays another reply on this same
    // path once the page is open.
    server().reply("POST", answeredApi(u"Authentication/UpdateProfile"_s), DevReply::json(true));
    auto *page = new ProfilePage(m_fixture->client.get());
    navigator->push(page, u"/profile"_s);
    if (!waitUntil([page] { return !page->isLoading() && page->formUsable() && page->saveButton()->isVisible(); }))
        return nullptr;
    return page;
}

ContactPage *AnswersInViewTest::openContactForm(PageNavigator *navigator)
{
    // The id serves as the order too, so the fields stand from 1 to 6 and every one is required.
    // Sent empty, the form has field 1 as its first error, and the tests rely on these numbers
    // when they ask for textField(1), textField(5) and chips(6).
    auto field = [](int id, int type, const QString &label) {
        return QJsonObject{{u"id"_s, id}, {u"fieldType"_s, type}, {u"label"_s, label}, {u"isRequired"_s, true}, {u"order"_s, id}};
    };
    QJsonObject choice = field(6, 6, u"نوع پیام"_s);
    choice.insert(u"options"_s, QJsonArray{u"پیشنهاد"_s, u"انتقاد"_s, u"سایر"_s});
    server().reply("GET", answeredApi(u"DynamicForm/GetContactForm"_s),
                   DevReply::json(QJsonObject{{u"id"_s, 7},
                                              {u"title"_s, u"پیام به تحریریه"_s},
                                              {u"fields"_s, QJsonArray{field(1, 1, u"نام و نام خانوادگی"_s),
                                                                       field(2, 3, u"ایمیل"_s),
                                                                       field(3, 4, u"شمارهٔ موبایل"_s),
                                                                       field(4, 1, u"موضوع"_s),
                                                                       field(5, 2, u"پیام"_s), choice}}}));
    auto *page = new ContactPage(m_fixture->client.get());
    navigator->push(page, u"/contact"_s);
    // The form and its button do not exist until the form's description has arrived, so each
    // pointer is checked before the next is followed.
    if (!waitUntil([page] { return page->form() && page->form()->sendButton() && page->form()->sendButton()->isVisible(); }))
        return nullptr;
    return page;
}

RegistrationPage *AnswersInViewTest::openPasswordStep(PageNavigator *navigator)
{
    // Only email registration is switched on, which matches the address typed below.
    server().reply("GET", answeredApi(u"Setting/GetPublic"_s),
                   DevReply::json(QJsonObject{{u"registrationEmailEnabled"_s, true}, {u"registrationMobileEnabled"_s, false}}));
    // A route and not a fixed reply, because the challenge has to be made for the purpose named in
    // each request.
    server().route("POST", answeredApi(u"Altcha/Create"_s), [](const RecordedRequest &request) {
        return DevReply::json(devserver::DevAltcha::challengeText(request.jsonBody().value(u"purpose"_s).toString()));
    });
    // One path answers both calls of the registration. The first, with the address, is not stage 2
    // and gets the code's details; the second, with the code, is stage 2 and gets the token that
    // leads to the password step.
    server().route("POST", answeredApi(u"Authentication/Register"_s), [](const RecordedRequest &request) {
        if (request.jsonBody().value(u"stage"_s).toInt() == 2)
            return DevReply::json(QJsonObject{{u"requiresPasswordSetup"_s, true}, {u"passwordSetupToken"_s, u"setup-1"_s}});
        // The clock is read once for each request and all three stamps come from that reading. The
        // code therefore lasts exactly 120 seconds and may be sent again after 45, counted from
        // the server time in the same reply.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return DevReply::json(QJsonObject{{u"otpSent"_s, true},
                                          {u"otpLength"_s, 6},
                                          {u"expiresAtUtc"_s, utcStamp(now.addSecs(120))},
                                          {u"resendAtUtc"_s, utcStamp(now.addSecs(45))},
                                          {u"serverTimeUtc"_s, utcStamp(now)}});
    });
    auto *page = new RegistrationPage(m_fixture->client.get());
    navigator->push(page, u"/register"_s);
    if (!waitUntil([page] { return !page->isLoading(); }))
        return nullptr;
    page->contactField()->setText(u"fan@example.org"_s);
    page->primaryButton()->click();
    // Step 1 asks for the code and step 2 for the password. The code field is made along with its
    // step, so its pointer is part of the wait.
    if (!waitUntil([page] { return !page->isBusy() && page->step() == 1 && page->codeField(); }))
        return nullptr;
    // Nothing is pressed here: the six digits fill the otpLength of 6 given above, and the page
    // goes on to step 2 by itself.
    page->codeField()->input()->setText(u"246810"_s);
    if (!waitUntil([page] { return page->step() == 2 && page->primaryButton() && page->primaryButton()->isVisible(); }))
        return nullptr;
    return page;
}

template<typename Page>
Page *AnswersInViewTest::openConsolePage(PageNavigator *navigator, Page *page)
{
    // The caller makes the page, so pages with different constructors share this helper, and the
    // template hands back the same type for the caller to use without a cast.
    navigator->push(page, u"/panel"_s);
    if (!waitUntil([page] { return !page->isLoading() && page->footerMainButton() && page->footerMainButton()->isVisible(); })
        || !waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}))
        return nullptr;
    return page;
}

void AnswersInViewTest::sentCommentIsAnsweredInView()
{
    // A guest is used because the form then has a name and an email field to fill in.
    PortalApp *app = startApp(false);
    PortalShell *shell = app->shell();
    ArticleComments *comments = openArticle(shell->contentNavigator());
    QVERIFY(comments);
    comments->nameField()->setText(u"سارا"_s);
    comments->emailField()->setText(u"sara@example.org"_s);
    comments->contentField()->setPlainText(u"گل دوم دیدنی بود."_s);

    KitButton *send = comments->sendButton();
    reachLow(send);
    // The button must stand whole in view before the press. Otherwise the checks after it could
    // not tell a bad answer from a bad starting position.
    QVERIFY2(notWhollySeen(shell, send).isEmpty(), qPrintable(notWhollySeen(shell, send)));
    QTest::keyClick(send, Qt::Key_Return);
    KORVATH_TRY_COMPARE(comments->notice(), u"دیدگاه شما دریافت شد و پس از تأیید نمایش داده می‌شود."_s);
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));

    TextBlock *answer = nullptr;
    // The outcome is looked for by its text among the visible blocks, so the test does not depend
    // on which widget of the form shows it.
    for (TextBlock *block : comments->findChildren<TextBlock *>()) {
        if (block->text() == comments->notice() && block->isVisible())
            answer = block;
    }
    QVERIFY(answer);
    // The scroll may take a few more turns of the event loop after the text is set, so this is
    // tried repeatedly and not checked once.
    KORVATH_TRY_VERIFY2(notWhollySeen(shell, answer).isEmpty(), qPrintable(notWhollySeen(shell, answer)));
    // The pressed control stays clear of the bar too.
    QCOMPARE(QApplication::focusWidget(), send);
    QVERIFY2(notWhollySeen(shell, send).isEmpty(), qPrintable(notWhollySeen(shell, send)));
}

void AnswersInViewTest::pastedCommentsLimitLineInView()
{
    PortalApp *app = startApp(false);
    PortalShell *shell = app->shell();
    ArticleComments *comments = openArticle(shell->contentNavigator());
    QVERIFY(comments);
    QTextEdit *field = comments->contentField();
    // The limit lives as a child of the field it watches, which is how it is found here.
    auto *limit = field->findChild<LengthLimit *>();
    QVERIFY(limit);

    reachLow(field);
    QVERIFY2(notWhollySeen(shell, field).isEmpty(), qPrintable(notWhollySeen(shell, field)));
    // The text is 300 characters over the limit, so part of the paste has to be cut off. The
    // system clipboard is overwritten by this.
    QApplication::clipboard()->setText(QString(ArticleComments::maxContent + 300, u'ب'));
    // The text goes in by Ctrl+V and not by setPlainText(), so it takes the same way as a reader's
    // paste.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    KORVATH_TRY_VERIFY(limit->wasCut() && limit->note()->isVisible());
    QCOMPARE(limit->lineBlock()->text(), LengthLimit::cutText(ArticleComments::maxContent));
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));

    // The note takes room that was not there when the field was brought into view, so the note and
    // then the field are both measured again.
    KORVATH_TRY_VERIFY2(notWhollySeen(shell, limit->note()).isEmpty(), qPrintable(notWhollySeen(shell, limit->note())));
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY2(notWhollySeen(shell, field).isEmpty(), qPrintable(notWhollySeen(shell, field)));
}

void AnswersInViewTest::refusedFormShowsItsFirstFieldInError_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("profile, the name emptied") << u"profile"_s;
    QTest::newRow("contact form, sent empty") << u"contact form"_s;
    QTest::newRow("registration, no password") << u"registration"_s;
    // Its first question, required, lies far above the button at its foot.
    QTest::newRow("survey, its first question unanswered") << u"survey"_s;
    // A new record sent empty from its save at the foot: its first field stands cut at the top
    // of the view.
    QTest::newRow("console, a new calling code sent empty") << u"console: /panel/base-info/country-calling-codes"_s;
    // A long form: its first field lies far above the save.
    QTest::newRow("console, a new slide sent empty") << u"console: /panel/content/slider"_s;
    // Refused in the page's own words, told by the button pressed; the field shows already.
    QTest::newRow("console, a clean-up period out of range") << u"console: logging tools"_s;
}

void AnswersInViewTest::refusedFormShowsItsFirstFieldInError()
{
    QFETCH(QString, form);
    const bool standIn = form.startsWith(u"console: "_s) || form == u"survey"_s;
    if (standIn) {
        m_standIn.emplace(*m_fixture);
        m_fixture->signIn({1000});
    }
    PortalApp *app = standIn ? startedPortalApp(*m_fixture, m_window) : startApp(form == u"profile"_s);
    PortalShell *shell = app->shell();
    PageNavigator *content = shell->contentNavigator();

    // The pressed button, the field that should take the focus, and its message shown.
    QPointer<QWidget> pressed;
    // Guarded pointers, because a page may rebuild its widgets while it answers. A destroyed one
    // then reads as null and fails a check instead of being used.
    QPointer<QWidget> field;
    QPointer<QWidget> input;
    // A function and not a string: the message does not exist yet and is read afresh on every try
    // after the press.
    std::function<QString()> message;
    if (form == u"profile"_s) {
        ProfilePage *page = openProfile(content);
        QVERIFY(page);
        AccountTextField *name = page->field(u"name"_s);
        name->setText(QString());
        pressed = page->saveButton();
        field = name;
        input = name->lineEdit();
        message = [name] { return name->errorText(); };
    } else if (form == u"contact form"_s) {
        ContactPage *page = openContactForm(content);
        QVERIFY(page);
        FormTextField *first = page->form()->textField(1);
        pressed = page->form()->sendButton();
        field = first;
        input = first->input();
        message = [first] { return first->errorText(); };
    } else if (form == u"registration"_s) {
        RegistrationPage *page = openPasswordStep(content);
        QVERIFY(page);
        AccountTextField *password = page->passwordField();
        // The password is left as the step opens it, empty, and that is what gets refused.
        pressed = page->primaryButton();
        field = password;
        input = password->lineEdit();
        message = [password] { return password->errorText(); };
    } else if (form == u"survey"_s) {
        // The stand-in's summer survey: four questions, the first a required single choice.
        auto *page = new SurveyPage(m_fixture->client.get(), QJsonObject{{u"id"_s, 31}, {u"title"_s, u"بهترین خرید تابستانی تیم"_s}});
        content->push(page, u"survey/31"_s);
        KORVATH_TRY_VERIFY(page->form() && page->form()->submitButton() && page->form()->submitButton()->isVisible());
        QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));
        SurveyForm *survey = page->form();
        // The list is checked before constFirst() is called on it below, which needs at least one
        // tile.
        QVERIFY(!survey->optionTiles(311).isEmpty());
        pressed = survey->submitButton();
        // The field measured is the whole question block, so the question has to show along with
        // its tiles. A choice has no text input, so the first tile is where the focus should land.
        field = survey->questionBlock(311);
        input = survey->optionTiles(311).constFirst();
        message = [survey] { return survey->message(); };
    } else if (form == u"console: logging tools"_s) {
        auto *page = openConsolePage(content, new SecurityLoggingTools(m_fixture->client.get()));
        QVERIFY(page);
        // Zero lies outside the period the page accepts. The press goes to the page's own clear
        // button and not to the main button in the footer.
        page->retentionField()->setText(u"0"_s);
        pressed = page->clearButton();
        field = page->retentionField();
        input = page->retentionField()->input();
        // This refusal is kept by the page and not by the field. No error reads as an empty
        // string, which the wait after the press takes as not answered yet.
        message = [page] { return page->error().value_or(QString()); };
    } else {
        // The prefix "console: " is nine characters long, so mid(9) leaves the path, such as
        // /panel/content/slider.
        const ContentResource *resource = contentResource(form.mid(9));
        QVERIFY(resource);
        // No record id is given, so the page opens on a new, empty record.
        auto *page = openConsolePage(content, new ContentEditPage(m_fixture->client.get(), *resource, std::nullopt));
        QVERIFY(page && page->form() && !page->form()->inputs().isEmpty());
        // Its first field, which the empty record leaves in error.
        ContentInput *first = page->form()->inputs().constFirst();
        // Not every input has a text field, so the pointer is checked before its input is taken as
        // the place for the focus.
        QVERIFY(first->textField());
        pressed = page->footerMainButton();
        field = first;
        input = first->textField()->input();
        message = [first] { return first->errorText(); };
    }

    reachLow(pressed);
    QVERIFY2(notWhollySeen(shell, pressed).isEmpty(), qPrintable(notWhollySeen(shell, pressed)));
    QTest::keyClick(pressed, Qt::Key_Return);
    // The message shows that the form has refused. The wait for calm after it lets the scroll and
    // the move of the focus finish before anything is measured.
    KORVATH_TRY_VERIFY(!message().isEmpty());
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));

    // The focus goes to the first field in error, which shows whole with its message.
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), input.data());
    KORVATH_TRY_VERIFY2(notWhollySeen(shell, field).isEmpty(), qPrintable(notWhollySeen(shell, field)));
    // The pressed button, where it still shows, is not left half under the bar.
    QVERIFY(pressed);
    // Going up to the first field may push the button right out of view, and that is allowed. Only
    // a button cut by an edge or by the bar fails.
    QVERIFY2(wholeOrAway(shell, pressed), qPrintable(notWhollySeen(shell, pressed)));

    // The reader mends the field where it now stands: what the refusal said changes, and the
    // page does not go back to the button pressed.
    QTest::keyClick(input, Qt::Key_1);
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));
    // Typing can change or remove the message and with it the field's height, so the layout is
    // settled before the field is measured again.
    settleLayouts();
    QCOMPARE(QApplication::focusWidget(), input.data());
    QVERIFY2(notWhollySeen(shell, field).isEmpty(), qPrintable(notWhollySeen(shell, field)));
}

void AnswersInViewTest::snackBarLeavesTheFocusedControlUncovered()
{
    PortalApp *app = startApp(true);
    PortalShell *shell = app->shell();
    ProfilePage *page = openProfile(shell->contentNavigator());
    QVERIFY(page);
    KitButton *save = page->saveButton();
    reachLow(save);
    QVERIFY2(notWhollySeen(shell, save).isEmpty(), qPrintable(notWhollySeen(shell, save)));

    SnackBarHost *notices = SnackBarHost::find(page);
    QVERIFY(notices);
    QTest::keyClick(save, Qt::Key_Return);
    // The notice alone is not enough: the page must also have finished saving and loading, as
    // either could still change the layout or the focus.
    KORVATH_TRY_VERIFY(notices->isShowing() && !page->isBusy() && !page->isLoading());
    QCOMPARE(notices->message(), u"مشخصات ذخیره شد."_s);
    // Qt takes the focus away from a widget that is disabled, so its return to the button is
    // waited for.
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), save);
    // Asked again because the bar may have gone during the wait above. The comparison below would
    // then pass without proving anything.
    QVERIFY(notices->isShowing());

    // Both rectangles are mapped to the app so they can be compared. Touching edges do not count
    // as covering: a bar at 600 with 48 rows ends at 647, and a control that starts at 648 does
    // not meet it.
    const QRect bar(notices->mapTo(app, QPoint(0, 0)), notices->size());
    const QRect control(save->mapTo(app, QPoint(0, 0)), save->size());
    QVERIFY2(!bar.intersects(control), qPrintable(u"the snack bar %1,%2 %3x%4 covers the focused control %5,%6 %7x%8"_s
                                                      .arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(bar.height())
                                                      .arg(control.x()).arg(control.y()).arg(control.width()).arg(control.height())));
    // It still shows where the reader sees it: above the bottom bar, inside the window.
    QVERIFY2(notWhollySeen(shell, notices).isEmpty(), qPrintable(notWhollySeen(shell, notices)));
}

void AnswersInViewTest::pressAnswersComeIntoView_data()
{
    // The test picks its branch by these texts: both sync rows by how they start and the ticking
    // one by how it ends. A value that no branch knows falls through to the choice taken back.
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("key");
    QTest::newRow("messengers, the activity read again") << u"sync refresh"_s << int(Qt::Key_Space);
    QTest::newRow("messengers, the activity read again as the clock ticks") << u"sync refresh, ticking"_s << int(Qt::Key_Space);
    QTest::newRow("contact form, a required choice taken back") << u"choice taken back"_s << int(Qt::Key_Space);
    QTest::newRow("contact form, a required text emptied") << u"text emptied"_s << int(Qt::Key_Delete);
    QTest::newRow("profile, a save the server refused") << u"save refused"_s << int(Qt::Key_Return);
}

void AnswersInViewTest::pressAnswersComeIntoView()
{
    QFETCH(QString, press);
    QFETCH(int, key);
    QPointer<QWidget> pressed;
    // The answer is looked up anew on each call, since it may not exist before the press, and a
    // card made again would leave an old pointer dangling.
    std::function<QWidget *()> answer;
    PortalShell *shell = nullptr;
    // Declared here so that it outlives the branch that makes it and is still listening at the
    // press. It ends with the test function, before cleanup() destroys the screen its callback
    // uses.
    std::unique_ptr<OnceEnabledAgain> tickAtTheAnswer;
    if (press.startsWith(u"sync refresh"_s)) {
        m_standIn.emplace(*m_fixture);
        m_fixture->signIn({1138});
        PortalApp *app = startedPortalApp(*m_fixture, m_window);
        shell = app->shell();
        // Checked first, because the rest of this branch needs a user who is allowed to use the
        // sync tab.
        QVERIFY(m_fixture->client->canSync());
        shell->changeTab(PortalTab::Sync);
        SyncScreen *screen = nullptr;
        QVERIFY(waitUntil([&] {
            QWidget *top = shell->contentNavigator()->top();
            // The navigator's top may be the screen itself or a page around it. findChild() looks
            // only below a widget, hence the cast first.
            screen = qobject_cast<SyncScreen *>(top) ? qobject_cast<SyncScreen *>(top) : top->findChild<SyncScreen *>();
            return screen && screen->activity() && screen->activity()->isVisible();
        }));
        QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));
        pressed = screen->findChild<QAbstractButton *>(u"sync-refresh"_s);
        answer = [screen] { return screen->activity(); };
        if (press.endsWith(u"ticking"_s)) {
            // The stand-in's channel sync is off: an error card stands above the activity, made
            // anew by every tick of the tab's clock.
            QVERIFY(!screen->errorText().isEmpty());
            // The clock ticks as the read ends, before anything the end asked for: what a busy
            // machine does with a tick that fell due while the reply was on its way.
            tickAtTheAnswer = std::make_unique<OnceEnabledAgain>(pressed, [screen] {
                // The signal is sent by hand so the tick falls at this exact moment and not when
                // the timer's interval happens to end. Timers that are stopped would not have
                // ticked, so they are passed over.
                for (ClockTimer *timer : screen->findChildren<ClockTimer *>(Qt::FindDirectChildrenOnly)) {
                    if (timer->isActive())
                        Q_EMIT timer->timeout();
                }
            });
        }
    } else if (press == u"save refused"_s) {
        PortalApp *app = startApp(true);
        shell = app->shell();
        ProfilePage *page = openProfile(shell->contentNavigator());
        QVERIFY(page);
        // Laid only after the page has opened, because openProfile() puts an accepting reply on
        // the same path.
        server().reply("POST", answeredApi(u"Authentication/UpdateProfile"_s), DevReply::json(false));
        pressed = page->saveButton();
        // Its answer, the error card, stands right below the button.
        answer = [page] { return page->findChild<ErrorFeedback *>(); };
    } else if (press == u"text emptied"_s) {
        PortalApp *app = startApp(false);
        shell = app->shell();
        ContactPage *page = openContactForm(shell->contentNavigator());
        QVERIFY(page);
        FormTextField *subject = page->form()->textField(5);
        // A letter is typed first, and the field must show no error with it. The message seen
        // later can then come only from emptying the field.
        QTest::keyClick(subject->input(), Qt::Key_A);
        QCOMPARE(subject->text(), u"a"_s);
        QVERIFY(subject->errorText().isEmpty());
        // All of it chosen: the key takes it away.
        subject->textEdit()->selectAll();
        pressed = subject->input();
        // With no error there is nothing to look for, so null is returned and the caller goes on
        // waiting. This also keeps errorBlockOf() from matching a block without text.
        answer = [subject] { return subject->errorText().isEmpty() ? nullptr : errorBlockOf(subject); };
    } else {
        PortalApp *app = startApp(false);
        shell = app->shell();
        ContactPage *page = openContactForm(shell->contentNavigator());
        QVERIFY(page);
        // Field 6 is the choice that openContactForm() gives three options, all of them offered as
        // chips.
        Chip *chip = page->form()->chips(6).first();
        // Chosen first: the press takes it back.
        chip->click();
        QVERIFY(chip->isChecked());
        pressed = chip;
        // The test for an empty text keeps a blank block from matching before there is a message.
        // The casts give both returns one type, which a lambda without a declared return type
        // requires.
        answer = [page] {
            for (TextBlock *block : page->form()->findChildren<TextBlock *>()) {
                if (block->isVisible() && block->text() == page->form()->fieldMessage(6) && !block->text().isEmpty())
                    return static_cast<QWidget *>(block);
            }
            return static_cast<QWidget *>(nullptr);
        };
    }
    QVERIFY(pressed);
    // From here on the branches share one course: the control is brought low, pressed by its key,
    // and measured together with its answer.
    reachLow(pressed);
    QVERIFY2(notWhollySeen(shell, pressed).isEmpty(), qPrintable(notWhollySeen(shell, pressed)));
    QTest::keyClick(pressed, Qt::Key(key));
    // In the sync rows the activity is on show even before the press, so its visibility proves
    // nothing there. This wait is what puts the checks after the end of the new read.
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));
    KORVATH_TRY_VERIFY(answer() && answer()->isVisible());
    KORVATH_TRY_VERIFY2(notWhollySeen(shell, answer()).isEmpty(), qPrintable(notWhollySeen(shell, answer())));
    // Without this the ticking row could pass though no tick had fallen at the answer. In the
    // other rows the pointer is null and nothing is asked.
    QVERIFY(!tickAtTheAnswer || tickAtTheAnswer->ran());
    // The pressed control keeps the focus, in view with its answer.
    QCOMPARE(QApplication::focusWidget(), pressed.data());
    QVERIFY2(notWhollySeen(shell, pressed).isEmpty(), qPrintable(notWhollySeen(shell, pressed)));
}

void AnswersInViewTest::pushedStatisticsHaveAWayBack()
{
    m_standIn.emplace(*m_fixture);
    PortalApp *app = startedPortalApp(*m_fixture, m_window);
    PortalShell *shell = app->shell();
    QCOMPARE(shell->currentTab(), PortalTab::Home);
    QAbstractButton *full = nullptr;
    QVERIFY2(waitUntil([&] {
                 // More than one button may carry this name, some of them hidden, so only a
                 // visible one is taken.
                 for (auto *button : shell->contentNavigator()->top()->findChildren<QAbstractButton *>(u"squad-board-full"_s)) {
                     if (button->isVisible())
                         full = button;
                 }
                 return full != nullptr;
             }),
             "the statistics strip shows no full table");
    reachLow(full);
    QTest::keyClick(full, Qt::Key_Return);
    QWidget *pushed = nullptr;
    // The assignment sits inside the condition because the macro evaluates it again on each try,
    // until the home page has exactly one page above it.
    KORVATH_TRY_VERIFY((pushed = pushedTop(shell, 2)) != nullptr);
    QVERIFY(pushed->findChild<SquadStatsPage *>() || qobject_cast<SquadStatsPage *>(pushed));

    // Its own app bar, titled, with a back button that leaves it.
    auto *bar = pushed->findChild<PortalPageAppBar *>();
    QVERIFY2(bar, "the page opened without an app bar");
    KORVATH_TRY_VERIFY(bar->isVisible() && bar->backButton() && bar->backButton()->isVisible());
    QVERIFY(bar->titleWidget() && bar->titleWidget()->isVisible());
    // The back button must work as well as show: pressed from the keyboard, it has to bring the
    // depth back to the home page alone.
    QTest::keyClick(bar->backButton(), Qt::Key_Return);
    KORVATH_TRY_COMPARE(shell->contentNavigator()->depth(), 1);
}

void AnswersInViewTest::dateListsOpenInsideTheWindow_data()
{
    QTest::addColumn<bool>("fieldLow");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("rows");
    // Rows and chosen follow from the date the test sets, 1370/06/31: month 6 of 12, and day 31 of
    // a month that has 31 days. A change to that date has to be carried over here.
    QTest::addColumn<int>("chosen");
    // 31 Shahrivar: the last of the days, a month in the middle of the year.
    QTest::newRow("months, the field low") << true << u"solar-date-month"_s << 12 << 6;
    QTest::newRow("days, the field low") << true << u"solar-date-day"_s << 31 << 31;
    QTest::newRow("months, the field high") << false << u"solar-date-month"_s << 12 << 6;
    QTest::newRow("days, the field high") << false << u"solar-date-day"_s << 31 << 31;
}

// A part's list of the date sheet opens whole inside the window, wherever the field stands on
// its page: its chosen row in view as it opens, and every row, scrolled to, inside the window.
void AnswersInViewTest::dateListsOpenInsideTheWindow()
{
    QFETCH(bool, fieldLow);
    QFETCH(QString, part);
    QFETCH(int, rows);
    QFETCH(int, chosen);
    PortalApp *app = startApp(true);
    PortalShell *shell = app->shell();
    ProfilePage *page = openProfile(shell->contentNavigator());
    QVERIFY(page);
    auto *field = page->findChild<SolarDateField *>();
    QVERIFY(field && field->isVisible());
    // The date is set before the sheet opens, so that its lists have a chosen row to bring into
    // view.
    field->setText(u"1370/06/31"_s);
    if (fieldLow) {
        reachLow(field->button());
    } else {
        // As high as the page scrolls.
        settleLayouts();
        // Only the nearest scroll area around the field is moved. With its bar at 200 and the
        // field 500 rows down the view, the bar is set to 700 and the field comes to the top; near
        // the page's end the bar stops at its maximum and the field stays lower.
        for (QWidget *up = field->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(field)) {
                QScrollBar *bar = area->verticalScrollBar();
                bar->setValue(bar->value() + field->mapTo(area->viewport(), QPoint(0, 0)).y());
                break;
            }
        }
    }
    QVERIFY2(notWhollySeen(shell, field->button()).isEmpty(), qPrintable(notWhollySeen(shell, field->button())));
    // Global coordinates are used from here on, because a dialog is a window of its own and has no
    // place in the app's coordinates.
    const QRect window(app->mapToGlobal(QPoint(0, 0)), app->size());
    const auto globalRect = [](const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    // The dialogs are searched for below the app by name. Hidden ones are skipped, so one that was
    // closed but not yet destroyed does not count as open.
    const auto shownDialog = [app](const QString &name) -> QDialog * {
        for (QDialog *dialog : app->findChildren<QDialog *>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    };

    QTest::keyClick(field->button(), Qt::Key_Space);
    QDialog *sheet = nullptr;
    KORVATH_TRY_VERIFY((sheet = shownDialog(u"solar-date-sheet"_s)) != nullptr);
    QVERIFY(window.contains(globalRect(sheet)));
    auto *partButton = sheet->findChild<QAbstractButton *>(part);
    QVERIFY(partButton);
    QTest::keyClick(partButton, Qt::Key_Space);
    QDialog *picker = nullptr;
    KORVATH_TRY_VERIFY((picker = shownDialog(u"solar-part-picker"_s)) != nullptr);
    // The picker is visible before its rows have their final places, so the layout is settled
    // before anything in it is measured.
    settleLayouts();
    const auto where = [&](const QWidget *widget) {
        const QRect at = globalRect(widget);
        return u"%1 stands at %2,%3 %4x%5 in a window at %6,%7 %8x%9"_s.arg(widget->objectName())
            .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
            .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height());
    };
    QVERIFY2(window.contains(globalRect(picker)), qPrintable(where(picker)));

    auto *list = picker->findChild<QScrollArea *>(u"solar-part-list"_s);
    QVERIFY(list);
    // Measured once for all the rows: scrolling moves the rows, not the viewport.
    const QRect view = globalRect(list->viewport());
    QVERIFY2(window.contains(view), qPrintable(where(list->viewport())));
    auto *chosenRow = picker->findChild<QAbstractButton *>(u"solar-part-row-"_s + QString::number(chosen));
    QVERIFY(chosenRow);
    // This has to come before the loop below, which scrolls the list and would hide where it stood
    // on opening.
    QVERIFY2(view.contains(globalRect(chosenRow)), qPrintable(where(chosenRow)));
    for (int value = 1; value <= rows; ++value) {
        auto *row = picker->findChild<QAbstractButton *>(u"solar-part-row-"_s + QString::number(value));
        QVERIFY(row);
        // With margins of 0 the list scrolls no further than it must, so a row may end flush with
        // the edge of the view. QRect::contains() counts the edges as inside, so such a row
        // passes.
        list->ensureWidgetVisible(row, 0, 0);
        QVERIFY2(view.contains(globalRect(row)) && window.contains(globalRect(row)), qPrintable(where(row)));
    }
    // The picker was opened from the sheet, so it is closed first. Each Escape is sent to its own
    // dialog, and the sheet gets its key only once the picker is gone.
    QTest::keyClick(picker, Qt::Key_Escape);
    KORVATH_TRY_VERIFY(!shownDialog(u"solar-part-picker"_s));
    QTest::keyClick(sheet, Qt::Key_Escape);
    KORVATH_TRY_VERIFY(!shownDialog(u"solar-date-sheet"_s));
}

// The test class is declared in a .cpp with Q_OBJECT, so the code that moc makes for it has to be
// included at the end of this same file, after the class.
KORVATH_TEST_MAIN(AnswersInViewTest)
#include "answers_in_view_test.moc"

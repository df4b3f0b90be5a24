// Where the keyboard is when a press changes the page around it, in the shell as the client runs
// over the stand-in: the account page a registration or a sign-in brings starts at its first
// control, so that the next Return opens the account rather than signing out; a page that
// closes itself (an editor left without saving, an asset's delete confirmed, a person's file
// saved, a picture's frame chosen) gives the keyboard back to the control that opened it, or the
// one standing in its place once that went; a story focused in a list read again with a story
// added above it keeps its own record. The questions are the real dialogs, answered from the
// keyboard; the window comes back with the keyboard at once or only once the page closed. Each
// lands marked, in view, clear of the bottom bar.
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "admin_console/admin_routes.h"
#include "core/kit/card_surface.h"
#include "core/kit/card_button.h"
#include "core/kit/text_block.h"
#include "core/state/motion.h"
#include "news/news_page.h"
#include "news/news_story_card.h"
#include "shell/portal_tab.h"

#include "await_task.h"
#include "memory_preferences.h"
#include "pressed_shell.h"
#include "sample_accounts.h"
#include "shell_keys.h"
#include "test_main.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// What the card of a list's row that holds the control says first: the record it shows.
QString rowCaptionOf(const QWidget *control)
{
    for (const QWidget *up = control; up; up = up->parentWidget()) {
        if (qobject_cast<const CardSurface *>(up)) {
            const auto *caption = up->findChild<TextBlock *>();
            return caption ? caption->text() : QString();
        }
    }
    return {};
}

QStringList rowCaptionsIn(QWidget *page)
{
    QStringList captions;
    for (CardSurface *card : page->findChildren<CardSurface *>()) {
        if (card->isVisible())
            captions.append(rowCaptionOf(card));
    }
    return captions;
}

// The home page's latest stories, the newest first, each without a picture; its other lists
// empty.
devserver::RouteHandler latestStories(const QList<int> &ids)
{
    QJsonArray items;
    for (const int id : ids)
        items.append(QJsonObject{{u"id"_s, id}, {u"title"_s, QString(u"خبر شمارهٔ "_s + QString::number(id))},
                                 {u"lead"_s, u"خلاصهٔ خبر"_s}, {u"publishDate"_s, u"2026-12-13T11:30:00"_s}, {u"categoryId"_s, 2}});
    return [items](const devserver::RecordedRequest &request) {
        const QJsonObject asked = request.jsonBody();
        const bool latest = asked.value(u"typeId"_s).toInt(1) == 1 && asked.value(u"priority"_s).toInt(0) == 0;
        return devserver::DevReply::json(latest ? items : QJsonArray());
    };
}

// The card of a story shown, by its record.
QWidget *storyCard(QWidget *page, int id)
{
    for (NewsStoryCard *story : page->findChildren<NewsStoryCard *>()) {
        if (story->isVisible() && story->article().id == id)
            return story->card();
    }
    return nullptr;
}

} // namespace

class PlaceAcrossPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void anAccountSignedInStartsAtItsTop_data();
    void anAccountSignedInStartsAtItsTop();
    void aPageThatClosesItselfGivesBackItsOpener_data();
    void aPageThatClosesItselfGivesBackItsOpener();
    void aFrameChosenGivesBackTheProfilesControl();
    void aStoryKeepsItsRecordWhenOneComesAbove_data();
    void aStoryKeepsItsRecordWhenOneComesAbove();

private:
    PortalShell *shell() const { return m_shell->shell(); }
    QWidget *top() const { return shell()->contentNavigator()->top(); }
    // Brings the control into view as the keyboard reaches it and presses it by the key.
    // Types into the field that says `said` on the page, as the keyboard reaches it.
    static bool typeInto(QWidget *page, const QString &said, const QString &text)
    {
        QWidget *field = nullptr;
        if (!waitUntil([&] { return (field = shownControl(page, said, 0, true)) != nullptr; }))
            return false;
        bringIntoView(field);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, text);
        return true;
    }

    std::optional<PressedShell> m_shell;
    MemoryPreferences m_preferences;
    std::optional<SharedPreferencesScope> m_preferenceScope;
};

void PlaceAcrossPagesTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    m_preferenceScope.emplace(&m_preferences);
    m_shell.emplace();
    // No vote for the best player opens over a page by itself.
    m_shell->silenceVoteInvitation();
}

void PlaceAcrossPagesTest::cleanupTestCase()
{
    m_shell.reset();
    m_preferenceScope.reset();
    Motion::instance().setReduced(false);
}

void PlaceAcrossPagesTest::anAccountSignedInStartsAtItsTop_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("registration completed") << u"registration"_s;
    QTest::newRow("signed in by its button") << u"button"_s;
    QTest::newRow("signed in by Return in the password") << u"password"_s;
}

// The account tab is made anew signed in: something new in place of what was, it starts at its
// first control, whatever control stands where the pressed one stood ("خروج از حساب" does,
// after a registration).
void PlaceAcrossPagesTest::anAccountSignedInStartsAtItsTop()
{
    QFETCH(QString, way);
    PortalFixture &fixture = m_shell->fixture();
    PortalClient *client = fixture.client.get();
    const auto administrator = qScopeGuard([&fixture] { fixture.signIn({1000}); });
    QVERIFY(m_shell->open([client](PortalShell *shell) {
        await(client->endLocalSession());
        shell->changeTab(PortalTab::Account);
        return true;
    }, false));
    QVERIFY2(waitUntil([&] { return m_shell->calm() && shownControl(top(), u"نام کاربری یا ایمیل"_s, 0, true); }), "not signed out");
    if (way == u"registration"_s) {
        static int registered = 0;
        PressedShell::pressInView(shownControl(top(), u"عضویت در کوروات"_s), Qt::Key_Return);
        RegistrationPage *page = nullptr;
        QVERIFY(waitUntil([&] { return (page = qobject_cast<RegistrationPage *>(top())) && !page->isLoading(); }));
        QVERIFY(typeInto(page, u"ایمیل"_s, u"new.fan.%1@example.org"_s.arg(++registered)));
        PressedShell::pressInView(shownControl(page, u"دریافت کد تأیید"_s), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return page->step() == 1 && page->codeField() && page->codeField()->isEnabled(); }));
        QVERIFY(typeInto(page, u"registration-otp"_s, QString::fromLatin1(devserver::sampleOneTimeCode)));
        QVERIFY(waitUntil([&] { return page->step() == 2 && page->primaryButton() && page->primaryButton()->isEnabled(); }));
        QVERIFY(typeInto(page, u"رمز عبور"_s, u"fan-pass-2024"_s));
        QVERIFY(typeInto(page, u"تکرار رمز عبور"_s, u"fan-pass-2024"_s));
        PressedShell::pressInView(shownControl(page, u"تکمیل عضویت و ورود"_s), Qt::Key_Return);
    } else {
        QVERIFY(typeInto(top(), u"نام کاربری یا ایمیل"_s, u"demo"_s));
        QVERIFY(typeInto(top(), u"رمز عبور"_s, u"korvath-demo"_s));
        QWidget *pressed = way == u"button"_s ? shownControl(top(), u"ورود به حساب"_s) : QApplication::focusWidget();
        QVERIFY(pressed);
        PressedShell::pressInView(pressed, Qt::Key_Return);
    }
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        return client->signedIn() && shell()->contentNavigator()->depth() == 1 ? shownControl(top(), u"حساب کاربری"_s) : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The next Return opens the account; nobody is signed out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(waitUntil([&] { return qobject_cast<ProfilePage *>(top()) != nullptr || !client->signedIn(); }), "the Return did nothing");
    QVERIFY2(client->signedIn(), "the Return signed the member out");
}

void PlaceAcrossPagesTest::aPageThatClosesItselfGivesBackItsOpener_data()
{
    QTest::addColumn<QString>("route");
    // What opens the page, and which of the controls that say so (from 0).
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("ordinal");
    // How the page is done: left without saving, or its command confirmed ("button/question").
    QTest::addColumn<QString>("done");
    // Whether the command takes the opener's row away.
    QTest::addColumn<bool>("removes");
    QTest::addColumn<WindowBack>("back");
    for (const WindowBack back : {WindowBack::AtOnce, WindowBack::Late}) {
        const char *when = back == WindowBack::Late ? ", the window back late" : "";
        QTest::addRow("the governance editor left without saving%s", when)
            << u"/panel/corporate/board-terms"_s << u"جزئیات"_s << 1 << u"leave"_s << false << back;
        QTest::addRow("an asset's delete confirmed%s", when)
            << u"/panel/corporate/assets"_s << u"حذف اموال"_s << 0 << u"تأیید اقدام/حذف اموال"_s << true << back;
        QTest::addRow("a person's file saved%s", when)
            << u"/panel/corporate"_s << u"ویرایش پرونده"_s << 1 << u"ذخیرهٔ پرونده/ذخیرهٔ پرونده"_s << false << back;
    }
    QTest::newRow("the governance editor of a new draft left without saving")
        << u"/panel/corporate/board-terms"_s << u"افزودن پیش‌نویس"_s << 0 << u"leave"_s << false << WindowBack::AtOnce;
}

// The list is the page in front again, read anew; the focus is on the control that opened the
// page, the same row's, or, its row deleted, the one standing in its place (the previous row's
// once it was the last).
void PlaceAcrossPagesTest::aPageThatClosesItselfGivesBackItsOpener()
{
    QFETCH(QString, route);
    QFETCH(QString, opener);
    QFETCH(int, ordinal);
    QFETCH(QString, done);
    QFETCH(bool, removes);
    QFETCH(WindowBack, back);
    PortalClient *client = m_shell->fixture().client.get();
    QWidget *list = m_shell->open([&](PortalShell *shell) {
        shell->contentNavigator()->push(adminPageMaker(route)(client, route), route);
        return true;
    });
    QVERIFY(list);
    QWidget *pressed = nullptr;
    QVERIFY2(waitUntil([&] { return (pressed = shownControl(list, opener, ordinal)) != nullptr; }), qPrintable(u"no "_s + opener));
    const QString caption = rowCaptionOf(pressed);
    PressedShell::pressInView(pressed, Qt::Key_Return);
    QWidget *page = nullptr;
    QVERIFY(waitUntil([&] { return (page = top()) != list && page->isEnabled() && m_shell->calm(); }));
    if (done == u"leave"_s) {
        // An edit the page would lose: leaving asks.
        QWidget *field = nullptr;
        QVERIFY(waitUntil([&] { return (field = firstShown<QLineEdit>(page)) != nullptr; }));
        bringIntoView(field);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_X);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY2(answerQuestion(*m_shell, PageNavigator::leaveWithoutSavingLabel(), back), "the question was not answered");
    } else {
        QWidget *command = nullptr;
        QVERIFY(waitUntil([&] { return (command = shownControl(page, done.section(u'/', 0, 0))) != nullptr; }));
        PressedShell::pressInView(command, Qt::Key_Return);
        QVERIFY2(answerQuestion(*m_shell, done.section(u'/', 1), back), "the question was not answered");
    }
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        if (top() != list || !list->isEnabled() || (removes && rowCaptionsIn(list).contains(caption)))
            return nullptr;
        const QList<QWidget *> shown = shownControls(list, opener);
        QWidget *again = shown.isEmpty() ? nullptr : shown.at(qMin(ordinal, int(shown.size()) - 1));
        return again && (removes || rowCaptionOf(again) == caption) ? again : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The profile's picture: "تغییر تصویر" picks one and opens its frame on a page of its own,
// which "انتخاب این کادر" closes; the picture is then saved.
void PlaceAcrossPagesTest::aFrameChosenGivesBackTheProfilesControl()
{
    PortalFixture &fixture = m_shell->fixture();
    PortalClient *client = fixture.client.get();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString picked = folder.filePath(u"picked.png"_s);
    QImage picture(900, 600, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 160));
    QVERIFY(picture.save(picked, "PNG"));
    fixture.hostMethods.insert(u"pickImage"_s, [picked](const MethodCall &, const MethodResult &result) { result.success(picked); });
    // Its own profile, which the stand-in keeps, rather than the one the fixture answers.
    fixture.server.route("GET", PortalFixture::api(u"Authentication/GetProfile"_s), {});
    const auto administrator = qScopeGuard([&fixture] {
        fixture.hostMethods.remove(u"pickImage"_s);
        fixture.signIn({1000});
    });
    QVERIFY(m_shell->open([client](PortalShell *shell) {
        await(client->endLocalSession());
        await(client->loginInvisible(u"demo"_s, u"korvath-demo"_s));
        shell->changeTab(PortalTab::Account);
        return true;
    }, false));
    QWidget *entry = nullptr;
    QVERIFY(waitUntil([&] { return m_shell->calm() && (entry = shownControl(top(), u"حساب کاربری"_s)) != nullptr; }));
    PressedShell::pressInView(entry, Qt::Key_Return);
    ProfilePage *profile = nullptr;
    QVERIFY(waitUntil([&] { return (profile = qobject_cast<ProfilePage *>(top())) && !profile->isLoading() && m_shell->calm(); }));
    const QString change = u"تغییر تصویر"_s;
    QWidget *camera = nullptr;
    QVERIFY(waitUntil([&] { return (camera = shownControl(profile, change)) != nullptr; }));
    PressedShell::pressInView(camera, Qt::Key_Return);
    QWidget *crop = nullptr;
    QWidget *choose = nullptr;
    QVERIFY(waitUntil([&] { return (crop = top()) != profile && (choose = shownControl(crop, u"انتخاب این کادر"_s)) != nullptr; }));
    PressedShell::press(choose, Qt::Key_Return);
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        return top() == profile ? shownControl(profile, change) : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAcrossPagesTest::aStoryKeepsItsRecordWhenOneComesAbove_data()
{
    QTest::addColumn<int>("focused");
    QTest::newRow("the lead story") << 901;
    QTest::newRow("a story below the lead") << 903;
}

// The home page read again by its key (F5) with a story published meanwhile: each card is made
// anew, one place lower; the keyboard stays on the story it was on.
void PlaceAcrossPagesTest::aStoryKeepsItsRecordWhenOneComesAbove()
{
    QFETCH(int, focused);
    PortalFixture &fixture = m_shell->fixture();
    const QString stories = PortalFixture::api(u"Post/GetPostList"_s);
    fixture.server.route("POST", stories, latestStories({901, 902, 903, 904, 905}));
    const auto sampleStories = qScopeGuard([&fixture, stories] { fixture.server.route("POST", stories, {}); });
    QWidget *home = m_shell->open([](PortalShell *shell) {
        shell->changeTab(PortalTab::Home);
        return true;
    }, false);
    QVERIFY(home);
    QWidget *card = nullptr;
    QVERIFY(waitUntil([&] { return m_shell->calm() && (card = storyCard(home, focused)) != nullptr; }));
    // Reached by Tab from the control before it.
    QWidget *before = nextInReadingOrder(card, false);
    QVERIFY(before);
    bringIntoView(before);
    settleLayouts();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(waitUntil([&] { return card->hasFocus(); }));
    fixture.server.route("POST", stories, latestStories({900, 901, 902, 903, 904, 905}));
    QTest::keyClick(card, Qt::Key_F5);
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        return storyCard(home, 900) ? storyCard(home, focused) : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

KORVATH_TEST_MAIN(PlaceAcrossPagesTest)
#include "place_across_pages_test.moc"

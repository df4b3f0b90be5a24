// Where the keyboard is on a page a press opened, in the shell as the client runs over the
// stand-in: at its first field, or, with none, its first control below the app bar, marked, in
// view and clear of the bottom bar; a letter typed goes into that field, and the first Tab goes
// on in reading order, not back to the app bar's "بازگشت". The pages are opened by Return on what
// opens them: the reader's (registration, the news archive, the message form, a survey, the
// settings, the update page, the sign-in history), the console's (its editors, an asset's delete,
// a person's file) and the drawer's entries, whose page is a tab's.
#include "account/account_history_page.h"
#include "admin_console/admin_routes.h"
#include "core/kit/card_button.h"
#include "core/kit/focus_mark.h"
#include "core/kit/selection_option.h"
#include "core/state/motion.h"
#include "news/news_story_card.h"
#include "shell/portal_drawer.h"
#include "shell/portal_tab.h"

#include "await_task.h"
#include "memory_preferences.h"
#include "pressed_shell.h"
#include "shell_keys.h"
#include "test_main.h"

#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The text a field holds, for the letter typed into it.
QString heldText(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(field))
        return rich->toPlainText();
    return {};
}

// The first story card of a list, in reading order.
QWidget *firstStory(QWidget *page)
{
    auto *story = firstShown<CardButton>(page);
    for (QWidget *up = story; up; up = up->parentWidget()) {
        if (qobject_cast<NewsStoryCard *>(up))
            return story;
    }
    return nullptr;
}

} // namespace

class FirstPlaceOnAPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void aReadersPageStartsAtItsFirstControl_data();
    void aReadersPageStartsAtItsFirstControl();
    void aConsolePageStartsAtItsFirstControl_data();
    void aConsolePageStartsAtItsFirstControl();
    void aDrawerEntryStartsAtItsPagesFirstControl_data();
    void aDrawerEntryStartsAtItsPagesFirstControl();

private:
    PortalShell *shell() const { return m_shell->shell(); }
    QWidget *top() const { return shell()->contentNavigator()->top(); }
    // Presses what says `opener` on `from` by Return, as the keyboard reaches it, and checks the
    // page then in front: the focus on what `first` finds there, a letter typed landing in it
    // when it is a field, and the first Tab going on into the page.
    void pressAndCheck(QWidget *from, const QString &opener, const std::function<QWidget *(QWidget *page)> &first);

    std::optional<PressedShell> m_shell;
    MemoryPreferences m_preferences;
    std::optional<SharedPreferencesScope> m_preferenceScope;
};

void FirstPlaceOnAPageTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    m_preferenceScope.emplace(&m_preferences);
    m_shell.emplace();
    // No vote for the best player opens over a page by itself.
    m_shell->silenceVoteInvitation();
}

void FirstPlaceOnAPageTest::cleanupTestCase()
{
    m_shell.reset();
    m_preferenceScope.reset();
    Motion::instance().setReduced(false);
}

void FirstPlaceOnAPageTest::pressAndCheck(QWidget *from, const QString &opener, const std::function<QWidget *(QWidget *page)> &first)
{
    QWidget *control = nullptr;
    QVERIFY2(waitUntil([&] { return m_shell->calm() && (control = shownControl(from, opener)) != nullptr; }),
             qPrintable(u"nothing says "_s + opener));
    PortalShell *portal = shell();
    QWidget *before = top();
    PressedShell::pressInView(control, Qt::Key_Return);
    // The page in front once it shows what it read: a page pushed, or a tab's page anew.
    QPointer<QWidget> page;
    QVERIFY2(waitUntil([&] {
                 page = top();
                 return page && page != before && page->isEnabled() && !portal->drawerOpen() && m_shell->calm();
             }),
             "no page opened");
    // A field shows the focus by itself, without a ring.
    QWidget *wanted = nullptr;
    QVERIFY2(waitUntil([&] { return page && (wanted = first(page)) != nullptr; }), "the page shows nothing to start at");
    const QString fault = m_shell->landingFault([&]() -> QWidget * { return page ? first(page) : nullptr; },
                                                !wanted || FocusMarks::takesMark(wanted));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QWidget *start = QApplication::focusWidget();
    if (typedInto(start)) {
        // After what it holds, or in place of it where the Tab that reached it chose it all.
        const QString held = heldText(start);
        QTest::keyClick(start, Qt::Key_A);
        QVERIFY2(heldText(start) == held + u'a' || heldText(start) == u"a"_s, qPrintable(u"the field holds "_s + heldText(start)));
    }
    // On in reading order: into the page, or past its last control to the bottom bar.
    QTest::keyClick(start, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    QVERIFY2(next && next != start && !onAnAppBar(portal, next), qPrintable(u"the first Tab went to "_s + PressSweep::named(next)));
}

void FirstPlaceOnAPageTest::aReadersPageStartsAtItsFirstControl_data()
{
    QTest::addColumn<QString>("tab");
    // Who is signed in: the administrator, nobody, or the stand-in's member with a history.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("opener");
    // What the page starts at: what it says, or "first story", "first choice", "first control".
    QTest::addColumn<QString>("first");
    QTest::newRow("registration") << u"account"_s << u"nobody"_s << u"عضویت در کوروات"_s << u"field:ایمیل"_s;
    QTest::newRow("the news archive") << u"home"_s << QString() << u"آرشیو اخبار"_s << u"first story"_s;
    QTest::newRow("the message form") << u"home"_s << QString() << u"ارسال پیام به رسانه"_s << u"field:نام و نام خانوادگی *"_s;
    QTest::newRow("a survey") << u"surveys"_s << QString() << u"korvath::SurveyTile"_s << u"first choice"_s;
    QTest::newRow("the settings") << u"account"_s << QString() << u"تنظیمات"_s << u"مطابق دستگاه"_s;
    QTest::newRow("the sign-in history") << u"account"_s << u"demo"_s << u"ورود و خروج‌های من"_s << u"first control"_s;
}

// A page of the reader's, opened from its tab.
void FirstPlaceOnAPageTest::aReadersPageStartsAtItsFirstControl()
{
    QFETCH(QString, tab);
    QFETCH(QString, account);
    QFETCH(QString, opener);
    QFETCH(QString, first);
    PortalFixture &fixture = m_shell->fixture();
    PortalClient *client = fixture.client.get();
    std::optional<PortalTab> shown;
    for (const PortalTab each : {PortalTab::Home, PortalTab::Surveys, PortalTab::Account}) {
        if (portalTabName(each) == tab)
            shown = each;
    }
    QVERIFY(shown);
    if (!account.isEmpty()) {
        // The stand-in's own profile, rather than the one the fixture answers.
        fixture.server.route("GET", PortalFixture::api(u"Authentication/GetProfile"_s), {});
    }
    const auto administrator = qScopeGuard([&fixture, account] {
        if (!account.isEmpty())
            fixture.signIn({1000});
    });
    QWidget *root = m_shell->open([&](PortalShell *portal) {
        if (!account.isEmpty())
            await(client->endLocalSession());
        if (account == u"demo"_s)
            await(client->loginInvisible(u"demo"_s, u"korvath-demo"_s));
        portal->changeTab(*shown);
        return true;
    }, false);
    QVERIFY(root);
    QString says = opener;
    if (opener.startsWith(u"korvath::"_s)) {
        // The first of a list of cards, by what it says.
        QWidget *card = nullptr;
        QVERIFY(waitUntil([&] {
            for (QWidget *widget : widgetsInReadingOrder(top()->window())) {
                if (widget->inherits(opener.toLatin1().constData()) && widget->isVisible() && top()->isAncestorOf(widget)) {
                    card = widget;
                    return true;
                }
            }
            return false;
        }));
        says = saidBy(card);
    }
    pressAndCheck(top(), says, [&](QWidget *page) -> QWidget * {
        if (first.startsWith(u"field:"_s))
            return shownControl(page, first.mid(6), 0, true);
        if (first == u"first story"_s)
            return firstStory(page);
        if (first == u"first choice"_s)
            return firstShown<SelectionOption>(page);
        if (first == u"first control"_s)
            return firstStopBelowTheAppBar(shell(), page);
        return shownControl(page, first);
    });
}

void FirstPlaceOnAPageTest::aConsolePageStartsAtItsFirstControl_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("first");
    QTest::newRow("the asset editor") << u"/panel/corporate/assets"_s << u"ثبت اموال"_s << u"field:عنوان"_s;
    QTest::newRow("an asset's delete") << u"/panel/corporate/assets"_s << u"حذف اموال"_s << u"تأیید اقدام"_s;
    QTest::newRow("a person's file") << u"/panel/corporate"_s << u"ویرایش پرونده"_s << u"field:نام شخص یا شرکت"_s;
    QTest::newRow("the governance editor") << u"/panel/corporate/board-terms"_s << u"افزودن پیش‌نویس"_s << u"field:عنوان دوره"_s;
    QTest::newRow("the slide editor") << u"/panel/content/slider"_s << u"افزودن"_s << u"field:عنوان"_s;
    QTest::newRow("the user editor") << u"/panel/security/user"_s << u"افزودن کاربر"_s << u"field:نام کاربری"_s;
}

// A page of the console, opened from its list.
void FirstPlaceOnAPageTest::aConsolePageStartsAtItsFirstControl()
{
    QFETCH(QString, route);
    QFETCH(QString, opener);
    QFETCH(QString, first);
    PortalClient *client = m_shell->fixture().client.get();
    QWidget *list = m_shell->open([&](PortalShell *portal) {
        portal->contentNavigator()->push(adminPageMaker(route)(client, route), route);
        return true;
    });
    QVERIFY(list);
    pressAndCheck(list, opener, [&](QWidget *page) -> QWidget * {
        return first.startsWith(u"field:"_s) ? shownControl(page, first.mid(6), 0, true) : shownControl(page, first);
    });
}

void FirstPlaceOnAPageTest::aDrawerEntryStartsAtItsPagesFirstControl_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("first");
    QTest::newRow("the videos") << u"drawer-videos"_s << u"تازه‌ترین"_s;
    QTest::newRow("about the portal") << u"drawer-about"_s << u"وب‌سایت کوروات"_s;
    QTest::newRow("the players' statistics") << u"drawer-statistics"_s << u"گلزنان"_s;
    QTest::newRow("the update page") << u"drawer-update"_s << u"بررسی نسخهٔ جدید"_s;
}

// The drawer opened from the app bar's menu by Return, and its entry pressed by Return: a tab's
// page anew, or a page pushed over it.
void FirstPlaceOnAPageTest::aDrawerEntryStartsAtItsPagesFirstControl()
{
    QFETCH(QString, entry);
    QFETCH(QString, first);
    QVERIFY(m_shell->open([](PortalShell *portal) {
        portal->changeTab(PortalTab::Home);
        return true;
    }, false));
    QWidget *menu = nullptr;
    QVERIFY(waitUntil([&] { return m_shell->calm() && (menu = shownControl(shell()->appBar(), u"portal-menu"_s)) != nullptr; }));
    PressedShell::press(menu, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return shell()->drawerOpen() && shownControl(shell()->drawer(), entry) != nullptr; }));
    pressAndCheck(shell()->drawer(), entry, [&](QWidget *page) -> QWidget * { return shownControl(page, first); });
}

KORVATH_TEST_MAIN(FirstPlaceOnAPageTest)
#include "first_place_on_a_page_test.moc"

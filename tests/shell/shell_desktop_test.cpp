// The shell as a desktop user meets it: every pushed page can be left with the keyboard, the
// bottom bar's labels are whole, nothing of a page lies under the bar, the open drawer holds the
// keyboard focus, opens at its top and keeps its place while its entries are made anew, its
// entries and the bar's show their focus on their blue, every Tab stop shows its focus, a picture shown in many places is asked for once, and "resumed"
// means a shown window, not a focused one.
#include "channel_sync/hourly_sync.h"
#include "core/kit/app_fonts.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/branded_loading.h"
#include "shell/app_bootstrap.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_drawer.h"
#include "core/state/app_lifecycle.h"
#include "account/app_updates.h"
#include "account/private_profile_avatar.h"
#include "account/profile_page.h"
#include "account/profile_photo_crop.h"
#include "core/kit/focus_mark.h"
#include "core/kit/reading_order.h"
#include "core/kit/theme.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_page.h"
#include "sports/sports_page.h"

#include "channel_sync/sync_stand_in.h"

#include "await_task.h"
#include "demo_stand_in.h"
#include "focus_contrast.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "started_portal_app.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScopeGuard>
#include <QJsonArray>
#include <QApplication>
#include <QFontMetricsF>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

Q_DECLARE_METATYPE(korvath::PortalTab)

namespace {

constexpr qint64 consolePermission = 1078;

// A picture of one colour, encoded in the format given.
QByteArray plainPicture(QSize size, const QColor &colour, const char *format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A page pushed over a tab with one button at the end of a long list.
class LongPage : public QWidget
{
public:
    LongPage()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_scroll = new QScrollArea;
        m_scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        for (int i = 0; i < 12; ++i) {
            auto *button = new QPushButton(u"ردیف "_s + QString::number(i));
            button->setFixedHeight(60);
            rows->addWidget(button);
            m_buttons.append(button);
        }
        m_scroll->setWidget(list);
        layout->addWidget(m_scroll);
    }

    QScrollArea *m_scroll;
    QList<QPushButton *> m_buttons;
};

} // namespace

class ShellDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerAppFonts(); }
    void init();
    void cleanup();

    void barLabelsAreWhole_data();
    void barLabelsAreWhole();
    void everyPushedPageCanBeLeft_data();
    void everyPushedPageCanBeLeft();
    void theConsoleCanBeLeft();
    void theOpenDrawerHoldsTheFocus();
    void theDrawerOpensAtItsTop();
    void theFocusFillIsTheKeyboardsOnly_data();
    void theFocusFillIsTheKeyboardsOnly();
    void rebuildingTheOpenDrawerKeepsItsPlace();
    void theShellsEntriesShowTheirFocus_data();
    void theShellsEntriesShowTheirFocus();
    void nothingLiesUnderTheBar_data();
    void nothingLiesUnderTheBar();
    void picturesAreAskedForOnce();
    void everyTabStopShowsItsFocus_data();
    void everyTabStopShowsItsFocus();
    void resumedMeansAShownWindow();
    void theFirstFrameIsTheLoadingViewAlone();
    void aFrameDrawnOffScreenIsNotTheFirstFrame();

private:
    PortalApp *startApp(const QSet<qint64> &permissions = {});
    // Staff with every entry of the drawer, on the account tab as after signing in: the list is
    // longer than the drawer, and its first entry is not the current one.
    PortalShell *startStaffOnTheAccountTab();
    static QScrollBar *drawerBar(PortalDrawer *drawer);
    // Opens the drawer from the app bar's menu button, with the keyboard (Space on the focused
    // button) or the mouse; null when it did not open.
    static PortalDrawer *openDrawerBy(PortalShell *shell, bool keyboard);
    // What a drawer entry paints itself, over nothing.
    static QImage drawerTileImage(QWidget *tile);
    static void pressBack(const QByteArray &how);
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
};

void ShellDesktopTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    server().reply("GET", api(u"UserSettings/GetMine"_s),
                   DevReply::json(QJsonObject{{u"theme"_s, u"light"_s}, {u"revision"_s, 2}}));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(QJsonArray()));
}

void ShellDesktopTest::cleanup()
{
    m_window.reset();
    m_fixture.reset();
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

PortalApp *ShellDesktopTest::startApp(const QSet<qint64> &permissions)
{
    if (!permissions.isEmpty())
        m_fixture->signIn(permissions);
    return startedPortalApp(*m_fixture, m_window);
}

// Sends a back request to whatever has the keyboard focus, as a user would.
void ShellDesktopTest::pressBack(const QByteArray &how)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (how == "escape")
        QTest::keyClick(target, Qt::Key_Escape);
    else if (how == "alt+left")
        QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
    else
        QTest::mouseClick(target, Qt::BackButton);
}

void ShellDesktopTest::barLabelsAreWhole_data()
{
    QTest::addColumn<PortalTab>("tab");
    QTest::addColumn<bool>("selected");
    QTest::newRow("home, selected") << PortalTab::Home << true;
    QTest::newRow("sports") << PortalTab::Sports << false;
    QTest::newRow("messengers: dots below the line") << PortalTab::Sync << false;
    QTest::newRow("messengers, selected") << PortalTab::Sync << true;
    QTest::newRow("shareholding: a tail below the line") << PortalTab::Shareholding << false;
    QTest::newRow("account") << PortalTab::Account << false;
}

// The label's box holds the text as the font lays it out, ink included, and lies inside its
// entry: nothing of a dot or a tail is cut.
void ShellDesktopTest::barLabelsAreWhole()
{
    QFETCH(PortalTab, tab);
    QFETCH(bool, selected);
    const QList<PortalTab> tabs{PortalTab::Home, PortalTab::Sports, PortalTab::Shareholding, PortalTab::Sync,
                                PortalTab::Account};
    PortalBottomBar bar(tabs, selected ? tab : PortalTab::Home, {}, std::nullopt, nullptr);
    bar.resize(436, PortalBottomBar::heightFor(1.0));
    bar.show();
    const QString label = PortalBottomBar::labelFor(tab, std::nullopt);
    const QRectF box = bar.labelBox(tab);
    QVERIFY(!box.isEmpty());
    const QFont font = PortalBottomBar::labelFont(selected);
    const QFontMetricsF metrics(font);
    const QRectF laidOut = metrics.boundingRect(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, label);
    QVERIFY2(laidOut.top() >= box.top() && laidOut.bottom() <= box.bottom() + 0.01,
             qPrintable(u"%1 in %2..%3"_s.arg(laidOut.height()).arg(box.top()).arg(box.bottom())));
    const QRectF ink = metrics.tightBoundingRect(label).translated(0, box.top() + metrics.ascent());
    QVERIFY2(ink.top() >= box.top() && ink.bottom() <= box.bottom(),
             qPrintable(u"ink %1..%2 in %3..%4"_s.arg(ink.top()).arg(ink.bottom()).arg(box.top()).arg(box.bottom())));
    // Inside the entry, which is the bar less its inner spacing of 4.
    QVERIFY(box.bottom() <= bar.height() - 2 * 4);
    QVERIFY(box.top() >= 24);
}

void ShellDesktopTest::everyPushedPageCanBeLeft_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("how");
    for (const QString &entry : {u"تنظیمات اپلیکیشن"_s, u"به‌روزرسانی برنامه"_s}) {
        for (const QByteArray &how : {QByteArray("escape"), QByteArray("alt+left"), QByteArray("mouse back")})
            QTest::addRow("%s, %s", qPrintable(entry), how.constData()) << entry << how;
    }
}

// The drawer's pages open inside the frame with their own app bar (title and back) and leave
// with Escape, Alt+Left or the mouse's back button, wherever the focus is.
void ShellDesktopTest::everyPushedPageCanBeLeft()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, how);
    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    shell->openDrawer();
    QVERIFY(shell->drawer()->trigger(entry));
    QCOMPARE(shell->contentNavigator()->depth(), 2);
    QWidget *page = shell->contentNavigator()->top();
    KORVATH_TRY_VERIFY(shell->contentPushed());
    auto *bar = page->findChild<PortalPageAppBar *>();
    QVERIFY(bar);
    KORVATH_TRY_VERIFY(bar->isVisible());
    QVERIFY(bar->backButton()->isVisible());
    QVERIFY(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);
    pressBack(how);
    QCOMPARE(shell->contentNavigator()->depth(), 1);
    KORVATH_TRY_VERIFY(!shell->contentPushed());
    QVERIFY(shell->appBar()->isVisible());

    // A tab's root page leaves the bar to the shell.
    shell->changeTab(PortalTab::Sports);
    QVERIFY(qobject_cast<SportsPage *>(shell->rootPage()));
    QVERIFY(!shell->rootPage()->findChild<PortalPageAppBar *>());
    QVERIFY(shell->appBar()->isVisible());
}

// "مدیریت سایت" opens over the whole shell; the page it shows can always be left.
void ShellDesktopTest::theConsoleCanBeLeft()
{
    PortalApp *app = startApp({consolePermission});
    PortalShell *shell = app->shell();
    QVERIFY(m_fixture->client->canAdmin());
    for (const QByteArray &how : {QByteArray("escape"), QByteArray("alt+left"), QByteArray("back button")}) {
        shell->openDrawer();
        QVERIFY(shell->drawer()->trigger(u"مدیریت سایت"_s));
        QCOMPARE(app->navigator()->depth(), 2);
        QWidget *console = app->navigator()->top();
        auto *bar = console->findChild<PortalPageAppBar *>();
        QVERIFY(bar);
        KORVATH_TRY_VERIFY(bar->isVisible());
        QVERIFY(bar->backButton()->isVisible());
        if (how == "back button")
            bar->backButton()->click();
        else
            pressBack(how);
        QCOMPARE(app->navigator()->depth(), 1);
        KORVATH_TRY_VERIFY(shell->isVisible());
    }
}

// While the drawer is open the keyboard stays in it: its first entry has the focus, Tab goes
// round its entries, and closing it gives the focus back.
void ShellDesktopTest::theOpenDrawerHoldsTheFocus()
{
    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    auto *menu = shell->appBar()->findChild<QAbstractButton *>(u"portal-menu"_s);
    QVERIFY(menu);
    menu->setFocus(Qt::TabFocusReason);
    menu->click();
    QVERIFY(shell->drawerOpen());
    PortalDrawer *drawer = shell->drawer();
    QWidget *first = QApplication::focusWidget();
    QVERIFY(first && drawer->isAncestorOf(first));
    QCOMPARE(first->accessibleName(), drawer->titles().first());
    QSet<QWidget *> visited;
    for (int i = 0; i < drawer->titles().size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now && drawer->isAncestorOf(now), "Tab left the open drawer");
        visited.insert(now);
    }
    QCOMPARE(visited.size(), drawer->titles().size());
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Backtab);
    QVERIFY(drawer->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!shell->drawerOpen());
    QCOMPARE(QApplication::focusWidget(), menu);
}

PortalShell *ShellDesktopTest::startStaffOnTheAccountTab()
{
    PortalShell *shell = startApp({consolePermission, 1138})->shell();
    shell->changeTab(PortalTab::Account);
    [&] { KORVATH_TRY_COMPARE(shell->currentTab(), PortalTab::Account); }();
    return shell;
}

QScrollBar *ShellDesktopTest::drawerBar(PortalDrawer *drawer)
{
    auto *scroll = drawer->findChild<QScrollArea *>();
    return scroll ? scroll->verticalScrollBar() : nullptr;
}

PortalDrawer *ShellDesktopTest::openDrawerBy(PortalShell *shell, bool keyboard)
{
    auto *menu = shell->appBar()->findChild<QAbstractButton *>(u"portal-menu"_s);
    if (!menu)
        return nullptr;
    if (keyboard) {
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Space);
    } else {
        QTest::mouseClick(menu, Qt::LeftButton);
    }
    return shell->drawer()->isOpen() ? shell->drawer() : nullptr;
}

QImage ShellDesktopTest::drawerTileImage(QWidget *tile)
{
    QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// After signing in the drawer opens at its top, "خانه" first in view, every time: a place the
// user scrolled to does not outlast the drawer, and the entries made anew as it opens do not
// carry the list down.
void ShellDesktopTest::theDrawerOpensAtItsTop()
{
    PortalShell *shell = startStaffOnTheAccountTab();
    PortalDrawer *drawer = shell->drawer();
    QScrollBar *bar = drawerBar(drawer);
    QVERIFY(bar);
    auto *scroll = drawer->findChild<QScrollArea *>();
    for (int opening = 0; opening < 2; ++opening) {
        QCOMPARE(openDrawerBy(shell, false), drawer);
        auto *home = drawer->findChild<QAbstractButton *>(u"drawer-home"_s);
        QVERIFY(home);
        // Once laid out, the list is longer than the drawer and stands at its top.
        KORVATH_TRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(home->mapTo(scroll->viewport(), QPoint(0, 0)).y(), 12);
        QCOMPARE(QApplication::focusWidget(), home);
        // The user scrolls to the end, and closes it.
        bar->setValue(bar->maximum());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        KORVATH_TRY_VERIFY(!drawer->isVisible());
    }
}

void ShellDesktopTest::theFocusFillIsTheKeyboardsOnly_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("opened with the mouse") << false;
    QTest::newRow("opened with the keyboard") << true;
}

// The first entry takes the focus as the drawer opens, but only a keyboard user sees its fill:
// opened with the mouse, the current entry alone looks chosen.
void ShellDesktopTest::theFocusFillIsTheKeyboardsOnly()
{
    QFETCH(bool, keyboard);
    PortalDrawer *drawer = openDrawerBy(startStaffOnTheAccountTab(), keyboard);
    QVERIFY(drawer);
    auto *home = drawer->findChild<QAbstractButton *>(u"drawer-home"_s);
    QVERIFY(home);
    KORVATH_TRY_VERIFY(home->isVisible() && home->width() > 100);
    QCOMPARE(QApplication::focusWidget(), home);
    // The tile's far end holds neither icon nor title: only a fill shows there.
    const QImage tile = drawerTileImage(home);
    const QPoint farEnd = home->isRightToLeft() ? QPoint(20, tile.height() / 2) : QPoint(tile.width() - 20, tile.height() / 2);
    const int fill = tile.pixelColor(farEnd).alpha();
    if (keyboard)
        QVERIFY2(fill > 0, "the keyboard's entry shows no fill");
    else
        QCOMPARE(fill, 0);
    // The current entry is filled either way.
    auto *account = drawer->findChild<QAbstractButton *>(u"drawer-account"_s);
    QVERIFY(account);
    const QImage current = drawerTileImage(account);
    QCOMPARE(current.pixelColor(farEnd).alpha(), 255);
}

// Entries made anew while the drawer is open keep the keyboard's entry, the same tile, and the
// list where the user took it.
void ShellDesktopTest::rebuildingTheOpenDrawerKeepsItsPlace()
{
    PortalDrawer *drawer = openDrawerBy(startStaffOnTheAccountTab(), true);
    QVERIFY(drawer);
    QScrollBar *bar = drawerBar(drawer);
    QVERIFY(bar);
    KORVATH_TRY_VERIFY(bar->maximum() > 0);
    // Down to "مدیریت سایت", which lies below the first screen.
    const int admin = int(drawer->titles().indexOf(u"مدیریت سایت"_s));
    QVERIFY(admin > 0);
    for (int i = 0; i < admin; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QPointer<QWidget> focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), u"drawer-admin"_s);
    const int place = bar->value();
    QVERIFY(place > 0);

    // The update check tells what it found: the shell builds the drawer's entries again.
    Q_EMIT AppUpdates::instance().changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(focused);
    // The window's own focus: it may have been left meanwhile.
    QCOMPARE(drawer->window()->focusWidget(), focused.data());
    QCOMPARE(bar->value(), place);
    QCOMPARE(drawer->titles().at(admin), u"مدیریت سایت"_s);
}

void ShellDesktopTest::theShellsEntriesShowTheirFocus_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("drawer, current entry, %s", theme) << u"drawer-sports"_s << dark;
        QTest::addRow("drawer, another entry, %s", theme) << u"drawer-videos"_s << dark;
        QTest::addRow("bar, current tab, %s", theme) << u"portal-tab-sports"_s << dark;
        QTest::addRow("bar, another tab, %s", theme) << u"portal-tab-account"_s << dark;
    }
}

// On sports, Tab reaches "مسابقات و جدول‌ها", the current entry on its white tile, and the others
// on the drawer's blue, and the bottom bar's tabs on its glass: each shows a mark that changes by
// 3:1 from the entry unfocused and stands 3:1 from what lies beside it, over as much as a 2 px
// line round the entry.
void ShellDesktopTest::theShellsEntriesShowTheirFocus()
{
    QFETCH(QString, entry);
    QFETCH(bool, dark);
    // The device's theme, which the shell follows.
    test::await(m_fixture->settings->setTheme(dark ? ThemeMode::Dark : ThemeMode::Light));
    auto lightAgain = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::Light); });
    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    shell->changeTab(PortalTab::Sports);
    KORVATH_TRY_COMPARE(shell->currentTab(), PortalTab::Sports);
    QCOMPARE(ThemeController::instance().isDark(), dark);
    if (entry.startsWith(u"drawer-"_s)) {
        PortalDrawer *drawer = openDrawerBy(shell, true);
        QVERIFY(drawer);
        auto *header = drawer->findChild<QWidget *>(u"drawer-brand-header"_s);
        QVERIFY(header);
        // Slid in whole.
        KORVATH_TRY_COMPARE(header->mapTo(drawer, QPoint(header->width(), 0)).x(), drawer->width());
    }
    auto *target = app->findChild<QAbstractButton *>(entry);
    QVERIFY(target && target->isVisible());
    QVERIFY(QApplication::focusWidget() != target);
    test::settleLayouts();
    constexpr int margin = 4;
    const QImage plain = test::pictureAround(target, margin);
    for (int press = 0; press < 60 && QApplication::focusWidget() != target; ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : app, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(FocusMarks::markedControl(), target);
    const test::MarkFigure figure = test::measureFocusMark(target, plain, test::pictureAround(target, margin), margin);
    QVERIFY2(figure.meetsRule(), qPrintable(figure.text()));
}

// Nothing of a page lies under the floating bottom bar, whatever the page knows of it: its
// fixed controls can be clicked (a click does not open a tab) and the end of a scrolling page
// can be brought above the bar.
void ShellDesktopTest::nothingLiesUnderTheBar_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("control");
    QTest::newRow("a page that knows nothing of the bar") << u"plain"_s << u"تأیید"_s;
    QTest::newRow("the end of a long list") << u"long"_s << u"ردیف 11"_s;
    QTest::newRow("queue: send") << u"queue"_s << u"ارسال انتخاب‌شده‌ها"_s;
    QTest::newRow("queue: remove") << u"queue"_s << u"حذف از صف"_s;
    QTest::newRow("queue under review: back to the queue") << u"review"_s << u"بازگشت به صف"_s;
    QTest::newRow("photo crop: choose") << u"crop"_s << u"انتخاب این کادر"_s;
    QTest::newRow("messengers tab: its last section") << u"messengers"_s << u"جزئیات عملیات"_s;
}

void ShellDesktopTest::nothingLiesUnderTheBar()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    SyncStandIn standIn(*m_fixture);
    standIn.sync->setRoutes(QJsonArray{QJsonObject{{u"key"_s, u"telegram-bale"_s}, {u"source"_s, u"Telegram"_s},
                                                   {u"target"_s, u"Bale"_s}, {u"isDefault"_s, true}}});
    standIn.sync->setQueue(u"telegram-bale"_s, false,
                           QJsonArray{QJsonObject{{u"id"_s, 1}, {u"sourceMessageId"_s, 9001}, {u"preview"_s, u"خبر"_s},
                                                  {u"media"_s, u"text"_s}}});
    standIn.sync->setLatest(QJsonObject{{u"id"_s, u"op-7f3a"_s},
                                        {u"kind"_s, u"selected-messages"_s},
                                        {u"state"_s, u"Succeeded"_s},
                                        {u"received"_s, 3},
                                        {u"delivered"_s, 3}});
    PortalApp *app = startApp({1138});
    // The client goes before its stand-ins.
    auto closeFirst = qScopeGuard([this] { m_window.reset(); });
    PortalShell *shell = app->shell();
    QWidget *shown = nullptr;
    if (page == u"messengers"_s) {
        shell->changeTab(PortalTab::Sync);
        shown = shell->rootPage();
    } else {
        if (page == u"plain"_s) {
            shown = new QWidget;
            auto *column = new QVBoxLayout(shown);
            column->addStretch(1);
            column->addWidget(new QPushButton(control));
        } else if (page == u"long"_s) {
            shown = new LongPage;
        } else if (page == u"queue"_s || page == u"review"_s) {
            auto *queue = new SyncQueuePage(SyncClient::of(m_fixture->client->channelSync()));
            shown = queue;
            KORVATH_TRY_VERIFY(!queue->isBusy());
            if (page == u"review"_s) {
                queue->setReview(true);
                KORVATH_TRY_VERIFY(!queue->isBusy());
            }
        } else if (page == u"crop"_s) {
            shown = new ProfilePhotoCrop(plainPicture(QSize(900, 600), QColor(30, 90, 160), "PNG"));
        }
        shell->contentNavigator()->push(shown, u"/page"_s);
        KORVATH_TRY_VERIFY(shell->contentPushed());
    }
    QVERIFY(shown);
    QPointer<QWidget> guard(shown);
    QWidget *target = nullptr;
    QVERIFY(waitUntil(
        [&] {
            for (QAbstractButton *button : guard->findChildren<QAbstractButton *>()) {
                if (button->text() == control && button->isVisible())
                    target = button;
            }
            return target != nullptr;
        }));
    QWidget *bottomArea = shell->bottomBar()->parentWidget();
    QVERIFY(bottomArea->isVisible());
    const int barTop = bottomArea->mapTo(app, QPoint(0, 0)).y();
    // A control at the end of a scrolling page is scrolled to, as far as its page goes (again
    // while the page still grows).
    auto scrolledToTheEnd = [&] {
        for (QWidget *up = target->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        return target->mapTo(app, QPoint(0, target->height())).y() <= barTop;
    };
    // However far it got, the checks below say where it ends.
    static_cast<void>(waitUntil(scrolledToTheEnd));
    const QRect at(target->mapTo(app, QPoint(0, 0)), target->size());
    QVERIFY2(at.bottom() < barTop, qPrintable(u"%1 ends at %2, the bar begins at %3"_s.arg(control).arg(at.bottom()).arg(barTop)));
    // The page itself ends above the bar.
    QVERIFY(guard->mapTo(app, QPoint(0, guard->height())).y() <= barTop);
    // A click on the control reaches the control.
    QWidget *hit = app->childAt(at.center() - QPoint(0, 0));
    QVERIFY2(hit == target || target->isAncestorOf(hit),
             qPrintable(u"a click at its centre reaches %1"_s.arg(hit ? QString::fromLatin1(hit->metaObject()->className()) : u"nothing"_s)));
    QVERIFY(!bottomArea->isAncestorOf(hit));
}

// Signing in on the account tab shows the member's picture in every avatar (the bar's, the
// account page's) from one request, and the home page asks for each of its pictures once,
// however often its slider lays its cards out again on the way to its width.
void ShellDesktopTest::picturesAreAskedForOnce()
{
    DemoStandIn standIn(*m_fixture);
    // The sample's vote invitation opens nothing over the page.
    ScriptedDialogs dialogs;
    const QString mine = api(u"ProfileImage/Mine"_s);
    server().reply("GET", mine, DevReply::raw(200, plainPicture(QSize(48, 48), QColor(0x07, 0x55, 0xAD), "WEBP"), "image/webp"));
    auto closeFirst = qScopeGuard([this] { m_window.reset(); });
    const auto slidePictureRequests = [this] {
        int count = 0;
        for (const RecordedRequest &request : server().requestsTo(u"/media/cms"_s))
            count += request.query.queryItemValue(u"path"_s, QUrl::FullyDecoded).startsWith(u"slider/"_s);
        return count;
    };
    const auto slidePicturesShown = [](QWidget *page) {
        const QList<NetworkArtwork *> pictures = page->findChildren<NetworkArtwork *>();
        return std::any_of(pictures.cbegin(), pictures.cend(), [](const NetworkArtwork *artwork) {
            return artwork->loadedAddress().contains(u"slider%2F"_s) && artwork->state() == NetworkArtwork::State::Loaded;
        });
    };

    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    KORVATH_TRY_VERIFY(slidePicturesShown(shell->rootPage()));
    QCOMPARE(slidePictureRequests(), 1);

    shell->changeTab(PortalTab::Account);
    m_fixture->signIn();
    QList<PrivateProfileAvatar *> avatars;
    KORVATH_TRY_VERIFY((avatars = app->findChildren<PrivateProfileAvatar *>()).size() >= 2
                                 && std::all_of(avatars.cbegin(), avatars.cend(),
                                                [](const PrivateProfileAvatar *avatar) { return avatar->hasPicture(); }));
    QCOMPARE(server().requestCount(mine), 1);

    shell->changeTab(PortalTab::Home);
    KORVATH_TRY_VERIFY(slidePicturesShown(shell->rootPage()));
    QCOMPARE(slidePictureRequests(), 1);
}

void ShellDesktopTest::everyTabStopShowsItsFocus_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("dark");
    for (const QString &form : {u"sign-in"_s, u"profile"_s}) {
        for (const bool dark : {false, true})
            QTest::addRow("%s, %s", qPrintable(form), dark ? "dark" : "light") << form << dark;
    }
}

// Going round the window with Tab, every stop shows that it has the focus: the kit's ring, or a
// text input's own caret and border. Nothing that shows neither (a page's scroll area, the shell
// itself) takes the focus, and the window keeps it throughout. On the sign-in form the stops
// follow the screen (a field's own button right after the field), the sign-up button last.
void ShellDesktopTest::everyTabStopShowsItsFocus()
{
    QFETCH(QString, form);
    QFETCH(bool, dark);
    server().reply("GET", api(u"UserSettings/GetMine"_s),
                   DevReply::json(QJsonObject{{u"theme"_s, dark ? u"dark"_s : u"light"_s}, {u"revision"_s, 2}}));
    server().reply("GET", api(u"Setting/GetPublic"_s),
                   DevReply::json(QJsonObject{{u"supportsNativeSocialLogin"_s, true},
                                              {u"socialProviders"_s, QJsonObject{{u"google"_s, true}, {u"yahoo"_s, true}}},
                                              {u"requireVerifiedContact"_s, true}}));
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    auto lightAgain = qScopeGuard([] { ThemeController::instance().setMode(ThemeMode::Light); });
    const bool profile = form == u"profile"_s;
    PortalApp *app = startApp(profile ? QSet<qint64>{1} : QSet<qint64>{});
    PortalShell *shell = app->shell();
    // As a user chooses the tab: from the bar's entry, which keeps the focus.
    QWidget *entry = nullptr;
    for (QWidget *widget : widgetsInReadingOrder(shell->bottomBar())) {
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus))
            entry = widget;
    }
    QVERIFY(entry);
    entry->setFocus(Qt::TabFocusReason);
    shell->changeTab(PortalTab::Account);
    QWidget *page = nullptr;
    QAbstractButton *last = nullptr;
    if (profile) {
        auto *profilePage = new ProfilePage(m_fixture->client.get());
        shell->contentNavigator()->push(profilePage, u"/profile"_s);
        KORVATH_TRY_VERIFY(profilePage->saveButton()->isVisible());
        page = profilePage;
    } else {
        page = shell->rootPage();
        KORVATH_TRY_VERIFY(page->findChild<QAbstractButton *>(u"provider-yahoo"_s)
                    && page->findChild<QAbstractButton *>(u"provider-yahoo"_s)->isVisible());
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (button->text() == u"عضویت در کوروات"_s)
                last = button;
        }
        QVERIFY(last);
    }
    QVERIFY(app->isActiveWindow());
    QVERIFY(QApplication::focusWidget());

    QList<QWidget *> stops;
    QStringList unmarked;
    for (int press = 0; press < 60; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now && app->isActiveWindow(), qPrintable(u"the focus went nowhere after stop %1"_s.arg(stops.size())));
        if (stops.contains(now))
            break;
        stops.append(now);
        const bool ownWay = qobject_cast<QLineEdit *>(now) || qobject_cast<QAbstractSpinBox *>(now)
            || qobject_cast<QComboBox *>(now) || qobject_cast<QTextEdit *>(now) || qobject_cast<QPlainTextEdit *>(now);
        if (FocusMarks::markedControl() != now && !ownWay)
            unmarked.append(u"stop %1: %2 \"%3\""_s.arg(stops.size()).arg(QString::fromLatin1(now->metaObject()->className()),
                                                                           now->objectName()));
    }
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u"; "_s)));
    // Round the window: the page's controls and the bar's tabs.
    QVERIFY(std::any_of(stops.cbegin(), stops.cend(), [page](QWidget *stop) { return page->isAncestorOf(stop); }));
    QVERIFY(std::any_of(stops.cbegin(), stops.cend(), [shell](QWidget *stop) { return shell->bottomBar()->isAncestorOf(stop); }));
    if (profile)
        return;

    // On the form, read from its top, each row from its start (right to left), as laid out.
    test::settleLayouts();
    auto *content = page->findChild<QScrollArea *>()->widget();
    QList<QWidget *> onForm;
    for (QWidget *stop : std::as_const(stops)) {
        if (content->isAncestorOf(stop))
            onForm.append(stop);
    }
    QVERIFY(onForm.size() >= 6);
    const auto named = [](const QWidget *stop) {
        const auto *button = qobject_cast<const QAbstractButton *>(stop);
        return stop->accessibleName().isEmpty() && button ? button->text() : stop->accessibleName();
    };
    for (qsizetype i = 1; i < onForm.size(); ++i) {
        const QRect before(onForm.at(i - 1)->mapTo(content, QPoint(0, 0)), onForm.at(i - 1)->size());
        const QRect after(onForm.at(i)->mapTo(content, QPoint(0, 0)), onForm.at(i)->size());
        const bool sameRow = after.top() < before.bottom() && before.top() < after.bottom();
        // A field's own button (the password's eye) lies inside it, at its end.
        const bool atFieldsEnd = before.contains(after) && after.center().x() < before.center().x();
        QVERIFY2(atFieldsEnd || (sameRow ? after.right() <= before.left() : after.top() >= before.bottom()),
                 qPrintable(u"stop %1 (%2) comes after %3 (%4)"_s.arg(i + 1).arg(named(onForm.at(i))).arg(i).arg(named(onForm.at(i - 1)))));
    }
    QCOMPARE(onForm.last(), last);
}

// Only showing and hiding the window changes the lifecycle: a minimised window pauses the
// hourly sync, a window shown again reloads the profile once.
void ShellDesktopTest::resumedMeansAShownWindow()
{
    PortalApp *app = startApp({1012});
    AppLifecycle::instance().followApplication();
    KORVATH_TRY_COMPARE(AppLifecycle::instance().state(), LifecycleState::Resumed);
    QWindow *window = app->windowHandle();
    QVERIFY(window);
    HourlySync *hourly = app->shell()->hourlySync();
    const int generation = hourly->runGeneration();
    const QString profilePath = api(u"Authentication/GetProfile"_s);
    const int profileReads = server().requestCount(profilePath);

    // Another window of the desktop takes the focus: nothing pauses, nothing reloads.
    QWidget other;
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, waitCapMs));
    app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app, waitCapMs));
    QTest::qWait(50);
    QCOMPARE(AppLifecycle::instance().state(), LifecycleState::Resumed);
    QCOMPARE(hourly->runGeneration(), generation);
    QCOMPARE(server().requestCount(profilePath), profileReads);
    other.hide();

    app->showMinimized();
    KORVATH_TRY_COMPARE(AppLifecycle::instance().state(), LifecycleState::Hidden);
    QCOMPARE(hourly->runGeneration(), generation + 1);
    app->showNormal();
    KORVATH_TRY_COMPARE(AppLifecycle::instance().state(), LifecycleState::Resumed);
    KORVATH_TRY_COMPARE(server().requestCount(profilePath), profileReads + 1);
    app->hide();
    KORVATH_TRY_COMPARE(AppLifecycle::instance().state(), LifecycleState::Hidden);
    app->show();
    KORVATH_TRY_COMPARE(AppLifecycle::instance().state(), LifecycleState::Resumed);
}

// Start-up: the settings load at once, but the application, its shell and the home page are
// built only once the loading view has been on screen, not before the first frame.
void ShellDesktopTest::theFirstFrameIsTheLoadingViewAlone()
{
    AppBootstrap bootstrap(m_fixture->settings.get(), m_fixture->client.get());
    bootstrap.resize(460, 740);
    bootstrap.show();
    QVERIFY(!bootstrap.portalApp());
    QVERIFY(bootstrap.loadingView()->isVisible());
    QVERIFY(!bootstrap.failureView());
    KORVATH_TRY_VERIFY(bootstrap.ready());
    QVERIFY(bootstrap.portalApp());
    QVERIFY(!bootstrap.failed());
}

// The host draws its view into an image before it shows its window: that is not the first
// frame on screen, so the application is not built before it (whose building the first
// frame would wait for), only once the window has shown the loading view.
void ShellDesktopTest::aFrameDrawnOffScreenIsNotTheFirstFrame()
{
    QWidget window;
    window.resize(460, 740);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QSignalSpy loaded(m_fixture->settings.get(), &AppSettings::changed);
    auto *bootstrap = new AppBootstrap(m_fixture->settings.get(), m_fixture->client.get());
    layout->addWidget(bootstrap);
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&frame);
    KORVATH_TRY_VERIFY(!loaded.isEmpty());
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(!bootstrap->ready());
    QVERIFY(!bootstrap->portalApp());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));
    KORVATH_TRY_VERIFY(bootstrap->ready());
    QVERIFY(bootstrap->portalApp());
}

KORVATH_TEST_MAIN(ShellDesktopTest)
#include "shell_desktop_test.moc"

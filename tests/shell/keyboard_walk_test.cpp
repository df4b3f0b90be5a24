// Going round the shell's pages with Tab, as a keyboard user does, over the stand-in's sample
// content: every stop shows its ring (a text input its own caret and border), stands whole in
// every scroll area around it, a sideways strip's too, and clear of the floating bottom bar and
// the app bars; the stops go from the app bar through the page to the bottom bar. On the
// account page, signed in, Tab from the bottom bar reaches the account's rows before its
// sign-out, and Shift+Tab from the bar brings the sign-out clear of the bar.
#include "account/account_overview.h"
#include "account/account_page.h"
#include "account/app_settings_page.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "news/article_page.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_tab.h"

#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "out_of_view.h"
#include "press_sweep.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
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

namespace {

enum Region { AppBar, Page, BottomBar, Elsewhere };

QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

bool showsFocusItsOwnWay(const QWidget *stop)
{
    return qobject_cast<const QLineEdit *>(stop) || qobject_cast<const QAbstractSpinBox *>(stop)
        || qobject_cast<const QComboBox *>(stop) || qobject_cast<const QTextEdit *>(stop)
        || qobject_cast<const QPlainTextEdit *>(stop);
}

} // namespace

class KeyboardWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_window.reset(); }

    void everyStopIsMarkedAndInView_data();
    void everyStopIsMarkedAndInView();
    void theAccountsRowsComeBeforeItsSignOut();

private:
    PortalApp *startApp();
    // Opens the page on the shell and waits until it has everything it asked for.
    QWidget *open(PortalApp *app, const QString &page);
    void waitCalm();

    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
};

void KeyboardWalkTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still: without them the loading
    // cover lifts as soon as the page has loaded.
    Motion::instance().setReduced(true);
    installAreaHooks();
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
    m_fixture->signIn({1000, 1078, 1138});
}

void KeyboardWalkTest::cleanupTestCase()
{
    m_window.reset();
    m_standIn->vantra.reset();
    m_fixture.reset();
    m_standIn.reset();
    Motion::instance().setReduced(false);
}

PortalApp *KeyboardWalkTest::startApp()
{
    return startedPortalApp(*m_fixture, m_window);
}

void KeyboardWalkTest::waitCalm()
{
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get(), m_window.get()}));
    settleLayouts();
}

QWidget *KeyboardWalkTest::open(PortalApp *app, const QString &page)
{
    PortalShell *shell = app->shell();
    PortalClient *client = m_fixture->client.get();
    if (page.startsWith(u"tab:"_s)) {
        for (PortalTab tab : {PortalTab::Home, PortalTab::Sports, PortalTab::Categories, PortalTab::Videos,
                              PortalTab::Surveys, PortalTab::Statistics, PortalTab::About, PortalTab::Account}) {
            if (u"tab:"_s + portalTabName(tab) == page)
                shell->changeTab(tab);
        }
    } else if (page == u"article"_s) {
        shell->contentNavigator()->push(new ArticlePage(client, 1001), u"/article"_s);
    } else if (page == u"settings"_s) {
        shell->contentNavigator()->push(new AppSettingsPage(m_fixture->settings.get(), client), u"/settings"_s);
    }
    const bool pushed = !page.startsWith(u"tab:"_s);
    if (!waitUntil([&] { return shell->contentPushed() == pushed && shell->contentNavigator()->top(); }))
        return nullptr;
    waitCalm();
    QWidget *top = shell->contentNavigator()->top();
    // The application takes input again once the page's loading cover has lifted.
    if (!waitUntil([top] { return top->isEnabled(); }))
        return nullptr;
    return top;
}

void KeyboardWalkTest::everyStopIsMarkedAndInView_data()
{
    QTest::addColumn<QString>("page");
    // Sideways strips of the page that the walk must go through.
    QTest::addColumn<QStringList>("strips");
    QTest::newRow("home") << u"tab:home"_s
                          << QStringList{u"home-player-stat-carousel"_s, u"home-match-rail"_s,
                                         u"home-carousel-homeFeatured"_s};
    for (const char *tab : {"sports", "categories", "videos", "surveys", "statistics", "about", "account"})
        QTest::addRow("%s", tab) << u"tab:"_s + QString::fromLatin1(tab) << QStringList();
    QTest::newRow("article") << u"article"_s << QStringList();
    QTest::newRow("settings") << u"settings"_s << QStringList();
}

void KeyboardWalkTest::everyStopIsMarkedAndInView()
{
    QFETCH(QString, page);
    QFETCH(QStringList, strips);
    ScriptedDialogs dialogs;
    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    QWidget *shown = open(app, page);
    QVERIFY2(shown, qPrintable(u"no page for "_s + page));
    QWidget *bottomArea = shell->bottomBar()->parentWidget();
    const QList<PortalPageAppBar *> pageBars = shown->findChildren<PortalPageAppBar *>();
    const auto regionOf = [&](const QWidget *stop) {
        if (shell->appBar()->isAncestorOf(stop))
            return AppBar;
        for (const PortalPageAppBar *bar : pageBars) {
            if (bar->isAncestorOf(stop))
                return AppBar;
        }
        if (bottomArea->isAncestorOf(stop))
            return BottomBar;
        return shown->isAncestorOf(stop) ? Page : Elsewhere;
    };
    // What floats over the page, or stands at its edges, in the window.
    QList<QRect> bars{inWindow(bottomArea)};
    if (shell->appBar()->isVisible())
        bars.append(inWindow(shell->appBar()));
    for (const PortalPageAppBar *bar : pageBars) {
        if (bar->isVisible())
            bars.append(inWindow(bar));
    }

    shown->setFocus(Qt::OtherFocusReason);
    QList<QWidget *> stops;
    QList<Region> regions;
    QStringList faults;
    for (int press = 0; press < 250; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now, qPrintable(u"the focus went nowhere after stop %1"_s.arg(stops.size())));
        if (stops.contains(now))
            break;
        stops.append(now);
        const Region region = regionOf(now);
        regions.append(region);
        const QString where = u"stop %1, %2: "_s.arg(stops.size()).arg(PressSweep::named(now));
        if (region == Elsewhere)
            faults.append(where + u"outside the page and the bars"_s);
        if (FocusMarks::markedControl() != now && !showsFocusItsOwnWay(now))
            faults.append(where + u"shows no ring"_s);
        if (const QString out = outOfView(now); !out.isEmpty())
            faults.append(where + out);
        if (region == Page) {
            const QRect at = inWindow(now);
            for (const QRect &bar : std::as_const(bars)) {
                if (at.intersects(bar))
                    faults.append(where + u"lies under a bar"_s);
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    QVERIFY(regions.count(Page) > 0);
    QVERIFY(regions.count(BottomBar) > 0);
    // Round the window the stops go from the app bar through the page to the bottom bar: going
    // back a region happens once, where the round starts again.
    int backwards = 0;
    for (qsizetype i = 0; i < regions.size(); ++i)
        backwards += regions.at((i + 1) % regions.size()) < regions.at(i);
    QVERIFY2(backwards == 1, qPrintable(u"the stops' regions in order: %1"_s.arg([&] {
                 QStringList names;
                 for (Region region : std::as_const(regions))
                     names.append(QString::number(int(region)));
                 return names.join(u' ');
             }())));
    for (const QString &strip : std::as_const(strips)) {
        auto *holder = shown->findChild<QWidget *>(strip);
        QVERIFY2(holder, qPrintable(u"no strip "_s + strip));
        const qsizetype inside = std::count_if(stops.cbegin(), stops.cend(), [holder](QWidget *stop) { return holder->isAncestorOf(stop); });
        QVERIFY2(inside >= 2, qPrintable(u"%1 stops in %2"_s.arg(inside).arg(strip)));
    }
}

void KeyboardWalkTest::theAccountsRowsComeBeforeItsSignOut()
{
    ScriptedDialogs dialogs;
    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    auto *page = qobject_cast<AccountPage *>(open(app, u"tab:account"_s));
    QVERIFY(page);
    auto *overview = page->findChild<AccountOverview *>();
    QVERIFY(overview);
    const QList<QAbstractButton *> rows = overview->entries();
    QCOMPARE(rows.size(), 4);
    QAbstractButton *signOut = page->signOutButton();
    QList<QAbstractButton *> entries;
    for (QAbstractButton *entry : shell->bottomBar()->findChildren<QAbstractButton *>()) {
        if (entry->isVisible())
            entries.append(entry);
    }
    QVERIFY(entries.size() >= 3);
    QWidget *bottomArea = shell->bottomBar()->parentWidget();
    const int barTop = inWindow(bottomArea).top();

    // From the bar's last entry Tab goes round to the top of the page and down its rows.
    entries.last()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops;
    while (stops.size() < 20 && !stops.contains(signOut)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(QApplication::focusWidget());
    }
    QCOMPARE(stops.last(), signOut);
    qsizetype last = -1;
    for (QAbstractButton *row : rows) {
        const qsizetype at = stops.indexOf(row);
        QVERIFY2(at > last, qPrintable(u"\"%1\" comes at %2, after %3"_s.arg(row->text()).arg(at).arg(last)));
        last = at;
    }
    for (QWidget *stop : std::as_const(stops))
        QVERIFY2(!bottomArea->isAncestorOf(stop), qPrintable(u"the bar's "_s + PressSweep::named(stop) + u" comes before the sign-out"_s));
    QVERIFY(inWindow(signOut).bottom() < barTop);
    QCOMPARE(FocusMarks::markedControl(), signOut);

    // Back from the bar's first entry with the page at its top: the sign-out comes up clear of
    // the bar.
    scrollAround(signOut)->verticalScrollBar()->setValue(0);
    entries.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), signOut);
    QVERIFY2(outOfView(signOut).isEmpty(), qPrintable(outOfView(signOut)));
    QVERIFY2(inWindow(signOut).bottom() < barTop,
             qPrintable(u"the sign-out ends at %1, the bar begins at %2"_s.arg(inWindow(signOut).bottom()).arg(barTop)));
    QCOMPARE(FocusMarks::markedControl(), signOut);
}

KORVATH_TEST_MAIN(KeyboardWalkTest)
#include "keyboard_walk_test.moc"

// Every control the pointer presses is pressed by Enter and by Space as a click presses it, on
// every page and dialog the client opens over the stand-in's sample content: the shell's tabs,
// its drawer and its bars, signed out and signed in as a reader, as staff, as a clerk and as a
// shareholder; every page the administration console registers (as staff, who may open them
// all) and the console's menu (as staff and as a clerk); the dialogs of the dialog service and
// those pages hand it; the quick unlock, which no page places on this platform; and what the
// controls of each open in turn, menus' entries included. A registration is completed, through
// its code and its password; the users and the sessions are filtered to one row, whose action
// empties the list. Each key on each control, each question answered three ways, each page
// opened and closed and each date list taken by Enter is checked as PressSweep says, and every
// control that fails is named by its place, class and name; the figures of each page are
// printed with its faults (KORVATH_PRESS_SWEEP_TABLE=1 prints them always).
#include "account/release_notes_dialog.h"
#include "admin_console/admin_routes.h"
#include "core/kit/biometric_entry.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus_mark.h"
#include "core/kit/page_navigator.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "editorial/open_editorial.h"
#include "news/entry_message_dialog.h"
#include "news/notification_consent_dialog.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_drawer.h"
#include "shell/portal_tab.h"
#include "sports/player_vote_dialog.h"
#include "system_admin/temporary_password_dialog.h"

#include "sample_accounts.h"

#include "await_task.h"
#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "press_sweep.h"
#include "shown_widgets.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The accounts of the stand-in the sweep signs in as, by their permissions.
QSet<qint64> permissionsOf(const QString &account)
{
    if (account == u"staff"_s)
        return {1000};
    if (account == u"clerk"_s) {
        QSet<qint64> clerk{1078, 1084, 1085};
        for (qint64 permission = 1106; permission <= 1133; ++permission)
            clerk.insert(permission);
        return clerk;
    }
    if (account == u"shareholder"_s)
        return {1138};
    return {};
}

const QList<PortalTab> &shellTabs()
{
    static const QList<PortalTab> tabs{PortalTab::Home,    PortalTab::Sports,     PortalTab::Categories,
                                       PortalTab::Videos,  PortalTab::Surveys,    PortalTab::Statistics,
                                       PortalTab::About,   PortalTab::Account,    PortalTab::Shareholding,
                                       PortalTab::Sync};
    return tabs;
}

std::optional<PortalTab> tabNamed(const QString &name)
{
    for (PortalTab tab : shellTabs()) {
        if (portalTabName(tab) == name)
            return tab;
    }
    return std::nullopt;
}

template<typename T>
QCoro::Task<> answered(QCoro::Task<T> task)
{
    co_await task;
}

} // namespace

class PressSweepTest : public QObject
{
    Q_OBJECT

// The places in groups that each run in a part of their own.
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signedOutHome_data();
    void signedOutHome() { sweepRow(); }
    void signedOutTabs_data();
    void signedOutTabs() { sweepRow(); }
    void signedOutLists_data();
    void signedOutLists() { sweepRow(); }
    void signedOutAccount_data();
    void signedOutAccount() { sweepRow(); }
    void readerAndShareholder_data();
    void readerAndShareholder() { sweepRow(); }
    void staffAndClerk_data();
    void staffAndClerk() { sweepRow(); }
    void consoleFirst_data() { addRoutes(0); }
    void consoleFirst() { sweepRow(); }
    void consoleSecond_data() { addRoutes(1); }
    void consoleSecond() { sweepRow(); }
    void consoleThird_data() { addRoutes(2); }
    void consoleThird() { sweepRow(); }
    void consoleFourth_data() { addRoutes(3); }
    void consoleFourth() { sweepRow(); }
    void consoleFifth_data() { addRoutes(4); }
    void consoleFifth() { sweepRow(); }
    void dialogs_data();
    void dialogs() { sweepRow(); }

private:
    static constexpr int consoleParts = 5;
    static void addColumns();
    static void addRoutes(int part);
    void sweepRow();
    bool calm();
    // Signs in as the row's account again when a press signed out.
    void holdAccount();
    QList<QWidget *> openShell(const QString &where);
    QList<QWidget *> openConsolePage(const QString &where);
    QList<QWidget *> openDialog(const QString &kind);
    QList<QWidget *> openKitControl(const QString &kind);
    QWidget *plainWindow();

    std::unique_ptr<PortalFixture> m_fixture;
    std::optional<DemoStandIn> m_standIn;
    WidgetDialogService m_service;
    QString m_account;
    std::unique_ptr<QWidget> m_window;
    QPointer<PageNavigator> m_navigator;
    QPointer<QDialog> m_dialog;
    QString m_seenIn;
    std::shared_ptr<QSet<QString>> m_seen;
};

void PressSweepTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    installAreaHooks();
    ThemeController::instance();
    FocusMarks::install();
}

void PressSweepTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
    // The real dialogs, shown as the application shows them (without a modal loop).
    DialogService::setCurrent(&m_service);
}

void PressSweepTest::cleanup()
{
    if (m_dialog)
        m_dialog->reject();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DialogService::setCurrent(nullptr);
    m_standIn->vantra.reset();
    m_fixture.reset();
    m_standIn.reset();
}

void PressSweepTest::cleanupTestCase()
{
    Motion::instance().setReduced(false);
}

bool PressSweepTest::calm()
{
    // Most presses start nothing that outlasts a few turns of the loop. What a press closed is
    // deleted in them too: a page left waits for its child's deletion, and what it does then
    // (a list read again) belongs to that press, not to the next.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    const bool quiet = nothingUnderWay({QCoreApplication::instance(), m_fixture->client.get()})
        || waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()});
    settleLayouts();
    return quiet;
}

void PressSweepTest::addColumns()
{
    QTest::addColumn<QString>("account");
    // "tab:<name>", "drawer", "bars", "console", "route:<route>" or "dialog:<kind>".
    QTest::addColumn<QString>("where");
    // How many presses deep the sweep follows what opens.
    QTest::addColumn<int>("depth");
}

// The home page opens much (matches, votes, archives): one level of what it opens; an article
// is swept from a category.
void PressSweepTest::signedOutHome_data()
{
    addColumns();
    QTest::newRow("signed out, home") << QString() << u"tab:home"_s << 1;
}

void PressSweepTest::signedOutTabs_data()
{
    addColumns();
    for (const char *tab : {"sports", "categories"})
        QTest::addRow("signed out, %s", tab) << QString() << u"tab:"_s + QString::fromLatin1(tab) << 2;
}

void PressSweepTest::signedOutLists_data()
{
    addColumns();
    for (const char *tab : {"videos", "surveys", "statistics", "about"})
        QTest::addRow("signed out, %s", tab) << QString() << u"tab:"_s + QString::fromLatin1(tab) << 2;
}

void PressSweepTest::signedOutAccount_data()
{
    addColumns();
    QTest::newRow("signed out, account") << QString() << u"tab:account"_s << 2;
    QTest::newRow("signed out, drawer") << QString() << u"drawer"_s << 1;
    QTest::newRow("signed out, bars") << QString() << u"bars"_s << 0;
}

void PressSweepTest::readerAndShareholder_data()
{
    addColumns();
    QTest::newRow("reader, account") << u"reader"_s << u"tab:account"_s << 2;
    QTest::newRow("reader, drawer") << u"reader"_s << u"drawer"_s << 1;
    QTest::newRow("reader, bars") << u"reader"_s << u"bars"_s << 0;
    QTest::newRow("shareholder, shareholding") << u"shareholder"_s << u"tab:shareholding"_s << 2;
    QTest::newRow("shareholder, messengers") << u"shareholder"_s << u"tab:sync"_s << 2;
    QTest::newRow("shareholder, bars") << u"shareholder"_s << u"bars"_s << 0;
}

// The console's own menu as each sees it; its registered pages are places of their own.
void PressSweepTest::staffAndClerk_data()
{
    addColumns();
    QTest::newRow("staff, drawer") << u"staff"_s << u"drawer"_s << 1;
    QTest::newRow("clerk, drawer") << u"clerk"_s << u"drawer"_s << 1;
    QTest::newRow("clerk, console menu") << u"clerk"_s << u"console"_s << 2;
}

// Every registered page of the console as staff, who may open them all, the menu first.
void PressSweepTest::addRoutes(int part)
{
    addColumns();
    if (part == 0)
        QTest::newRow("staff, console menu") << u"staff"_s << u"console"_s << 3;
    const QStringList routes = registeredAdminRoutes();
    for (qsizetype i = part; i < routes.size(); i += consoleParts)
        QTest::addRow("staff, %s", qPrintable(routes.at(i))) << u"staff"_s << u"route:"_s + routes.at(i) << 2;
}

void PressSweepTest::dialogs_data()
{
    addColumns();
    for (const char *kind : {"confirm", "choose", "inform", "sheet", "entry message", "player vote", "release notes",
                             "notification consent", "temporary password"})
        QTest::addRow("%s", kind) << QString() << u"dialog:"_s + QString::fromLatin1(kind) << 1;
    QTest::newRow("biometric entry") << QString() << u"kit:biometric entry"_s << 0;
}

void PressSweepTest::holdAccount()
{
    // A registration the sweep completed signed the new member in: a place swept signed out is
    // opened signed out again.
    if (m_account.isEmpty() && m_fixture->client->signedIn()) {
        m_window.reset();
        await(m_fixture->client->endLocalSession());
    }
    if (m_account.isEmpty() || m_fixture->client->signedIn())
        return;
    m_window.reset();
    m_fixture->signIn(permissionsOf(m_account));
    if (m_account == u"shareholder"_s) {
        m_fixture->server.reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                                devserver::DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s},
                                                                      {u"displayName"_s, u"سارا محمدی"_s},
                                                                      {u"isShareholder"_s, true}}));
        await(m_fixture->client->refreshProfile());
    }
}

QList<QWidget *> PressSweepTest::openShell(const QString &where)
{
    holdAccount();
    const std::optional<PortalTab> page = tabNamed(where.mid(4));
    // A tab's page is opened in a fresh window, since it keeps what was chosen on it (a sport,
    // a list's order); the drawer and the bars are the same over any page.
    auto *app = qobject_cast<PortalApp *>(m_window.get());
    if (page || !app)
        app = startedPortalApp(*m_fixture, m_window);
    PortalShell *shell = app->shell();
    const auto never = [](QWidget *, const QString &) { return false; };
    app->navigator()->popUntil(never);
    shell->contentNavigator()->popUntil(never);
    if (where != u"drawer"_s && shell->drawerOpen())
        shell->drawer()->close();
    const PortalTab tab = page.value_or(PortalTab::Home);
    if (shell->currentTab() != tab)
        shell->changeTab(tab);
    const bool shown = waitUntil([shell, tab] {
        QWidget *top = shell->contentNavigator()->top();
        return shell->currentTab() == tab && !shell->contentPushed() && top && top->isEnabled();
    });
    if (!shown || !calm())
        return {};
    // What opens by itself as the page loads (a best-player invitation) a user closes first.
    const auto shownDialog = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(top) && top->isVisible())
                return top;
        }
        return static_cast<QWidget *>(nullptr);
    };
    for (int closing = 0; closing < 5 && shownDialog(); ++closing) {
        QWidget *dialog = shownDialog();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        if (!calm())
            return {};
    }
    if (shownDialog())
        return {};
    if (where == u"drawer"_s) {
        if (!shell->drawerOpen())
            shell->openDrawer();
        if (!waitUntil([shell] { return shell->drawerOpen() && shell->drawer()->isVisible(); }))
            return {};
        return {shell->drawer()};
    }
    if (where == u"bars"_s)
        return {shell->appBar(), shell->bottomBar()};
    return {shell->contentNavigator()->top()};
}

QWidget *PressSweepTest::plainWindow()
{
    if (!m_window) {
        m_window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_navigator = new PageNavigator;
        column->addWidget(m_navigator);
        m_window->resize(460, 740);
        m_window->show();
    }
    return m_window.get();
}

QList<QWidget *> PressSweepTest::openConsolePage(const QString &where)
{
    holdAccount();
    plainWindow();
    QWidget *page = nullptr;
    if (where == u"console"_s) {
        page = new EditorialEntryPage(m_fixture->client.get());
    } else {
        const QString route = where.mid(6);
        const AdminPageMaker maker = adminPageMaker(route);
        page = maker ? maker(m_fixture->client.get(), route) : nullptr;
    }
    if (!page)
        return {};
    m_navigator->setRoot(page, where);
    if (!waitUntil([page] { return page->isVisible() && page->isEnabled(); }) || !calm())
        return {};
    return {page};
}

// A dialog of the dialog service, or one a page hands it, shown as the application shows it.
QList<QWidget *> PressSweepTest::openDialog(const QString &kind)
{
    if (m_dialog && m_dialog->isVisible())
        return {m_dialog};
    QWidget *window = plainWindow();
    PortalClient *client = m_fixture->client.get();
    QDialog *made = nullptr;
    if (kind == u"confirm"_s) {
        start(answered(m_service.confirm(window, u"حذف مطلب"_s, u"این مطلب برای همیشه حذف می‌شود."_s, u"حذف"_s, true)));
    } else if (kind == u"choose"_s) {
        start(answered(m_service.choose(window, u"ترتیب نمایش"_s, QString(), {u"تازه‌ترین"_s, u"پربازدیدترین"_s})));
    } else if (kind == u"inform"_s) {
        start(answered(m_service.inform(window, u"ذخیره شد"_s, u"تغییرات ذخیره شد."_s)));
    } else if (kind == u"sheet"_s) {
        start(answered(m_service.sheet(window, u"اشتراک‌گذاری"_s,
                                       {SheetChoice{u"رونوشت پیوند"_s, u"round/link"_s}, SheetChoice{u"حذف"_s, u"round/delete"_s, true}})));
    } else if (kind == u"entry message"_s) {
        QString error;
        const std::optional<QJsonDocument> records = m_standIn->samples.readSample(u"reader/entry_announcements.json"_s, &error);
        if (!records)
            return {};
        made = new EntryMessageDialog(client, records->array().first().toObject(), false, {}, {}, window);
    } else if (kind == u"player vote"_s) {
        const QJsonObject invitation{{u"matchId"_s, 58}, {u"leagueId"_s, 6}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"سپاهان"_s}};
        made = new PlayerVoteDialog(client, invitation, {}, window);
    } else if (kind == u"release notes"_s) {
        made = new ReleaseNotesDialog(u"2.4.0"_s, u"- جدول لیگ تازه شد\n- پیوندها در مرورگر باز می‌شوند"_s, window);
    } else if (kind == u"notification consent"_s) {
        made = new NotificationConsentDialog(window);
    } else if (kind == u"temporary password"_s) {
        made = new TemporaryPasswordDialog(u"Kv7-پنج-4821"_s, window);
    }
    if (made)
        start(answered(m_service.show(window, made)));
    if (!waitUntil([this, window] {
            for (QWidget *shown : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(shown); dialog && dialog->isVisible() && dialog->parentWidget() == window)
                    m_dialog = dialog;
            }
            return !m_dialog.isNull();
        }) || !calm())
        return {};
    return {m_dialog};
}

// A control of the kit that no page places on this platform (the quick unlock) on a page of its
// own.
QList<QWidget *> PressSweepTest::openKitControl(const QString &kind)
{
    plainWindow();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    if (kind == u"biometric entry"_s)
        column->addWidget(new BiometricEntry(false, [] {}));
    column->addStretch();
    m_navigator->setRoot(page, kind);
    if (!waitUntil([page] { return page->isVisible(); }))
        return {};
    return {page};
}

void PressSweepTest::sweepRow()
{
    QFETCH(QString, account);
    QFETCH(QString, where);
    QFETCH(int, depth);
    m_account = account;
    holdAccount();

    // What one place of a group swept is not swept again from another.
    if (m_seenIn != QString::fromLatin1(QTest::currentTestFunction())) {
        m_seenIn = QString::fromLatin1(QTest::currentTestFunction());
        m_seen = std::make_shared<QSet<QString>>();
    }
    PressSweep sweep([this] { return calm(); }, [this] { return m_fixture->hostCalls.size(); }, depth, m_seen);
    // The shell's drawer lies over its pages.
    sweep.setOverlay(
        [this] {
            auto *app = qobject_cast<PortalApp *>(m_window.get());
            return app && app->shell()->drawerOpen();
        },
        [this] {
            if (auto *app = qobject_cast<PortalApp *>(m_window.get()))
                app->shell()->drawer()->close();
        });
    // The shell's bottom bar floats over its pages, with a notice above it at times; its app bar
    // stands over the root pages.
    sweep.setChrome(
        [this]() -> QList<QWidget *> {
            auto *app = qobject_cast<PortalApp *>(m_window.get());
            if (!app)
                return {};
            QList<QWidget *> floating;
            for (QWidget *part : app->shell()->bottomBar()->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (part->isVisible())
                    floating << part;
            }
            return floating;
        },
        [this]() -> QList<QWidget *> {
            auto *app = qobject_cast<PortalApp *>(m_window.get());
            return app ? QList<QWidget *>{app->shell()->appBar()} : QList<QWidget *>();
        });
    // What a user types to go on: a new contact to register with, the one-time code the
    // stand-in accepts (in the registration and in the check of a profile's e-mail or mobile)
    // and a password, so that a registration completes; and what filters the users, the
    // sessions and the slider to one row each, so that the only row's action leaves the list
    // empty.
    const QString code = QString::fromLatin1(devserver::sampleOneTimeCode);
    sweep.setEntries({{QRegularExpression(u"^QLineEdit .*registration-page/.* ایمیل$"_s), u"new.fan@example.com"_s},
                      {QRegularExpression(u"registration-otp"_s), code},
                      {QRegularExpression(u"^QLineEdit .*registration-page/.* رمز عبور$"_s), u"Korvath-2468"_s},
                      {QRegularExpression(u" کد ارسال‌شده$"_s), code},
                      {QRegularExpression(u"^QLineEdit .* جست‌وجوی نام کاربری$"_s), u"user25"_s},
                      {QRegularExpression(u"^QLineEdit .* جست‌وجوی نام کاربری نشست$"_s), u"user16"_s},
                      {QRegularExpression(u"^QLineEdit [^ ]* جست‌وجو$"_s), u"پیراهن"_s}});
    SweepPlace place;
    place.name = QString::fromLatin1(QTest::currentDataTag());
    if (where.startsWith(u"dialog:"_s)) {
        place.open = [this, where] { return openDialog(where.mid(7)); };
    } else if (where.startsWith(u"kit:"_s)) {
        place.open = [this, where] { return openKitControl(where.mid(4)); };
    } else if (where == u"console"_s || where.startsWith(u"route:"_s)) {
        place.open = [this, where] { return openConsolePage(where); };
        sweep.skipRoutes(registeredAdminRoutes());
    } else {
        place.open = [this, where] { return openShell(where); };
    }
    sweep.sweep(place);

    // KORVATH_PRESS_SWEEP_TABLE=1 tells what was swept: the places and the controls by class.
    if (qEnvironmentVariableIsSet("KORVATH_PRESS_SWEEP_TABLE"))
        qInfo().noquote() << sweep.places().join(u"\n"_s) << "\n" << sweep.table();
    // The keyboard's place by page, beside the faults that name its controls.
    if (qEnvironmentVariableIsSet("KORVATH_PRESS_SWEEP_TABLE") || !sweep.faults().isEmpty())
        qInfo().noquote() << sweep.checkTable();
    // Each on a line of its own: one message of Qt Test is cut short.
    for (const QString &fault : sweep.faults())
        qWarning().noquote() << fault;
    QStringList kinds;
    const QMap<QString, int> byKind = sweep.faultKinds();
    for (auto kind = byKind.cbegin(); kind != byKind.cend(); ++kind)
        kinds << u"%1 %2"_s.arg(kind.value()).arg(kind.key());
    QVERIFY2(sweep.faults().isEmpty(),
             qPrintable(u"%1 faults, listed above: %2"_s.arg(sweep.faults().size()).arg(kinds.join(u", "_s))));
    QVERIFY2(sweep.stops() > 0, "nothing was pressed");
}

KORVATH_TEST_MAIN(PressSweepTest)
#include "press_sweep_test.moc"

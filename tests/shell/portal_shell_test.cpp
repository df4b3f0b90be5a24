// Start-up and the portal shell against the stand-in server: bootstrap limits, the restore
// cover, tabs, the bottom bar, the drawer and sign-out.
#include "account/account_page.h"
#include "account/app_settings_page.h"
#include "account/app_update_page.h"
#include "channel_sync/hourly_sync.h"
#include "shell/app_bootstrap.h"
#include "core/state/app_lifecycle.h"
#include "core/kit/app_loading_host.h"
#include "shell/app_services.h"
#include "core/kit/account_boundary.h"
#include "core/kit/branded_loading.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/kit/page_navigator.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_drawer.h"
#include "core/net/portal_failure.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/transient_session_banner.h"
#include "core/kit/unavailable_page.h"
#include "corporate/members/holdings_page.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTextDocument>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// Compared with both the notice of a late restore and the snack bar of a failed sign-out, so those
// two paths have to keep reporting one and the same text.
const QString generalFailure = QStringLiteral("اطلاعات دریافت نشد؛ اتصال را بررسی کنید.");

// A theme store whose read finishes only when the test says so.
class HeldThemeStore : public ThemePreferenceStore
{
public:
    // The flag is looked at again only when a 100 ms delay ends. After clearing it, a test must
    // let the clock move by at least one such step before a waiting read can finish.
    QCoro::Task<std::optional<QString>> read() override
    {
        // Counted before the wait, so a read that is still held is included in the number.
        ++reads;
        while (held)
            co_await delay(std::chrono::milliseconds(100));
        // An empty optional stands for a device on which no theme was stored.
        co_return std::optional<QString>();
    }
    QCoro::Task<> write(QString) override { co_return; }
    bool held = true;
    int reads = 0;
};

// What a tooltip shows: Qt takes a tooltip that looks like markup as rich text.
QString shownToolTip(const QString &tip)
{
    // Needed for names such as "<b>نیما</b>". Set as it is, such a tooltip would lose its tags on
    // screen; set escaped, it is rendered here and comes back with the tags readable. Text that Qt
    // does not take for markup is returned unchanged.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The user name is fixed, so callers vary only the display name and the flag. The flag is a real
// JSON boolean here; the test that needs it as text overwrites it afterwards.
QJsonObject profile(const QString &name, bool shareholder)
{
    return QJsonObject{{QStringLiteral("displayName"), name},
                       {QStringLiteral("userName"), QStringLiteral("user1")},
                       {QStringLiteral("isShareholder"), shareholder}};
}

} // namespace

// Drives the real application widget over the fixture's scripted server, message channel and
// clock. A test first sets the server answers and the remembered session, then calls startApp(),
// waits until the shell has stopped restoring, and acts through the shell, its bar, its drawer or
// the client. Timeouts and animations are crossed by advancing the fixture's clock, while work
// that finishes through the event loop is awaited with the KORVATH_TRY macros.
class PortalShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // A slot ending in _data fills the rows for the slot of the same name. Qt Test runs that slot
    // once per row, with init() and cleanup() around each, so rows share neither fixture nor
    // window.
    void badServerAddressStopsStartUp_data();
    void badServerAddressStopsStartUp();
    void settingsLoadHasTwentySeconds();
    void lateRestoreLiftsTheCoverAndStillSignsIn();
    void bottomBarEntriesByState_data();
    void bottomBarEntriesByState();
    void choosingABarEntrySelectsIt();
    void drawerEntriesByState();
    void signOutFromAnyTabEndsOnTheAccountTab_data();
    void signOutFromAnyTabEndsOnTheAccountTab();
    void shareholdingTabFollowsTheOwner_data();
    void shareholdingTabFollowsTheOwner();
    void failedSignOutShowsASnackBar();
    void losingARightMovesToTheAccountTab_data();
    void losingARightMovesToTheAccountTab();
    void lifecycleChanges_data();
    void lifecycleChanges();
    void rootPagesKeepTheirStateAcrossNotifications();
    void pushedPagesHideTheAppBarAndGoBack();

private:
    // Builds the application over the fixture's client, with the remembered session given.
    PortalApp *startApp(const std::optional<QString> &remembered = std::nullopt);
    void serveProfile(const QJsonObject &answer);
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }

    // Declared before the window because members are destroyed in reverse order: the window then
    // goes before the client and settings it points to, as in cleanup().
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
};

// Sets the answers that are common to the tests. The profile is left out because it differs by
// test; serveProfile() adds it before a session is restored.
void PortalShellTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    server().reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                   DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("light")}, {QStringLiteral("revision"), 2}}));
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
    server().reply("POST", api(QStringLiteral("Post/GetPostList")), DevReply::json(QJsonArray()));
}

void PortalShellTest::cleanup()
{
    // The lifecycle object is shared by the whole process and outlives the fixture. A lifecycle
    // test that stops at a failed check could leave it paused, and the next test would then start
    // in the background.
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    // The window holds plain pointers into the fixture, so it has to be destroyed first.
    m_window.reset();
    m_fixture.reset();
}

// Can be called again while the application runs: the next profile read then gets the new answer.
// The tests use this to withdraw a right in the middle of a session.
void PortalShellTest::serveProfile(const QJsonObject &answer)
{
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")), DevReply::json(answer));
}

// Returns as soon as the window is shown, usually with the restore still under way, so callers
// wait for restoring() to end before they check the shell. The window stays owned by m_window and
// the returned pointer is good until cleanup().
PortalApp *PortalShellTest::startApp(const std::optional<QString> &remembered)
{
    // Has to come before the application is built, since the start-up restore reads it. Passing
    // nothing clears the record and gives a signed-out start.
    m_fixture->storedSession = remembered;
    auto *app = new PortalApp(m_fixture->client.get(), m_fixture->settings.get());
    m_window.reset(app);
    app->resize(460, 740);
    // Several tests check isVisible(), which is true only for widgets whose window is shown.
    app->show();
    return app;
}

// The last three rows keep https, so their refusal comes from the extra part of the address and
// not from the scheme.
void PortalShellTest::badServerAddressStopsStartUp_data()
{
    QTest::addColumn<QString>("origin");
    QTest::newRow("http") << QStringLiteral("http://api.korvath.example");
    QTest::newRow("user information") << QStringLiteral("https://me@api.korvath.example");
    QTest::newRow("query") << QStringLiteral("https://api.korvath.example/?a=b");
    QTest::newRow("fragment") << QStringLiteral("https://api.korvath.example/#x");
}

void PortalShellTest::badServerAddressStopsStartUp()
{
    QFETCH(QString, origin);
    // Copies the current configuration and changes the address alone, so nothing else in it can be
    // the reason for the failure.
    AppConfig config = AppConfig::current();
    config.apiOrigin = origin;
    AppConfig::setCurrent(config);
    try {
        // Building the services is what has to throw. The next line is reached only when the
        // address was accepted.
        AppServices services;
        QFAIL("start-up must stop");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), QStringLiteral("نشانی امن سرور تنظیم نشده است."));
    }
}

void PortalShellTest::settingsLoadHasTwentySeconds()
{
    // Declared before the settings and the bootstrap, so it is destroyed after them; the settings
    // hold a pointer to it.
    HeldThemeStore themeStore;
    AppSettings settings(&themeStore, m_fixture->vault.get());
    AppBootstrap bootstrap(&settings, m_fixture->client.get());
    bootstrap.resize(460, 740);
    bootstrap.show();
    QCOMPARE(bootstrap.loadingView()->label(), QStringLiteral("در حال آماده‌سازی کوروات…"));
    // 19 s lies inside the limit. The 1.1 s added below makes 20.1 s, just past twenty seconds,
    // which pins the limit from both sides while the read is still held.
    m_fixture->clock.advance(std::chrono::seconds(19));
    QVERIFY(!bootstrap.failed());
    m_fixture->clock.advance(std::chrono::milliseconds(1100));
    QVERIFY(bootstrap.failed());
    QVERIFY(bootstrap.failureView()->isVisible());
    QStringList texts;
    for (TextBlock *block : bootstrap.failureView()->findChildren<TextBlock *>())
        texts.append(block->text());
    QVERIFY(texts.contains(QStringLiteral("برنامه هنوز آماده نیست")));
    QVERIFY(texts.contains(QStringLiteral("تنظیمات دستگاه دریافت نشد. دوباره تلاش کنید.")));

    // The late end of the first load changes nothing; the retry then loads at once.
    themeStore.held = false;
    // 200 ms covers more than one 100 ms step of the held read, so it wakes, finds the flag
    // cleared and completes after the failure has already been shown.
    m_fixture->clock.advance(std::chrono::milliseconds(200));
    QVERIFY(bootstrap.failed());
    QVERIFY(!bootstrap.ready());
    auto *retry = bootstrap.failureView()->findChild<QAbstractButton *>(QStringLiteral("bootstrap-retry"));
    QVERIFY(retry);
    QCOMPARE(retry->text(), QStringLiteral("تلاش دوباره"));
    retry->click();
    KORVATH_TRY_VERIFY(bootstrap.ready());
    QVERIFY(bootstrap.portalApp());
    // One read is the held first load and the other belongs to the retry. A retry that merely
    // picked up the late result would leave this at 1.
    QCOMPARE(themeStore.reads, 2);
}

// Checks that giving up on a slow restore ends the waiting but not the restore itself: the cover
// lifts with a notice, and the session is still taken over when its record arrives later.
void PortalShellTest::lateRestoreLiftsTheCoverAndStillSignsIn()
{
    // The host holds the remembered session's read until the test lets it go.
    std::optional<MethodResult> heldRead;
    const QString record = PortalFixture::accountRecord(m_fixture->issueTokens());
    MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
    // Only the read is kept open, by storing its result object for later. Other calls are answered
    // at once, so the held read is the one thing the restore waits for.
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        if (call.method == QStringLiteral("read"))
            heldRead = result;
        else
            result.success();
    });
    serveProfile(profile(QStringLiteral("زهرا احمدی"), false));
    // No session is passed because the record reaches the application through the held read
    // instead.
    PortalApp *app = startApp();
    KORVATH_TRY_VERIFY(heldRead.has_value());
    PortalShell *shell = app->shell();
    QVERIFY(shell->restoring());
    QVERIFY(app->loadingHost()->coverStands());
    KORVATH_TRY_COMPARE(app->loadingHost()->coverView()->label(), QStringLiteral("بررسی حساب"));

    // The read is still unanswered at this point, so it is the passing of time alone that ends the
    // restoring state and raises the notice.
    m_fixture->clock.advance(std::chrono::seconds(36));
    QVERIFY(!shell->restoring());
    QCOMPARE(shell->notice(), std::optional<QString>(generalFailure));
    QVERIFY(shell->banner());
    QCOMPARE(shell->banner()->message(), generalFailure);
    KORVATH_TRY_VERIFY(!app->loadingHost()->coverStands());

    // Answers the call the shell has stopped waiting for. The label checked below is the first
    // word of "زهرا احمدی", which shows that the profile was loaded as well.
    heldRead->success(record);
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    KORVATH_TRY_COMPARE(shell->bottomBar()->labels().last(), QStringLiteral("زهرا"));
    // The cover never comes back.
    QVERIFY(!app->loadingHost()->coverStands());
}

// The last label is the first word of the display name, a general word when there is no name, or
// the sign-in label when signed out. An empty answer object marks the signed-out row.
void PortalShellTest::bottomBarEntriesByState_data()
{
    QTest::addColumn<QSet<qint64>>("permissions");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("avatar");
    QTest::newRow("signed out") << QSet<qint64>{} << QJsonObject() << QStringList{QStringLiteral("خانه"), QStringLiteral("مسابقات"), QStringLiteral("ورود")} << false;
    QTest::newRow("member with a two-word name")
        << QSet<qint64>{} << profile(QStringLiteral("علی رضایی"), false)
        << QStringList{QStringLiteral("خانه"), QStringLiteral("مسابقات"), QStringLiteral("علی")} << true;
    // The flag is there to keep the object from being empty, since an empty one would make the row
    // start signed out.
    QTest::newRow("no name at all") << QSet<qint64>{} << QJsonObject{{QStringLiteral("isShareholder"), false}}
                                    << QStringList{QStringLiteral("خانه"), QStringLiteral("مسابقات"), QStringLiteral("حساب")} << true;
    // The name is cut at its space and otherwise left alone, so the tags of the first word must
    // show as plain characters.
    QTest::newRow("name that looks like markup")
        << QSet<qint64>{} << profile(QStringLiteral("<b>نیما</b> <i>کریمی</i>"), false)
        << QStringList{QStringLiteral("خانه"), QStringLiteral("مسابقات"), QStringLiteral("<b>نیما</b>")} << true;
    // The two middle entries have separate sources: the shareholder flag of the profile brings the
    // holdings entry, and permission 1138 in the token brings the messengers entry.
    QTest::newRow("shareholder who syncs")
        << QSet<qint64>{1138} << profile(QStringLiteral("مریم"), true)
        << QStringList{QStringLiteral("خانه"), QStringLiteral("مسابقات"), QStringLiteral("سهامداری"), QStringLiteral("پیام‌رسان‌ها"), QStringLiteral("مریم")}
        << true;
}

void PortalShellTest::bottomBarEntriesByState()
{
    QFETCH(QSet<qint64>, permissions);
    QFETCH(QJsonObject, answer);
    QFETCH(QStringList, labels);
    QFETCH(bool, avatar);
    std::optional<QString> remembered;
    if (!answer.isEmpty()) {
        serveProfile(answer);
        remembered = PortalFixture::accountRecord(m_fixture->issueTokens(permissions));
    }
    PortalApp *app = startApp(remembered);
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    QCOMPARE(app->shell()->bottomBar()->labels(), labels);
    QCOMPARE(app->shell()->bottomBar()->showsAvatar(), avatar);
    // Each entry is one button named and titled by its label, shown as written.
    const QList<PortalTab> tabs = app->shell()->tabs();
    // Compared before the loop because the loop uses the index of a tab to look up its label.
    QCOMPARE(tabs.size(), labels.size());
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        // Buttons are found by object name, "portal-tab-" followed by the tab's name, so that
        // naming is part of what the tests rely on.
        auto *entry = app->shell()->bottomBar()->findChild<QAbstractButton *>(QStringLiteral("portal-tab-") + portalTabName(tabs.at(i)));
        QVERIFY(entry);
        QCOMPARE(entry->accessibleName(), labels.at(i));
        QCOMPARE(shownToolTip(entry->toolTip()), labels.at(i));
    }
    QCOMPARE(app->shell()->bottomBar()->height(), 60);
    // The marker runs from -1 at the first entry to 1 at the last, however many entries there are.
    // Home is first with three entries as well as with five, so the value is the same for each
    // row.
    QCOMPARE(app->shell()->bottomBar()->markerPosition(), -1.0);
}

// Clicks real buttons and checks the tab, the page stack and the look of the bar after each click.
void PortalShellTest::choosingABarEntrySelectsIt()
{
    PortalApp *app = startApp();
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    KORVATH_TRY_VERIFY(!app->loadingHost()->coverStands());
    PortalShell *shell = app->shell();
    PortalBottomBar *bar = shell->bottomBar();
    QCOMPARE(bar->entrySelection(PortalTab::Home), 1.0);
    // Gives the first click something to clear: choosing an entry must also drop the pushed page,
    // which the depth of 1 below confirms.
    shell->contentNavigator()->push(new UnavailablePage, QStringLiteral("/article/9"));
    KORVATH_TRY_VERIFY(shell->contentPushed());

    auto entry = [bar](PortalTab tab) {
        return bar->findChild<QAbstractButton *>(QStringLiteral("portal-tab-") + portalTabName(tab));
    };
    // The order covers a move to another entry, a second click on the entry already chosen, and a
    // move back. The second click must not uncheck the button.
    for (PortalTab tab : {PortalTab::Account, PortalTab::Sports, PortalTab::Sports, PortalTab::Account}) {
        QTest::mouseClick(entry(tab), Qt::LeftButton);
        QCOMPARE(shell->currentTab(), tab);
        QCOMPARE(shell->contentNavigator()->depth(), 1);
        // Lets the selection animation run out, so the values below can be compared exactly with
        // 1.0, 0.0 and the marker's target.
        m_fixture->clock.advance(std::chrono::milliseconds(210));
        // The chosen entry, and only it, shows its selected look.
        for (PortalTab shown : bar->tabs()) {
            QCOMPARE(entry(shown)->isChecked(), shown == tab);
            QCOMPARE(bar->entrySelection(shown), shown == tab ? 1.0 : 0.0);
        }
        QCOMPARE(bar->markerPosition(), bar->markerTarget());
    }
}

// Takes one running application through signed out, plain member, signed out again and staff, so
// it also shows that entries of an earlier state do not linger.
void PortalShellTest::drawerEntriesByState()
{
    PortalApp *app = startApp();
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    const QStringList signedOut{QStringLiteral("خانه"), QStringLiteral("مسابقات و جدول‌ها"), QStringLiteral("دسته‌بندی مطالب"),
                                QStringLiteral("ویدئوها"), QStringLiteral("نظرسنجی‌ها"), QStringLiteral("آمار بازیکنان"),
                                QStringLiteral("دربارهٔ کوروات"), QStringLiteral("تنظیمات اپلیکیشن"), QStringLiteral("به‌روزرسانی برنامه"),
                                QStringLiteral("ورود به حساب")};
    QCOMPARE(app->shell()->drawer()->titles(), signedOut);
    QCOMPARE(app->shell()->drawer()->headerName(), QStringLiteral("کوروات"));

    // A member without rights: the account entry renamed and the sign-out entry.
    serveProfile(QJsonObject{{QStringLiteral("userName"), QStringLiteral("member7")}});
    // The application started without a session, so the record is stored now and restore() is
    // called by hand.
    m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
    await(m_fixture->client->restore());
    QStringList member = signedOut;
    // Drops the sign-in entry, which is last in the signed-out list; the account and sign-out
    // entries take its place.
    member.removeLast();
    member << QStringLiteral("حساب کاربری") << QStringLiteral("خروج از حساب");
    KORVATH_TRY_COMPARE(app->shell()->drawer()->titles(), member);
    // This profile has a user name but no display name, and the header then keeps the
    // application's own name instead of showing "member7".
    QCOMPARE(app->shell()->drawer()->headerName(), QStringLiteral("کوروات"));
    await(m_fixture->client->endLocalSession());
    QCOMPARE(app->shell()->drawer()->titles(), signedOut);

    serveProfile(profile(QStringLiteral("مدیر سایت"), true));
    m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens({1078, 1138}));
    await(m_fixture->client->restore());
    QStringList staff = signedOut;
    staff.removeLast();
    // Without the sign-in entry the list has nine titles, with the settings at index 7. Inserting
    // at 7 puts the holdings entry right after the about entry, and the insert at 8 puts the
    // messengers entry between it and the settings.
    staff.insert(7, QStringLiteral("پروندهٔ سهامداری"));
    staff.insert(8, QStringLiteral("مرکز پیام‌رسان‌ها"));
    staff << QStringLiteral("مدیریت سایت") << QStringLiteral("حساب کاربری") << QStringLiteral("خروج از حساب");
    KORVATH_TRY_COMPARE(app->shell()->drawer()->titles(), staff);
    QCOMPARE(app->shell()->drawer()->headerName(), QStringLiteral("مدیر سایت"));

    // The console opens over the whole shell, on the application navigator.
    QVERIFY(app->shell()->drawer()->trigger(QStringLiteral("مدیریت سایت")));
    QCOMPARE(app->navigator()->depth(), 2);
    QCOMPARE(app->shell()->contentNavigator()->depth(), 1);
}

// The tab travels as an int and is cast back in the test. Videos and About have no entry in the
// bottom bar, yet the shell can show them, so they are covered too.
void PortalShellTest::signOutFromAnyTabEndsOnTheAccountTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("pushed");
    for (PortalTab tab : {PortalTab::Home, PortalTab::Sports, PortalTab::Videos, PortalTab::About, PortalTab::Shareholding,
                          PortalTab::Sync, PortalTab::Account})
        QTest::addRow("%s", qPrintable(portalTabName(tab))) << int(tab) << false;
    QTest::newRow("a page pushed over home") << int(PortalTab::Home) << true;
}

void PortalShellTest::signOutFromAnyTabEndsOnTheAccountTab()
{
    QFETCH(int, tab);
    QFETCH(bool, pushed);
    // The shareholder flag and permission 1138 are both given so that the shareholding and
    // messengers rows can open their tabs.
    serveProfile(profile(QStringLiteral("رضا"), true));
    PortalApp *app = startApp(PortalFixture::accountRecord(m_fixture->issueTokens({1138})));
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    PortalShell *shell = app->shell();
    shell->changeTab(PortalTab(tab));
    QCOMPARE(shell->currentTab(), PortalTab(tab));
    if (pushed) {
        shell->contentNavigator()->push(new UnavailablePage, QStringLiteral("/article/7"));
        KORVATH_TRY_VERIFY(shell->contentPushed());
    }
    // A guarded pointer turns null if the old page is deleted first. The later comparison with the
    // new root page holds in that case as well.
    const QPointer<QWidget> before = shell->rootPage();
    shell->openDrawer();
    QVERIFY(shell->drawer()->trigger(QStringLiteral("خروج از حساب")));
    // The drawer closes as soon as the entry is triggered, without waiting for the sign-out to
    // finish.
    QVERIFY(!shell->drawerOpen());
    // The session ends before the remembered record is cleared; the shell follows after that,
    // with a new root page, also on the account tab it already showed.
    KORVATH_TRY_VERIFY(!m_fixture->client->signedIn());
    KORVATH_TRY_VERIFY(shell->rootPage() != before);
    QCOMPARE(shell->currentTab(), PortalTab::Account);
    QCOMPARE(shell->contentNavigator()->depth(), 1);
    // The sign-in side of a fresh account page, under the selected account entry.
    auto *page = qobject_cast<AccountPage *>(shell->rootPage());
    QVERIFY(page);
    QVERIFY(page->findChild<QLineEdit *>());
    QCOMPARE(shell->bottomBar()->labels(), (QStringList{QStringLiteral("خانه"), QStringLiteral("مسابقات"), QStringLiteral("ورود")}));
    QCOMPARE(shell->bottomBar()->markerTarget(), 1.0);
    QVERIFY(shell->drawer()->titles().contains(QStringLiteral("ورود به حساب")));
    QVERIFY(!shell->drawer()->titles().contains(QStringLiteral("خروج از حساب")));
}

// A renewed token of the same owner keeps the shareholding tab's holdings page; a renewal that
// names another owner builds it afresh. Signing out afterwards, from the kept page or over a
// page opened from its menu, ends on the account tab with the old pages gone.
void PortalShellTest::shareholdingTabFollowsTheOwner_data()
{
    QTest::addColumn<bool>("sameOwner");
    QTest::addColumn<bool>("memberPage");
    QTest::newRow("same owner") << true << false;
    QTest::newRow("same owner, a member page open") << true << true;
    QTest::newRow("another owner") << false << false;
}

void PortalShellTest::shareholdingTabFollowsTheOwner()
{
    QFETCH(bool, sameOwner);
    QFETCH(bool, memberPage);
    serveProfile(profile(QStringLiteral("رضا"), true));
    server().reply("GET", api(QStringLiteral("Shareholder/Mine")), DevReply::json(QJsonArray()));
    const QJsonObject issued = m_fixture->issueTokens();
    // The session id inside the token tells owners apart here: a renewal that repeats it is the
    // same owner, and one with a fresh id is another.
    const QString sid = m_fixture->tokens.verify(issued.value(QStringLiteral("accessToken")).toString())->sid;
    const devserver::DevTokens *signer = &m_fixture->tokens;
    server().route("POST", api(QStringLiteral("Authentication/RefreshToken")), [signer, sid, sameOwner](const devserver::RecordedRequest &) {
        // Two hours outlast the 3580 s by which the clock is moved below, so the renewed token is
        // not itself due for renewal when it arrives.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(7200);
        const QString renewed = sameOwner ? sid : devserver::DevTokens::newSid();
        return DevReply::json(QJsonObject{{QStringLiteral("accessToken"), signer->issue({QStringLiteral("reader"), renewed, {}, expires})},
                                          {QStringLiteral("refreshToken"), QStringLiteral("refresh-renewed")},
                                          {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
    PortalApp *app = startApp(PortalFixture::accountRecord(issued));
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    PortalShell *shell = app->shell();
    shell->changeTab(PortalTab::Shareholding);
    // The root page is a boundary around the holdings page. The two are checked separately: the
    // boundary has to survive both renewals, and only its content depends on the owner.
    auto *boundary = qobject_cast<AccountBoundary *>(shell->rootPage());
    QVERIFY(boundary);
    QPointer<HoldingsPage> first = qobject_cast<HoldingsPage *>(boundary->content());
    QVERIFY(first);
    // The menu is there only after the page has loaded, and the member page row clicks a button in
    // it.
    KORVATH_TRY_VERIFY(first->menu());

    // Near its end the next signed-in read renews the session first.
    const auto before = m_fixture->client->currentSession();
    // 3600 - 20 = 3580 s, which leaves the session 20 s of its hour.
    m_fixture->clock.advance(std::chrono::seconds(3600 - 20));
    await(m_fixture->client->refreshProfile());
    // Proves that a renewal took place. Without this check the same-owner row would pass even if
    // the session had never changed.
    QVERIFY(m_fixture->client->currentSession() != before);
    QCOMPARE(shell->currentTab(), PortalTab::Shareholding);
    QCOMPARE(shell->rootPage(), boundary);
    auto *shown = qobject_cast<HoldingsPage *>(boundary->content());
    QVERIFY(shown);
    QCOMPARE(shown == first.data(), sameOwner);
    // A widget given up with deleteLater() lives until its deferred deletion is handled. Handling
    // it here makes the next check definite: the old page is gone for another owner and alive for
    // the same one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(first.isNull(), !sameOwner);

    QPointer<QWidget> opened;
    if (memberPage) {
        shown->menu()->messageButton()->click();
        QCOMPARE(shell->contentNavigator()->depth(), 2);
        opened = shell->contentNavigator()->top();
        // The opened member page stands in a boundary of its own, which must already have content.
        QVERIFY(opened->findChild<AccountBoundary *>()->content());
    }
    // Guarded pointers are taken before the sign-out so that the deletion of the old pages can be
    // seen afterwards. In the rows without a member page the third pointer is null from the start.
    QPointer<QWidget> kept = shown;
    QPointer<AccountBoundary> keptBoundary = boundary;
    QVERIFY(shell->drawer()->trigger(QStringLiteral("خروج از حساب")));
    KORVATH_TRY_VERIFY(!m_fixture->client->signedIn());
    KORVATH_TRY_COMPARE(shell->currentTab(), PortalTab::Account);
    QCOMPARE(shell->contentNavigator()->depth(), 1);
    QVERIFY(qobject_cast<AccountPage *>(shell->rootPage()));
    KORVATH_TRY_VERIFY(!kept && !keptBoundary && !opened);
}

void PortalShellTest::failedSignOutShowsASnackBar()
{
    serveProfile(profile(QStringLiteral("رضا"), false));
    PortalApp *app = startApp(PortalFixture::accountRecord(m_fixture->issueTokens()));
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    PortalShell *shell = app->shell();
    shell->changeTab(PortalTab::Videos);
    auto *snackBars = shell->findChild<SnackBarHost *>();
    QVERIFY(snackBars);
    QVERIFY(!snackBars->isShowing());
    // The remembered session cannot be cleared: the sign-out reports a failure.
    m_fixture->vaultFails = true;
    QVERIFY(shell->drawer()->trigger(QStringLiteral("خروج از حساب")));
    KORVATH_TRY_VERIFY(snackBars->isShowing());
    QCOMPARE(snackBars->message(), generalFailure);
    // The local session is over all the same; the tab rule left the videos tab alone.
    QVERIFY(!m_fixture->client->signedIn());
    // signOutFromAnyTabEndsOnTheAccountTab() leaves this same tab when the record can be cleared,
    // so the move depends on the sign-out completing.
    QCOMPARE(shell->currentTab(), PortalTab::Videos);
}

void PortalShellTest::losingARightMovesToTheAccountTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("change");
    QTest::newRow("messengers, signed out") << int(PortalTab::Sync) << QStringLiteral("sign out");
    QTest::newRow("messengers, new session without 1138") << int(PortalTab::Sync) << QStringLiteral("new session");
    QTest::newRow("shareholding, flag withdrawn") << int(PortalTab::Shareholding) << QStringLiteral("flag false");
    // The text "true" is not the JSON value true and must count as not being a shareholder.
    QTest::newRow("shareholding, flag as text") << int(PortalTab::Shareholding) << QStringLiteral("flag text");
    QTest::newRow("shareholding, signed out") << int(PortalTab::Shareholding) << QStringLiteral("sign out");
}

void PortalShellTest::losingARightMovesToTheAccountTab()
{
    QFETCH(int, tab);
    QFETCH(QString, change);
    serveProfile(profile(QStringLiteral("ناظر"), true));
    PortalApp *app = startApp(PortalFixture::accountRecord(m_fixture->issueTokens({1138})));
    // Waits for the right itself and not just for a session, because the messengers rows start on
    // a tab that needs it.
    KORVATH_TRY_VERIFY(m_fixture->client->canSync());
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    PortalShell *shell = app->shell();
    shell->changeTab(PortalTab(tab));
    QCOMPARE(shell->currentTab(), PortalTab(tab));
    QVERIFY(shell->tabs().contains(PortalTab(tab)));

    if (change == QStringLiteral("sign out")) {
        await(m_fixture->client->endLocalSession());
    } else if (change == QStringLiteral("new session")) {
        // Replaces the running session with one that lacks permission 1138, so the user stays
        // signed in and loses only that right.
        m_fixture->signIn();
        QVERIFY(m_fixture->client->signedIn());
    } else {
        // Both flag rows start from a false flag; the text row then overwrites it with a string.
        // The new answer takes effect through the profile read below.
        QJsonObject answer = profile(QStringLiteral("ناظر"), false);
        if (change == QStringLiteral("flag text"))
            answer.insert(QStringLiteral("isShareholder"), QStringLiteral("true"));
        serveProfile(answer);
        await(m_fixture->client->refreshProfile());
        QVERIFY(m_fixture->client->signedIn());
    }
    // Checked without waiting: the shell must have moved by the time the awaited change returns.
    QCOMPARE(shell->currentTab(), PortalTab::Account);
    QVERIFY(!shell->tabs().contains(PortalTab(tab)));
    QVERIFY(qobject_cast<AccountPage *>(shell->rootPage()));
    // The account entry is last in the bar, so its position is 1 whether or not the shareholding
    // entry is still shown beside it.
    QCOMPARE(shell->bottomBar()->markerTarget(), 1.0);
}

void PortalShellTest::lifecycleChanges_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("recheckFails");
    QTest::newRow("signed out") << false << false;
    QTest::newRow("signed in") << true << false;
    // There is no failing row for a signed-out user, since no recheck is made for one.
    QTest::newRow("signed in, the recheck fails") << true << true;
}

void PortalShellTest::lifecycleChanges()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, recheckFails);
    serveProfile(profile(QStringLiteral("رضا"), false));
    PortalApp *app = startApp(signedIn ? std::optional<QString>(PortalFixture::accountRecord(m_fixture->issueTokens()))
                                       : std::nullopt);
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    QCOMPARE(m_fixture->client->signedIn(), signedIn);
    QVERIFY(!app->shell()->notice());
    const QString profilePath = api(QStringLiteral("Authentication/GetProfile"));
    // Taken after the restore has ended, so the profile read made at start-up is part of the
    // baseline and later checks count only new ones.
    const int profileReads = server().requestCount(profilePath);

    // Every state other than resumed pauses the hourly sync.
    HourlySync *hourly = app->shell()->hourlySync();
    // The generation goes up by one with each pause, so the three states below raise it by 3 in
    // all. Comparing step by step shows that each state pauses on its own, even when the sync is
    // already paused.
    int generation = hourly->runGeneration();
    for (LifecycleState state : {LifecycleState::Inactive, LifecycleState::Hidden, LifecycleState::Paused}) {
        AppLifecycle::instance().setState(state);
        QCOMPARE(hourly->runGeneration(), generation + 1);
        generation = hourly->runGeneration();
    }
    // Leaving the foreground must not read the profile.
    QCOMPARE(server().requestCount(profilePath), profileReads);

    // Back in the foreground: the profile is checked again, only for a signed-in user.
    if (recheckFails)
        server().reply("GET", profilePath, DevReply::empty(503));
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    if (signedIn)
        KORVATH_TRY_COMPARE(server().requestCount(profilePath), profileReads + 1);
    if (recheckFails) {
        KORVATH_TRY_VERIFY(app->shell()->notice().has_value());
        QVERIFY(!app->shell()->notice()->isEmpty());
        QVERIFY(app->shell()->banner());
        QCOMPARE(app->shell()->banner()->message(), *app->shell()->notice());
    } else {
        // A request sent after the resume has had its answer: a recheck would have gone first.
        await(m_fixture->client->homeNews(1));
        QCOMPARE(server().requestCount(profilePath), profileReads + (signedIn ? 1 : 0));
        QVERIFY(!app->shell()->notice());
    }
    // Coming back to the foreground is not a pause, so the number stays where the last one left
    // it.
    QCOMPARE(hourly->runGeneration(), generation);
}

void PortalShellTest::rootPagesKeepTheirStateAcrossNotifications()
{
    serveProfile(profile(QStringLiteral("رضا"), false));
    PortalApp *app = startApp();
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    // Kept only to compare addresses after the sign-in.
    QWidget *home = app->shell()->rootPage();
    m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
    await(m_fixture->client->restore());
    // The home page is keyed by "home": a sign-in keeps it.
    QCOMPARE(app->shell()->rootPage(), home);
    // The account page is keyed by the sign-in state: a sign-in builds it afresh.
    app->shell()->changeTab(PortalTab::Account);
    // Turns null when the page is destroyed, which is how the test sees that the sign-out replaced
    // it.
    QPointer<QWidget> account = app->shell()->rootPage();
    await(m_fixture->client->endLocalSession());
    KORVATH_TRY_VERIFY(!account);
    QVERIFY(app->shell()->rootPage());
}

void PortalShellTest::pushedPagesHideTheAppBarAndGoBack()
{
    PortalApp *app = startApp();
    KORVATH_TRY_VERIFY(!app->shell()->restoring());
    PortalShell *shell = app->shell();
    QVERIFY(shell->appBar()->isVisible());
    shell->contentNavigator()->push(new UnavailablePage, QStringLiteral("/article/1"));
    KORVATH_TRY_VERIFY(shell->contentPushed());
    QVERIFY(!shell->appBar()->isVisible());
    // A true result means the shell used the back step itself, here by popping the pushed page.
    QVERIFY(shell->handleBack());
    KORVATH_TRY_VERIFY(!shell->contentPushed());
    QVERIFY(shell->appBar()->isVisible());

    // Choosing the current tab while a page is pushed returns to its root page.
    shell->contentNavigator()->push(new UnavailablePage, QStringLiteral("/article/2"));
    KORVATH_TRY_VERIFY(shell->contentPushed());
    shell->changeTab(shell->currentTab());
    KORVATH_TRY_VERIFY(!shell->contentPushed());
    QCOMPARE(shell->contentNavigator()->depth(), 1);

    // The drawer closes before anything is popped.
    shell->contentNavigator()->push(new UnavailablePage, QStringLiteral("/article/3"));
    shell->openDrawer();
    QVERIFY(shell->drawerOpen());
    QVERIFY(shell->handleBack());
    QVERIFY(!shell->drawerOpen());
    // Root page and article: the back step was spent on the drawer and popped nothing.
    QCOMPARE(shell->contentNavigator()->depth(), 2);

    // The settings and update pages open inside the frame, over the current tab's page.
    shell->changeTab(PortalTab::Sports);
    shell->openDrawer();
    QVERIFY(shell->drawer()->trigger(QStringLiteral("تنظیمات اپلیکیشن")));
    QVERIFY(!shell->drawerOpen());
    QVERIFY(qobject_cast<AppSettingsPage *>(shell->contentNavigator()->top()));
    QCOMPARE(shell->contentNavigator()->depth(), 2);
    // The application navigator still holds just the shell, unlike in drawerEntriesByState(),
    // where the console is pushed there.
    QCOMPARE(app->navigator()->depth(), 1);
    // Triggering works with the drawer closed, and the update page goes on top of the settings
    // page instead of replacing it.
    QVERIFY(shell->drawer()->trigger(QStringLiteral("به‌روزرسانی برنامه")));
    QVERIFY(qobject_cast<AppUpdatePage *>(shell->contentNavigator()->top()));
    QCOMPARE(shell->contentNavigator()->depth(), 3);
    QCOMPARE(shell->currentTab(), PortalTab::Sports);
    KORVATH_TRY_VERIFY(shell->contentPushed());
    QVERIFY(!shell->appBar()->isVisible());
}

// Supplies the entry point for this class. The moc file is included after it because a Q_OBJECT
// class defined in a source file needs its generated code in the same unit.
KORVATH_TEST_MAIN(PortalShellTest)
#include "portal_shell_test.moc"

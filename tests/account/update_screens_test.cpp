// The update page, the settings tile, the start-up banner and release notes, and the settings
// page, over an update service fed by the stand-in server.
#include "account/app_settings_page.h"
#include "account/app_update_page.h"
#include "account/app_update_tile.h"
#include "account/app_updates.h"
#include "account/release_notes_dialog.h"
#include "account/release_notes_list.h"
#include "account/update_available_notice.h"
#include "account/update_presentation.h"
#include "account/update_store.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "await_task.h"
#include "memory_preferences.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "settings_test_doubles.h"
#include "test_main.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// Reports one step of progress and then waits at the gate, so a test can look at the page in the
// middle of a download. Neither install nor cancel does any work.
class HeldInstaller : public UpdateInstaller
{
public:
    QCoro::Task<> download(AppReleaseOffer offer) override
    {
        // A fixed quarter: for the 1572864 bytes of record() this emits 393216, which divides
        // exactly, so the page must read 25 percent.
        Q_EMIT progress(UpdateProgress{offer.build, offer.bytes / 4, offer.bytes});
        co_await passOrYield(gate);
    }
    QCoro::Task<QString> install(AppReleaseOffer) override { co_return u"windows-installer"_s; }
    QCoro::Task<> cancel() override { co_return; }
    // Borrowed from the test. It is read when download() runs, so it has to be set before the
    // click that starts the download, and the gate has to live until the download has passed it.
    Gate *gate = nullptr;
};

bool pageShows(const AppUpdatePage &page, const QString &text)
{
    return page.texts().contains(text);
}

// Wraps the text in U+2066 (left-to-right isolate) and U+2069 (pop isolate), which keep a version
// in its own order inside right-to-left text. Both are invisible, yet they count in a comparison,
// so an expected string without them does not match.
QString isolated(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace

// Qt Test runs every test slot on this one object, with init() before and cleanup() after each.
// What a test leaves in the members therefore reaches the next one unless init() sets it again.
class UpdateScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openingThePageMarksTheOfferSeen();
    void aHeldOfferThatIsNotNewer();
    void downloadingShowsProgressAndCancel();
    void failuresAndNoticesOnThePage();
    void unsupportedPlatformSaysSo();
    void notesComeOnceBeforeAnyBanner();
    void bannerOncePerBuildForEightSeconds();
    void bannerWaitsForTheShellAndOpensThePage();
    void bannerHoldsForTheReaderAndGivesTheFocusBack();
    void settingsPageQuickSignInIsOffHere();
    void settingsPageThemeChoices();

private:
    std::unique_ptr<AppUpdates> startUpdates(qint64 offeredBuild, HeldInstaller **installer = nullptr);
    QJsonObject record(qint64 build);

    std::unique_ptr<PortalFixture> m_fixture;
    // Declared before the scope that is handed its address, so it is also destroyed after it.
    MemoryPreferences m_preferences;
    std::unique_ptr<SharedPreferencesScope> m_preferenceScope;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Answered afresh on every appInfo call, so a test can change it, as long as it does so before
    // startUpdates().
    QVariantMap m_appInfo;
};

void UpdateScreensTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    // The store is a plain member and not rebuilt like the others; without clearing it, the seen,
    // announced and installed builds of one test would decide what the next one shows.
    m_preferences.values.clear();
    m_preferenceScope = std::make_unique<SharedPreferencesScope>(&m_preferences);
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The installed app is build 59 with version 1.0.58. The version's last number is one behind
    // the build, the same relation record() uses for offers.
    m_appInfo = QVariantMap{{u"platform"_s, u"windows"_s}, {u"architecture"_s, u"x64"_s}, {u"version"_s, u"1.0.58"_s}, {u"build"_s, 59}};
    m_fixture->hostMethods.insert(u"appInfo"_s, [this](const MethodCall &, const MethodResult &result) { result.success(m_appInfo); });
}

void UpdateScreensTest::cleanup()
{
    // Taken down in the reverse order of init(). The updates and pages are locals of the tests, so
    // they are gone by now.
    m_dialogs.reset();
    m_preferenceScope.reset();
    m_fixture.reset();
}

// Builds a release as the server sends it. Build 60 gives version 1.0.59, and 1572864 bytes are
// exactly 1.5 times 1048576, hence the 1.5 megabytes on the page. The notes mix three item marks
// (a Persian digit with a dot, one with a bracket, a dash) and two separators (a Persian semicolon
// and a line break), so they have to come out as three items.
QJsonObject UpdateScreensTest::record(qint64 build)
{
    return QJsonObject{{u"build"_s, build},
                       {u"version"_s, u"1.0.%1"_s.arg(build - 1)},
                       {u"bytes"_s, 1572864},
                       {u"sha256"_s, QString(64, u'd')},
                       {u"notes"_s, u"۱. مرکز مسابقه؛ ۲) تاریخچهٔ ورود\n- رفع اشکال"_s},
                       {u"url"_s, AppConfig::current().releaseDownloadUrl},
                       {u"platform"_s, u"windows"_s}};
}

// Returns the service with its first check finished, so tests start from a settled state. An
// offeredBuild of 59 equals the installed build and 60 is newer. The service owns the installer;
// the pointer handed out is good only while the returned object lives.
std::unique_ptr<AppUpdates> UpdateScreensTest::startUpdates(qint64 offeredBuild, HeldInstaller **installer)
{
    // Both replies are in place before start(), because the first check may ask for them. A test
    // that wants another answer has to set it after this function returns.
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Latest"_s), DevReply::json(record(offeredBuild)));
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Build"_s), DevReply::json(record(59)));
    auto held = std::make_unique<HeldInstaller>();
    // Taken before the move below, which leaves held empty.
    if (installer)
        *installer = held.get();
    auto updates = std::make_unique<AppUpdates>(std::make_unique<PreferenceUpdateStore>(), std::move(held));
    updates->start(m_fixture->client.get());
    // QVERIFY returns without a value and cannot be used in a function that returns one, so a
    // check that never ends stops the whole run here.
    if (!waitUntil([&] { return !updates->checking(); }))
        qFatal("the first check did not end");
    return updates;
}

void UpdateScreensTest::openingThePageMarksTheOfferSeen()
{
    auto updates = startUpdates(60);
    QVERIFY(updates->badge());
    PageNavigator navigator;
    navigator.setRoot(new QWidget);
    // Placed under the navigator's root page, which is how its click comes to open the update page
    // on this navigator.
    auto &tile = *new AppUpdateTile(updates.get(), navigator.top());
    QVERIFY(tile.showsBadge());
    QCOMPARE(tile.subtitle(), u"نسخهٔ جدید آماده است"_s);

    // Counted before the click, so that the comparison below measures only the check made by
    // opening the page.
    const int checks = m_fixture->server.requestCount(PortalFixture::api(u"AppReleases/Latest"_s));
    tile.click();
    auto *page = qobject_cast<AppUpdatePage *>(navigator.top());
    QVERIFY(page);
    KORVATH_TRY_VERIFY(!updates->badge());
    QVERIFY(!tile.showsBadge());
    // Opening forced a check although the last one was moments ago.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"AppReleases/Latest"_s)), checks + 1);
    // The seen build is stored as decimal text, not as a number.
    QCOMPARE(m_preferences.values.value(u"vesk-update-seen"_s), u"60"_s);
    // Versions read in Persian digits, in their own order.
    QVERIFY(pageShows(*page, u"نسخهٔ جدید "_s + isolated(u"۱.۰.۵۹"_s)));
    QVERIFY(pageShows(*page, u"۱.۵ مگابایت • ویندوز ۶۴ بیتی"_s));
    QVERIFY(pageShows(*page, u"نسخهٔ نصب‌شده: "_s + isolated(u"۱.۰.۵۸"_s)));
    QCOMPARE(page->primaryButton()->text(), u"دریافت نسخهٔ جدید"_s);
    QVERIFY(page->primaryButton()->isEnabled());
    QVERIFY(page->checkButton()->isEnabled());

    // An offer that arrives while the page is open is marked seen at once.
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Latest"_s), DevReply::json(record(61)));
    page->checkButton()->click();
    // The offer of build 60 is still held while the new check runs, so there is something to
    // dereference during the polling.
    KORVATH_TRY_COMPARE(updates->offer()->build, 61);
    KORVATH_TRY_COMPARE(updates->seenBuild(), 61);
    QVERIFY(!updates->badge());
}

// Offered and installed build are both 59: the offer is kept for its notes, but it is not newer,
// so the page has no primary button and the tile falls back to its plain subtitle.
void UpdateScreensTest::aHeldOfferThatIsNotNewer()
{
    auto updates = startUpdates(59);
    QVERIFY(updates->offer());
    QVERIFY(!updates->newer());
    AppUpdatePage page(updates.get());
    KORVATH_TRY_VERIFY(!updates->checking());
    QVERIFY(pageShows(page, u"نسخهٔ تازه‌ای برای دریافت وجود ندارد"_s));
    QVERIFY(pageShows(page, u"تغییرات این نسخه"_s));
    QVERIFY(!page.primaryButton());
    auto *notes = page.findChild<ReleaseNotesList *>();
    QVERIFY(notes);
    // The marks and separators are gone, and the item after the line break stands beside the two
    // split at the semicolon.
    QCOMPARE(notes->items(), (QStringList{u"مرکز مسابقه"_s, u"تاریخچهٔ ورود"_s, u"رفع اشکال"_s}));
    AppUpdateTile tile(updates.get());
    QCOMPARE(tile.subtitle(), u"نسخه و تغییرات برنامه"_s);
}

void UpdateScreensTest::downloadingShowsProgressAndCancel()
{
    HeldInstaller *installer = nullptr;
    auto updates = startUpdates(60, &installer);
    AppUpdatePage page(updates.get());
    // The page starts a check of its own when it opens; it is let finish before the download
    // begins.
    KORVATH_TRY_VERIFY(!updates->checking());
    Gate gate;
    installer->gate = &gate;
    page.primaryButton()->click();
    KORVATH_TRY_VERIFY(updates->downloading());
    QVERIFY(page.progressBar());
    // 393216 of 1572864 bytes is one quarter, and 250 for a quarter means the bar counts in
    // thousandths, while its accessible name and the text speak in percent.
    QCOMPARE(page.progressBar()->value(), 250);
    QCOMPARE(page.progressBar()->accessibleName(), u"دانلود ۲۵ درصد"_s);
    QVERIFY(pageShows(page, u"۲۵٪ دانلود شده"_s));
    // While the download runs, the cancel button takes the place of the primary one and no new
    // check can be started.
    QVERIFY(!page.primaryButton());
    QCOMPARE(page.cancelButton()->text(), u"لغو دانلود"_s);
    QVERIFY(!page.checkButton()->isEnabled());

    // Lets the held download() return, after which the service becomes ready and the primary
    // button comes back as the install button.
    gate.open();
    KORVATH_TRY_VERIFY(updates->ready());
    QVERIFY(!page.progressBar());
    QCOMPARE(page.primaryButton()->text(), u"نصب به‌روزرسانی"_s);
    auto *notice = page.findChild<PortalNotice *>();
    QVERIFY(notice);
    QCOMPARE(notice->titleBlock()->text(), u"فایل بررسی شد و برای نصب آماده است"_s);
}

void UpdateScreensTest::failuresAndNoticesOnThePage()
{
    auto updates = startUpdates(60);
    // Set between the two steps on purpose: the first check has already brought build 60, and the
    // one made by opening the page now fails.
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Latest"_s), DevReply::empty(500));
    AppUpdatePage page(updates.get());
    KORVATH_TRY_VERIFY(updates->error());
    KORVATH_TRY_VERIFY(page.findChild<ErrorFeedback *>());
    auto *error = page.findChild<ErrorFeedback *>();
    QCOMPARE(error->title(), u"عملیات انجام نشد"_s);
    // The page passes on the service's own error text unchanged, under a general title.
    QCOMPARE(error->message(), *updates->error());
    // The offer from before is still offered.
    QCOMPARE(page.primaryButton()->text(), u"دریافت نسخهٔ جدید"_s);
}

void UpdateScreensTest::unsupportedPlatformSaysSo()
{
    // Has to come before startUpdates(), which starts the service that asks for the platform.
    m_appInfo.insert(u"platform"_s, u"linux"_s);
    auto updates = startUpdates(60);
    AppUpdatePage page(updates.get());
    KORVATH_TRY_VERIFY(!updates->checking());
    KORVATH_TRY_VERIFY(page.findChild<PortalNotice *>());
    QCOMPARE(page.findChild<PortalNotice *>()->titleBlock()->text(),
             u"به‌روزرسانی مستقیم برای اندروید و ویندوز ۶۴ بیتی ارائه می‌شود."_s);
    // In the 460 wide window the notice wraps and shows its whole text.
    page.resize(460, 740);
    // The notice gets its real width only once the page is shown and laid out, and the wrapping
    // checks below depend on that width.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, waitCapMs));
    TextBlock *notice = page.findChild<PortalNotice *>()->titleBlock();
    KORVATH_TRY_VERIFY(notice->lineCountFor(notice->width()) > 1);
    QVERIFY(!notice->isElided());
    // The height given must cover what the text needs at this width; on failure both numbers are
    // printed.
    QVERIFY2(notice->height() >= notice->heightForWidth(notice->width()),
             qPrintable(u"%1 of %2"_s.arg(notice->height()).arg(notice->heightForWidth(notice->width()))));
    QVERIFY(pageShows(page, u"نسخهٔ تازه‌ای برای دریافت وجود ندارد"_s));
    // Neither the start nor the opened page asked the server, so the scripted build 60 was never
    // fetched. That is why the page reports nothing newer.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"AppReleases/Latest"_s)), 0);
}

void UpdateScreensTest::notesComeOnceBeforeAnyBanner()
{
    // The last run recorded build 58 and the app is now 59, so it has been updated since, and the
    // notes of the installed build are due.
    m_preferences.values.insert(u"vesk-update-installed"_s, u"58"_s);
    auto updates = startUpdates(60);
    QVERIFY(updates->installedNotes());
    QVERIFY(updates->badge());
    // Keeps the dialog open until answer() is called, so the state while it is up can be examined.
    // It must be set before setActive(), which brings the dialog up.
    m_dialogs->holdUnanswered = true;
    QWidget shell;
    // The function receives the banner's slot and returns the content to show around it; here the
    // slot alone is the content. The presentation is declared after its parent shell, so it is
    // destroyed first and the shell does not delete it again.
    UpdatePresentation presentation([](QWidget *slot) { return slot; }, updates.get(), &shell);
    presentation.setActive(true);
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
    auto *dialog = qobject_cast<ReleaseNotesDialog *>(m_dialogs->requests.first().dialog.data());
    QVERIFY(dialog);
    QCOMPARE(dialog->versionLine(), u"نسخهٔ "_s + isolated(u"۱.۰.۵۸"_s));
    QCOMPARE(dialog->list()->items().size(), 3);
    QVERIFY(!presentation.noticeVersion());
    // The installed build is already recorded while the dialog is still open, not only once it is
    // answered.
    QCOMPARE(m_preferences.values.value(u"vesk-update-installed"_s), u"59"_s);

    m_dialogs->answer(QDialog::Accepted);
    // Then the banner for the newer release.
    KORVATH_TRY_VERIFY(presentation.noticeVersion());
    // noticeVersion() holds the version as the server wrote it; the banner's own text has Persian
    // digits and the isolates.
    QCOMPARE(*presentation.noticeVersion(), u"1.0.59"_s);
    QCOMPARE(m_dialogs->requests.size(), 1);
    QVERIFY(presentation.notice());
    QCOMPARE(presentation.notice()->versionText(), isolated(u"۱.۰.۵۹"_s));
}

void UpdateScreensTest::bannerOncePerBuildForEightSeconds()
{
    auto updates = startUpdates(60);
    QWidget shell;
    UpdatePresentation presentation([](QWidget *slot) { return slot; }, updates.get(), &shell);
    presentation.setActive(true);
    KORVATH_TRY_VERIFY(presentation.notice());
    QVERIFY(presentation.noticeSlot()->isVisibleTo(&shell));
    // Time here is the fixture's clock, moved by hand. At 7900 ms the banner still stands; 200 ms
    // more make 8100, past its 8000.
    m_fixture->clock.advance(std::chrono::milliseconds(7900));
    QVERIFY(presentation.noticeVersion());
    m_fixture->clock.advance(std::chrono::milliseconds(200));
    QVERIFY(!presentation.noticeVersion());
    // The version is cleared as soon as the time is up, but the widget may need turns of the event
    // loop to go, so it is polled for.
    KORVATH_TRY_VERIFY(!presentation.notice());
    QVERIFY(!presentation.noticeSlot()->isVisibleTo(&shell));

    // Announced once per build, here and in the next run alike.
    presentation.changed();
    // A banner that must not appear cannot be waited for, so the event loop gets a short real time
    // in which a wrong one would show up.
    QTest::qWait(20);
    QVERIFY(!presentation.noticeVersion());
    // A second presentation over the same stored preferences plays the next run; what keeps it
    // quiet cannot be the state of the first.
    UpdatePresentation nextRun([](QWidget *slot) { return slot; }, updates.get());
    nextRun.setActive(true);
    QTest::qWait(20);
    QVERIFY(!nextRun.noticeVersion());

    // The close button removes it at once.
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Latest"_s), DevReply::json(record(61)));
    // Build 61 has not been announced yet, so the first presentation speaks again, now with
    // version 1.0.60.
    await(updates->check(true));
    KORVATH_TRY_VERIFY(presentation.notice());
    QCOMPARE(presentation.notice()->version(), u"1.0.60"_s);
    qobject_cast<QAbstractButton *>(presentation.notice()->closeButton())->click();
    QVERIFY(!presentation.noticeVersion());
}

void UpdateScreensTest::bannerWaitsForTheShellAndOpensThePage()
{
    auto updates = startUpdates(60);
    QWidget shell;
    auto *layout = new QVBoxLayout(&shell);
    auto *navigator = new PageNavigator;
    navigator->setRoot(new QWidget);
    // Builds the shell's content as a column with the navigator above the banner's slot, so the
    // banner's update button has a navigator to open the page on.
    UpdatePresentation presentation(
        [navigator](QWidget *slot) {
            auto *column = new QWidget;
            auto *inner = new QVBoxLayout(column);
            inner->addWidget(navigator);
            inner->addWidget(slot);
            return column;
        },
        updates.get());
    layout->addWidget(&presentation);
    QTest::qWait(20);
    // Still restoring: nothing is decided, nothing is announced.
    QVERIFY(!presentation.noticeVersion());
    // Nothing is written before activation either; a build recorded here would count as announced
    // without anyone having seen it.
    QVERIFY(!m_preferences.values.contains(u"vesk-update-announced"_s));
    presentation.setActive(true);
    KORVATH_TRY_VERIFY(presentation.notice());
    // Hidden, not forgotten, while inactive.
    presentation.setActive(false);
    // Going inactive removes the widget but keeps the version, and that is what brings the banner
    // back on the next activation.
    QVERIFY(!presentation.notice());
    QVERIFY(presentation.noticeVersion());
    presentation.setActive(true);
    QVERIFY(presentation.notice());
    presentation.notice()->updateButton()->click();
    QVERIFY(!presentation.noticeVersion());
    QVERIFY(qobject_cast<AppUpdatePage *>(navigator->top()));
    // The page checks on opening; that check ends before the updates it writes into go.
    KORVATH_TRY_VERIFY(!updates->checking());
    // The presentation is a local, so it is taken out of the layout and off its parent to be
    // destroyed by its own scope alone.
    layout->removeWidget(&presentation);
    presentation.setParent(nullptr);
}

// The reader's focus on the banner holds its 8 s, and let go it has 8 s again; closed from the
// keyboard, the focus goes back to the control the reader came from, not where Qt's chain goes.
void UpdateScreensTest::bannerHoldsForTheReaderAndGivesTheFocusBack()
{
    ThemeController::instance(); // installs the focus marks
    auto updates = startUpdates(60);
    QWidget shell;
    auto *layout = new QVBoxLayout(&shell);
    auto *before = new TextButton(u"پیش"_s);
    layout->addWidget(before);
    // Goes into the column below the slot, while the other button stands above the whole
    // presentation, so the banner has a control on each side.
    auto *after = new TextButton(u"پس"_s);
    UpdatePresentation presentation(
        [after](QWidget *slot) {
            auto *column = new QWidget;
            auto *inner = new QVBoxLayout(column);
            inner->addWidget(slot);
            inner->addWidget(after);
            return column;
        },
        updates.get());
    layout->addWidget(&presentation);
    shell.show();
    // Keyboard focus is only given in an active window, and the rest of this test depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&shell, waitCapMs));
    presentation.setActive(true);
    KORVATH_TRY_VERIFY(presentation.notice() && presentation.notice()->isVisible());
    m_fixture->clock.advance(std::chrono::milliseconds(4000));
    // Half of the 8 s is used up when the focus arrives; the 30 s that follow would end the banner
    // many times over if time still counted.
    presentation.notice()->updateButton()->setFocus(Qt::TabFocusReason);
    m_fixture->clock.advance(std::chrono::seconds(30));
    QVERIFY(presentation.notice());

    before->setFocus(Qt::TabFocusReason);
    // 7900 ms after the focus left, the banner is still there. Had it gone on with the 4 s that
    // remained, it would be gone; the next 100 ms complete a full 8000.
    m_fixture->clock.advance(std::chrono::milliseconds(7900));
    QVERIFY(presentation.noticeVersion());
    m_fixture->clock.advance(std::chrono::milliseconds(100));
    QVERIFY(!presentation.noticeVersion());

    // A newer release: the reader comes to it from the control after it and closes it from
    // the keyboard.
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Latest"_s), DevReply::json(record(61)));
    await(updates->check(true));
    KORVATH_TRY_VERIFY(presentation.notice() && presentation.notice()->isVisible());
    // Focus goes to this button first and then to the banner, which makes this button the place to
    // return to and not the one above.
    after->setFocus(Qt::TabFocusReason);
    presentation.notice()->closeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!presentation.noticeVersion());
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), after);
    // The focus is compared again after the pending events, since removing the closed banner could
    // still move it.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), after);
    QCOMPARE(FocusMarks::markedControl(), after);
    layout->removeWidget(&presentation);
    presentation.setParent(nullptr);
}

void UpdateScreensTest::settingsPageQuickSignInIsOffHere()
{
    AppSettingsPage signedOut(m_fixture->settings.get(), m_fixture->client.get());
    // The capability is empty until the answer has come. Waiting for a value first keeps "not
    // known yet" apart from the "not available" checked next.
    KORVATH_TRY_VERIFY(signedOut.capability().has_value());
    QVERIFY(!*signedOut.capability());
    QVERIFY(!signedOut.quickSignInSwitch()->isEnabled());
    QVERIFY(!signedOut.quickSignInSwitch()->isChecked());
    QVERIFY(signedOut.findChildren<TextBlock *>().size() > 3);
    bool noted = false;
    for (const TextBlock *block : signedOut.findChildren<TextBlock *>())
        noted |= block->text() == u"این گزینه برای دستگاه‌های اندروید و iOS پشتیبانی‌شده است."_s;
    QVERIFY(noted);

    m_fixture->signIn();
    // A new page built after signing in: an account changes nothing about the switch, because the
    // device does not support the feature.
    AppSettingsPage signedIn(m_fixture->settings.get(), m_fixture->client.get());
    KORVATH_TRY_VERIFY(signedIn.capability().has_value());
    QVERIFY(!signedIn.quickSignInSwitch()->isEnabled());
    QVERIFY(!signedIn.quickSignInSwitch()->isChecked());
    QVERIFY(signedIn.updateTile());
}

void UpdateScreensTest::settingsPageThemeChoices()
{
    AppSettingsPage page(m_fixture->settings.get(), m_fixture->client.get());
    // The order is fixed and the test relies on it: 0 follows the device, 1 is light, 2 is dark.
    QCOMPARE(page.themeChoices().size(), 3);
    QCOMPARE(page.themeChoices().at(0)->text(), u"مطابق دستگاه"_s);
    QCOMPARE(page.themeChoices().at(2)->text(), u"تاریک"_s);

    // The theme already chosen: nothing happens.
    page.themeChoices().at(0)->click();
    QVERIFY(!m_fixture->settings->saving());
    QVERIFY(!m_fixture->themeStore.value);

    // Signed out, "تاریک" is kept on the device only.
    page.themeChoices().at(2)->click();
    // The new theme applies at once, before the save has finished.
    QCOMPARE(m_fixture->settings->themeMode(), ThemeMode::Dark);
    KORVATH_TRY_VERIFY(!m_fixture->settings->saving());
    QCOMPARE(m_fixture->themeStore.value, std::optional<QString>(u"dark"_s));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"UserSettings/SaveMine"_s)), 0);

    // Signed in, the account is saved first; meanwhile the choices do not react.
    m_fixture->signIn();
    // The account's settings must have arrived before the next click, so that the choice is saved
    // to the account and not just on the device.
    KORVATH_TRY_VERIFY(m_fixture->settings->accountOwner().has_value());
    // The gate holds back the server's answer until releaseGate(), which keeps the save under way
    // long enough to examine the page.
    m_fixture->server.reply("POST", PortalFixture::api(u"UserSettings/SaveMine"_s),
                            DevReply::json(QJsonObject{{u"revision"_s, 2}}).withGate(u"save"_s));
    page.themeChoices().at(1)->click();
    QVERIFY(m_fixture->settings->saving());
    QCOMPARE(m_fixture->settings->themeMode(), ThemeMode::Light);
    for (QAbstractButton *choice : page.themeChoices())
        QVERIFY(!choice->isEnabled());
    // A click on a disabled button does nothing, so the theme stays light and the request count
    // below stays at one.
    page.themeChoices().at(2)->click();
    QCOMPARE(m_fixture->settings->themeMode(), ThemeMode::Light);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(u"UserSettings/SaveMine"_s)), 1);
    m_fixture->server.releaseGate(u"save"_s);
    KORVATH_TRY_VERIFY(!m_fixture->settings->saving());
    for (QAbstractButton *choice : page.themeChoices())
        QVERIFY(choice->isEnabled());
    QCOMPARE(m_fixture->themeStore.value, std::optional<QString>(u"light"_s));

    // A failed save elsewhere shows its notice here.
    m_fixture->server.reply("POST", PortalFixture::api(u"UserSettings/SaveMine"_s), DevReply::empty(500));
    // Called on the settings directly, not through the page, which still shows the notice. The
    // refused dark theme is taken back, leaving the light one saved before.
    await(m_fixture->settings->setTheme(ThemeMode::Dark));
    QCOMPARE(page.noticeText(), u"ذخیرهٔ ظاهر انجام نشد؛ دوباره تلاش کنید."_s);
    QCOMPARE(m_fixture->settings->themeMode(), ThemeMode::Light);
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after the class.
KORVATH_TEST_MAIN(UpdateScreensTest)
#include "update_screens_test.moc"

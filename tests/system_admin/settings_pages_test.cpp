// The bot webhook, app releases and installation statistics pages against the stand-in.
#include "account/app_updates.h"
#include "account/update_installer.h"
#include "account/update_store.h"
#include "admin_console/action_answer.h"
#include "admin_console/admin_fact.h"
#include "admin_console/editor_footer.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/error_feedback.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/state/app_lifecycle.h"
#include "system_admin/admin_app_releases.h"
#include "system_admin/admin_bot_webhook.h"
#include "system_admin/admin_installations.h"
#include "system_admin/admin_setting.h"
#include "system_admin/admin_settings.h"
#include "system_admin/settings_rows.h"
#include "test_paths.h"

#include "sample_releases.h"
#include "row_answers.h"
#include "escape_guard.h"
#include "settings_fixture.h"
#include "shown_widgets.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

// Gives scripted replies the same path that SettingsFixture::sent() and count() look up, so a
// reply set with replyOnce() and the request counted afterwards concern the same endpoint.
QString pagesApi(const QString &action)
{
    return PortalFixture::api(action);
}

// Joins label and value, as in "پلتفرم=telegram", so that one list comparison checks the wording,
// the values and the order of the rows together.
QStringList pagesFactTexts(const QList<AdminFact *> &facts)
{
    QStringList texts;
    for (const AdminFact *fact : facts)
        texts.append(fact->label() + u"="_s + fact->value());
    return texts;
}

// Collects the values without their labels, in the order findChildren() meets them. The release
// tests rely on the positions: 0 is the platform, 1 the version and build, 2 whether the release
// is offered, 3 the size. A fact added before these shifts the indexes used below.
QStringList pagesCardTexts(QWidget *card)
{
    QStringList texts;
    for (const AdminFact *fact : card->findChildren<AdminFact *>())
        texts.append(fact->value());
    return texts;
}

// The markers of the update check, in memory.
class PagesUpdateStore : public UpdateStore
{
public:
    // A key that was not written gives nullopt, which keeps "no marker" apart from a stored 0.
    QCoro::Task<std::optional<qint64>> read(QString key) override { co_return values.contains(key) ? std::optional<qint64>(values.value(key)) : std::nullopt; }
    // Finishes without suspending, so the value is there for the very next read().
    QCoro::Task<> write(QString key, qint64 value) override
    {
        values.insert(key, value);
        co_return;
    }
    QHash<QString, qint64> values;
};

// The update check is all this program asks of the service: nothing is downloaded.
class PagesIdleInstaller : public UpdateInstaller
{
public:
    // The three operations complete at once, so a caller awaiting one of them would go on without
    // an event loop turn; install() answers with a null string.
    QCoro::Task<> download(AppReleaseOffer) override { co_return; }
    QCoro::Task<QString> install(AppReleaseOffer) override { co_return QString(); }
    QCoro::Task<> cancel() override { co_return; }
};

// The description of the demo's next Windows release, whose file the stand-in has at the
// fixed path.
QString nextReleaseDraft(const QString &notes = u"۱. بهبود صفحهٔ مسابقه"_s)
{
    // The digest is computed from the same build and size that stand in the text, 61 and 1835008,
    // so the numbers have to change in both places together. The two-argument arg() fills both
    // places in one pass, which keeps a "%1" inside the notes from being replaced. The spacing
    // matters too: demoDescriptionFitsTheFile() compares this text character by character.
    return u"{\"platform\": \"windows\", \"build\": 61, \"version\": \"1.0.60\", \"bytes\": 1835008, \"sha256\": \"%1\", \"notes\": \"%2\"}"_s
        .arg(devserver::sampleInstallerDigest(61, 1835008), notes);
}

} // namespace

class PagesTest : public QObject
{
    Q_OBJECT

private:
    // Owns the server, the client, the dialogs and the navigator behind the two pointers below.
    // Whoever replaces it has to set both again, as init() and pagesFitTheWindow() do.
    std::unique_ptr<test::SettingsFixture> m_settings;
    // Borrowed from m_settings and valid no longer than it.
    PortalFixture *m_fixture = nullptr;
    test::ScriptedDialogs *m_dialogs = nullptr;

    // Opens the page and returns once loading has ended, whether it succeeded or failed. A reply
    // meant for the first load must therefore be scripted before this call, and one meant for a
    // later request after it.
    AdminBotWebhookPage *webhook(const QString &key = u"telegram-main"_s)
    {
        return m_settings->push(new AdminBotWebhookPage(m_fixture->client.get(), key), u"/test"_s, [](AdminBotWebhookPage *p) { return !p->isLoading(); });
    }

    // Waits on isBusy(), which on this page also covers registering and activating; the tests use
    // the same call to wait for those.
    AdminAppReleasesPage *releases()
    {
        return m_settings->push(new AdminAppReleasesPage(m_fixture->client.get()), u"/test"_s, [](AdminAppReleasesPage *p) { return !p->isBusy(); });
    }

    AdminInstallationsPage *installations()
    {
        return m_settings->push(new AdminInstallationsPage(m_fixture->client.get()), u"/test"_s, [](AdminInstallationsPage *p) { return !p->isLoading(); });
    }

private Q_SLOTS:
    // QtTest calls this before each test function and each data row. With the permission 1000 the
    // pages show their changing controls; tests of narrower access sign in again before opening
    // the page.
    void init()
    {
        m_settings = std::make_unique<test::SettingsFixture>();
        m_fixture = m_settings->portal.get();
        m_dialogs = m_settings->dialogs.get();
        m_fixture->signIn({1000});
    }

    // Runs after a failed test too, so a page, a held reply or an unused dialog answer does not
    // reach the next one.
    void cleanup() { m_settings.reset(); }

    // The bot webhook page.

    void webhookRegisteredAndRemoved()
    {
        AdminBotWebhookPage *page = webhook();
        QCOMPARE(page->title(), u"وب‌هوک telegram-main"_s);
        QCOMPARE(m_settings->sent(u"Bot/GetWebhookInfo"_s).last().query.queryItemValue(u"key"_s), u"telegram-main"_s);
        // The position counts as well: the registration state is the second row, which later
        // checks read as facts().at(1).
        QCOMPARE(pagesFactTexts(page->facts()),
                 QStringList({u"پلتفرم=telegram"_s, u"وب‌هوک=ثبت شده"_s, u"مقصد سامانه=مطابق سامانه"_s, u"راز وب‌هوک=ذخیره شده"_s,
                              u"رویدادهای در انتظار=۳"_s}));
        // The answer is queued first because the dialog opens inside change(), which is awaited to
        // its end on the next line.
        m_dialogs->answer(true);
        // The argument is the present state, not the wanted one: change(true) removes a registered
        // webhook and change(false) registers one.
        test::await(page->change(true));
        QCOMPARE(m_dialogs->requests.last().title, u"حذف وب‌هوک"_s);
        QCOMPARE(m_dialogs->requests.last().message, u"دریافت خودکار پیام‌های این ربات با وب‌هوک متوقف شود؟"_s);
        const devserver::RecordedRequest removed = m_settings->sent(u"Bot/DeleteWebhook"_s).last();
        QCOMPARE(removed.method, QByteArray("DELETE"));
        QCOMPARE(removed.query.queryItemValue(u"key"_s), u"telegram-main"_s);
        QCOMPARE(page->notice().value_or(QString()), u"وب‌هوک حذف شد."_s);
        // Removal changes three rows: the registration, the target, and the waiting events, which
        // go from ۳ to ۰. The secret stays stored, and the events row remains with a zero instead
        // of disappearing.
        QCOMPARE(pagesFactTexts(page->facts()),
                 QStringList({u"پلتفرم=telegram"_s, u"وب‌هوک=ثبت نشده"_s, u"مقصد سامانه=نیازمند بررسی"_s, u"راز وب‌هوک=ذخیره شده"_s,
                              u"رویدادهای در انتظار=۰"_s}));
        m_dialogs->answer(true);
        test::await(page->change(false));
        QCOMPARE(m_dialogs->requests.last().title, u"ثبت وب‌هوک"_s);
        const devserver::RecordedRequest registered = m_settings->sent(u"Bot/SetWebhook"_s).last();
        QCOMPARE(registered.method, QByteArray("POST"));
        QCOMPARE(registered.query.queryItemValue(u"key"_s), u"telegram-main"_s);
        // The bot's key travels in the query; the body is an empty JSON object.
        QCOMPARE(registered.jsonBody(), QJsonObject());
        QCOMPARE(page->notice().value_or(QString()), u"وب‌هوک ثبت شد."_s);
        QCOMPARE(page->facts().at(1)->value(), u"ثبت شده"_s);
        // Declining asks and sends nothing.
        m_dialogs->answer(false);
        // The count stays at 1, which is the removal made at the start of this test.
        test::await(page->change(true));
        QCOMPARE(m_settings->count(u"Bot/DeleteWebhook"_s), 1);
    }

    // The number of rows depends on "provider": without it there are four, while an object, even
    // an empty one, adds the waiting events as a fifth. The registration counts as present for a
    // JSON true alone, so the text "true" and the number 1 both read as not registered.
    void webhookRows_data()
    {
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<int>("facts");
        QTest::addColumn<QString>("configured");
        QTest::newRow("no provider") << QJsonObject{{u"platform"_s, u"bale"_s}, {u"isConfigured"_s, true}} << 4 << u"ثبت شده"_s;
        QTest::newRow("provider without a count") << QJsonObject{{u"provider"_s, QJsonObject()}} << 5 << u"ثبت نشده"_s;
        QTest::newRow("a text true") << QJsonObject{{u"isConfigured"_s, u"true"_s}} << 4 << u"ثبت نشده"_s;
        QTest::newRow("a 1") << QJsonObject{{u"isConfigured"_s, 1}} << 4 << u"ثبت نشده"_s;
    }

    void webhookRows()
    {
        QFETCH(QJsonObject, status);
        QFETCH(int, facts);
        QFETCH(QString, configured);
        // Scripted before the page opens, since the page reads its status while it is being
        // pushed.
        m_fixture->server.replyOnce("GET", pagesApi(u"Bot/GetWebhookInfo"_s), DevReply::json(status));
        AdminBotWebhookPage *page = webhook();
        QCOMPARE(page->facts().size(), facts);
        QCOMPARE(page->facts().at(1)->value(), configured);
        // The fifth row is the events count, and a provider that does not give one is shown as ۰.
        if (facts == 5)
            QCOMPARE(page->facts().last()->value(), u"۰"_s);
    }

    // Each of these replies arrives, yet none is a JSON true, so the page has to treat them all as
    // a refusal, including the text "true" and an object that says ok.
    void webhookRefused_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::newRow("false") << QJsonValue(false);
        QTest::newRow("null") << QJsonValue();
        QTest::newRow("an object") << QJsonValue(QJsonObject{{u"ok"_s, true}});
        QTest::newRow("a text") << QJsonValue(u"true"_s);
    }

    void webhookRefused()
    {
        QFETCH(QJsonValue, reply);
        // The first load goes through normally; the refusal concerns the change alone.
        AdminBotWebhookPage *page = webhook();
        m_fixture->server.replyOnce("POST", pagesApi(u"Bot/SetWebhook"_s), DevReply::json(reply));
        m_dialogs->answer(true);
        test::await(page->change(false));
        QCOMPARE(page->error().value_or(QString()), AdminBotWebhookPage::changeFailedText());
        // A refusal is a known outcome, so nothing is held back: both buttons stay usable and the
        // status loaded earlier is kept. The timeout test below covers the opposite case.
        QVERIFY(!page->isUncertain());
        QVERIFY(page->registerButton()->isEnabled());
        QVERIFY(page->removeButton()->isEnabled());
        QVERIFY(page->info());
    }

    void webhookTimeoutHoldsChanges()
    {
        AdminBotWebhookPage *page = webhook();
        // This gate is not released in the test, so the request stays open until the client gives
        // it up.
        m_fixture->server.replyOnce("POST", pagesApi(u"Bot/SetWebhook"_s), DevReply::json(true).withGate(u"never"_s));
        m_dialogs->answer(true);
        // Not awaited: the reply is held and the clock stands still, so waiting here for the end
        // would block the steps that bring it about.
        page->change(false);
        // The request has to be under way before the clock moves, so that the jump counts against
        // its time limit.
        KORVATH_TRY_COMPARE(m_settings->count(u"Bot/SetWebhook"_s), 1);
        QVERIFY(page->isBusy());
        // Moves the test's clock instead of really waiting; 40 seconds are enough for the client
        // to give the request up.
        m_fixture->clock.advance(std::chrono::seconds(40));
        KORVATH_TRY_VERIFY(!page->isBusy());
        // After a timeout nobody knows whether the server carried out the change. Both directions
        // are locked until the real state has been read again, and refreshing is the one way left
        // open.
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error().value_or(QString()), AdminBotWebhookPage::changeUnknownText());
        QVERIFY(!page->registerButton()->isEnabled());
        QVERIFY(!page->removeButton()->isEnabled());
        QVERIFY(page->refreshButton()->isEnabled());
        // Calls the method directly, past the disabled button, to check that change() itself holds
        // back while the outcome is unknown.
        test::await(page->change(true));
        QCOMPARE(m_settings->count(u"Bot/DeleteWebhook"_s), 0);
        // A refresh that fails keeps the changes held; one that succeeds frees them.
        m_fixture->server.replyOnce("GET", pagesApi(u"Bot/GetWebhookInfo"_s), DevReply::failure(u"نه"_s));
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->error().value_or(QString()), AdminBotWebhookPage::loadFailedText());
        QVERIFY(page->isUncertain());
        // After a failed load the button is absent, not merely disabled, so the pointer is null
        // here; the checks after the next refresh find both buttons again.
        QVERIFY(!page->registerButton());
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->isUncertain());
        QVERIFY(page->registerButton()->isEnabled());
        QVERIFY(page->removeButton()->isEnabled());
    }

    void webhookViewOnly()
    {
        // Signed in before the page is created, so the page is built for these permissions from
        // the start.
        m_fixture->signIn({1078, 1076});
        AdminBotWebhookPage *page = webhook(u"bale-main"_s);
        QCOMPARE(page->facts().size(), 5);
        // Without the right to change, the buttons are not there at all, in contrast to the
        // disabled ones after a timeout.
        QVERIFY(!page->registerButton());
        QVERIFY(!page->removeButton());
        QVERIFY(page->refreshButton()->isVisible());
        // change() checks the permission itself: called directly, it neither opens a dialog nor
        // sends a request.
        test::await(page->change(false));
        QCOMPARE(m_settings->count(u"Bot/SetWebhook"_s), 0);
        QCOMPARE(m_dialogs->requests.size(), 0);
    }

    void webhookLoadFailure()
    {
        // A well-formed reply of the wrong shape, a list where an object is expected, counts as a
        // failed load.
        m_fixture->server.replyOnce("GET", pagesApi(u"Bot/GetWebhookInfo"_s), DevReply::json(QJsonArray()));
        AdminBotWebhookPage *page = webhook();
        QCOMPARE(page->error().value_or(QString()), AdminBotWebhookPage::loadFailedText());
        QVERIFY(page->facts().isEmpty());
        QVERIFY(!page->registerButton());
        QVERIFY(page->refreshButton()->isVisible());
        QVERIFY(page->retryButton()->isVisible());
        // With no status loaded there is nothing to change, so the call sends nothing even for a
        // user who has the permission.
        test::await(page->change(false));
        QCOMPARE(m_settings->count(u"Bot/SetWebhook"_s), 0);
    }

    // App releases.

    void releaseList()
    {
        AdminAppReleasesPage *page = releases();
        QVERIFY(page->showsList());
        QVERIFY(page->draftSection()->isVisible());
        QCOMPARE(page->cards().size(), 2);
        // U+2066 and U+2069 isolate "version / build" as left-to-right text, so the slash and the
        // numbers keep their order inside a Persian line. They are part of the value and have to
        // be in the expected text.
        QCOMPARE(pagesCardTexts(page->cards().at(0)).mid(0, 3),
                 QStringList({u"ویندوز"_s, u"\u2066۱.۰.۵۸ / ۵۹\u2069"_s, u"غیرفعال برای دریافت"_s}));
        QCOMPARE(AdminAppReleasesPage::cardButton(page->cards().at(0))->text(), u"فعال‌سازی نسخه"_s);
        // From index 2 on, a card holds the offer state and then the size.
        QCOMPARE(pagesCardTexts(page->cards().at(1)).mid(2), QStringList({u"فعال برای دریافت"_s, u"۱.۵ مگابایت"_s}));
        QCOMPARE(AdminAppReleasesPage::cardButton(page->cards().at(1))->text(), u"توقف ارائهٔ نسخه"_s);
        // Escape goes back.
        QTest::keyClick(m_settings->navigator.get(), Qt::Key_Escape);
        // The pushed page is gone and the one beneath it is left.
        KORVATH_TRY_COMPARE(m_settings->navigator->depth(), 1);
    }

    void draftRegisteredActivatedAndOffered()
    {
        AdminAppReleasesPage *page = releases();
        page->draftField()->setText(nextReleaseDraft());
        test::await(page->save());
        // Ending save() and becoming idle are waited for separately, because the cards checked
        // below must be those of the settled page.
        KORVATH_TRY_VERIFY(!page->isBusy());
        // The body goes out in the agreed member order.
        const QByteArray body = m_settings->sent(u"AppReleases/Create"_s).last().body;
        // The comparison stops where the digest begins, since that is computed; the next check
        // shows that the notes follow a text member.
        QVERIFY2(body.startsWith("{\"platform\":\"windows\",\"build\":61,\"version\":\"1.0.60\",\"bytes\":1835008,\"sha256\":\""), body.constData());
        QVERIFY(body.contains("\",\"notes\":\""));
        QCOMPARE(page->notice().value_or(QString()), u"پیش‌نویس ثبت شد؛ پس از قراردادن فایل روی API، نسخه را فعال کنید."_s);
        QVERIFY(!page->showsDraftWarning());
        QCOMPARE(page->draftField()->text(), QString());
        QCOMPARE(page->cards().size(), 3);
        // The new release comes last and starts switched off. The rest of this test keeps
        // addressing it by index 2.
        QWidget *created = page->cards().at(2);
        QCOMPARE(pagesCardTexts(created).at(2), u"غیرفعال برای دریافت"_s);
        // The same description again creates nothing new.
        page->draftField()->setText(nextReleaseDraft());
        test::await(page->save());
        KORVATH_TRY_VERIFY(!page->isBusy());
        QCOMPARE(page->cards().size(), 3);

        // The activation asks, with its filled answer above the tonal cancel; dismissed, it
        // sends nothing.
        m_dialogs->answer(false);
        test::await(page->changeActivation(page->releases().at(2)));
        const test::DialogRequest asked = m_dialogs->requests.last();
        QCOMPARE(asked.kind, u"confirm"_s);
        QCOMPARE(asked.title, u"فعال‌سازی نسخه"_s);
        QCOMPARE(asked.options, QStringList(u"فعال‌کردن نسخه"_s));
        QVERIFY(asked.buttons == ConfirmButtons::FilledOverTonal);
        QVERIFY(asked.cancelLabel.isEmpty());
        QVERIFY(!asked.destructive);
        // The version reads in its own order, in Persian digits.
        QVERIFY2(asked.message.contains(u"نسخهٔ \u2066۱.۰.۶۰\u2069 برای"_s), qPrintable(asked.message));
        QCOMPARE(m_settings->count(u"AppReleases/Activate"_s), 0);
        m_dialogs->answer(true);
        test::await(page->changeActivation(page->releases().at(2)));
        KORVATH_TRY_VERIFY(!page->isBusy());
        // Compared byte by byte. The members are in alphabetical order, as QJsonObject writes
        // them, while the creation above keeps its own order.
        QCOMPARE(m_settings->sent(u"AppReleases/Activate"_s).last().body,
                 QByteArray(R"({"build":61,"enabled":true,"platform":"windows"})"));
        QCOMPARE(page->notice().value_or(QString()), u"نسخه فعال شد؛ دریافت تغییرات در اپ ممکن است تا یک ساعت زمان ببرد."_s);
        QCOMPARE(pagesCardTexts(page->cards().at(2)).at(2), u"فعال برای دریافت"_s);

        // The update check of a Windows installation now offers it.
        m_fixture->hostMethods.insert(u"appInfo"_s, [](const MethodCall &, const MethodResult &result) {
            result.success(QVariantMap{{u"platform"_s, u"windows"_s}, {u"architecture"_s, u"x64"_s},
                                       {u"version"_s, u"1.0.58"_s}, {u"build"_s, 59}});
        });
        AppLifecycle::instance().setState(LifecycleState::Resumed);
        // The store is new and holds no markers, so the first read() of a key gives nullopt.
        AppUpdates updates(std::make_unique<PagesUpdateStore>(), std::make_unique<PagesIdleInstaller>());
        updates.start(m_fixture->client.get());
        KORVATH_TRY_VERIFY(!updates.checking());
        QVERIFY2(!updates.error(), qPrintable(updates.error().value_or(QString())));
        QVERIFY(updates.offer());
        QCOMPARE(updates.offer()->build, 61);
        QCOMPARE(updates.offer()->version, u"1.0.60"_s);
        // Ended here, while the client given to start() still exists; that goes away with the
        // fixture in cleanup().
        updates.dispose();
    }

    void draftAsksBeforeLeaving()
    {
        AdminAppReleasesPage *page = releases();
        page->draftField()->setText(nextReleaseDraft());
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Declining means staying: the question is asked once and the page remains on top with its
        // draft.
        m_dialogs->answer(false);
        QTest::keyClick(m_settings->navigator.get(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_settings->navigator->top(), static_cast<QWidget *>(page));
        // Registered, the draft is gone and so is the question.
        test::await(page->save());
        KORVATH_TRY_VERIFY(!page->isBusy());
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        QTest::keyClick(m_settings->navigator.get(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_settings->navigator->depth(), 1);
        // Still the one question from the first Escape, so neither registering the draft nor
        // leaving afterwards asked anything.
        QCOMPARE(m_dialogs->requests.size(), 1);
    }

    void escapeFromTheDraft()
    {
        AdminAppReleasesPage *page = releases();
        // The key goes to the inner input and not to the navigator as in the other tests. It shows
        // that a focused field does not swallow Escape; the draft is empty, so the page closes
        // without a question.
        QWidget *draft = page->draftField()->input();
        draft->setFocus();
        QTest::keyClick(draft, Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_settings->navigator->depth(), 1);
    }

    void demoDescriptionFitsTheFile()
    {
        // The description the demo prints is the one of the file the stand-in holds.
        QFile demo(QStringLiteral(KORVATH_SAMPLE_DIR "/../../scripts/demo"));
        // The path starts from the sample directory set at build time, so the test does not depend
        // on the directory it is run from.
        QVERIFY(demo.open(QIODevice::ReadOnly));
        // Stays empty when no line matches, which then fails the comparison below.
        QString printed;
        // Finds the line by its build number and takes the text between the first and second
        // single quotes: from a line such as x '{"build": 61}' y it keeps {"build": 61}. If
        // several lines match, the last one counts.
        for (const QString &line : QString::fromUtf8(demo.readAll()).split(u'\n')) {
            if (line.contains(u"\"build\": 61"_s))
                printed = line.section(u'\'', 1, 1).trimmed();
        }
        QCOMPARE(printed, nextReleaseDraft());
        // Equal text is not enough; the page's own reader has to accept it as a draft too.
        QVERIFY(readReleaseDraft(printed));
    }

    // The draft is registered from its footer: the press sends the draft's body as ever and
    // the notice stands by the button, not with the list; a draft that does not read takes
    // the keyboard with its message, and nothing goes out.
    void draftSavesFromItsFooter_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("a draft") << true;
        QTest::newRow("a draft that does not read") << false;
    }

    void draftSavesFromItsFooter()
    {
        QFETCH(bool, readable);
        // Keyboard focus depends on the window being active, and the unreadable draft is judged by
        // where the focus ends up.
        m_settings->navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_settings->navigator.get(), test::waitCapMs));
        AdminAppReleasesPage *page = releases();
        // The unreadable draft is valid JSON, but its build is a text instead of a number and the
        // other members are missing.
        const QString draft = readable ? nextReleaseDraft() : u"{\"build\": \"42\"}"_s;
        page->draftField()->setText(draft);
        QTest::mouseClick(page->footer()->mainButton(), Qt::LeftButton);
        if (readable) {
            // A mouse press gives no task to await. The notice is waited for first, because a page
            // that has not started yet would also pass as not busy.
            KORVATH_TRY_VERIFY(page->notice());
            KORVATH_TRY_VERIFY(!page->isBusy());
            // The expected bytes come from the same reader and writer of drafts, so this checks
            // that the footer sends the draft unaltered; the literal member order is checked in
            // draftRegisteredActivatedAndOffered().
            QCOMPARE(m_settings->sent(u"AppReleases/Create"_s).last().body, orderedJsonText(readReleaseDraft(draft)->body));
            StatusFeedback *notice = page->footer()->answer()->noticeFeedback();
            QVERIFY(notice);
            QCOMPARE(notice->message(), *page->notice());
            QVERIFY(notice->isVisible());
            return;
        }
        // Takes one turn of the event loop, so that anything the press has queued runs before the
        // count is expected to be 0.
        QCoreApplication::processEvents();
        QCOMPARE(m_settings->count(u"AppReleases/Create"_s), 0);
        QCOMPARE(page->draftField()->errorText(), AdminAppReleasesPage::draftErrorText());
        QVERIFY(test::holdsFocus(page->draftField()));
    }

    void draftWarningAndErrors()
    {
        AdminAppReleasesPage *page = releases();
        // The build is a text here, so the draft is turned down before a request is made.
        page->draftField()->setText(u"{\"build\": \"42\"}"_s);
        test::await(page->save());
        QCOMPARE(page->draftError().value_or(QString()), AdminAppReleasesPage::draftErrorText());
        QCOMPARE(m_settings->count(u"AppReleases/Create"_s), 0);
        // Editing the draft clears the error.
        page->draftField()->setText(nextReleaseDraft(QString()));
        QVERIFY(!page->draftError());
        // Empty notes go, with a warning that the update check passes such a release over.
        test::await(page->save());
        KORVATH_TRY_VERIFY(!page->isBusy());
        QCOMPARE(m_settings->count(u"AppReleases/Create"_s), 1);
        // The warning accompanies a registration that succeeded: one request went out and there is
        // no error.
        QVERIFY(page->showsDraftWarning());
        QVERIFY(!page->error());
    }

    // A release switched on or off is answered in its row, below its button, while the change
    // runs, when it fails and once it is done; neither the row nor the list above it moves.
    void activationAnswersInItsRow_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<bool>("applied");
        QTest::newRow("switched on") << DevReply::json(true) << true;
        QTest::newRow("refused") << DevReply::json(false) << false;
    }

    void activationAnswersInItsRow()
    {
        QFETCH(DevReply, reply);
        QFETCH(bool, applied);
        AdminAppReleasesPage *page = releases();
        QCOMPARE(page->cards().size(), 2);
        QScrollArea *scroll = test::scrollAround(page->cards().at(0));
        QVERIFY(scroll);
        // Given functions instead of pointers, since the page may replace its cards when the list
        // is read again. value(0) gives null for an empty list where at(0) would assert.
        test::RowWatch watch(scroll, [page] { return page->cards().value(0); }, [page] { return page->answer(); });
        // Takes the positions before the press; moved() compares with them later, and an empty
        // text means that nothing has shifted.
        watch.note();
        // Holding the reply keeps the change running long enough to see the busy answer in the
        // row; without the gate it could be over before the first check.
        m_fixture->server.replyOnce("POST", pagesApi(u"AppReleases/Activate"_s), reply.withGate(u"row"_s));
        m_dialogs->answer(true);
        QTest::mouseClick(AdminAppReleasesPage::cardButton(watch.row()), Qt::LeftButton);

        KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->isBusy());
        QCOMPARE(watch.moved(), QString());
        // Released once held: a gate opened before the request reaches it holds nothing.
        KORVATH_TRY_COMPARE(m_settings->count(u"AppReleases/Activate"_s), 1);
        m_fixture->server.releaseGate(u"row"_s);
        KORVATH_TRY_VERIFY(!page->isBusy());
        // Fetched again once the page is idle, because the busy answer seen earlier need not be
        // the same widget.
        ActionAnswer *answer = watch.answerInRow();
        QVERIFY(answer);
        if (applied) {
            QVERIFY(answer->noticeFeedback());
            QCOMPARE(answer->noticeFeedback()->message(), page->notice().value_or(QString()));
            QVERIFY(!page->error());
        } else {
            QVERIFY(answer->errorFeedback());
            QCOMPARE(answer->errorFeedback()->message(), AdminAppReleasesPage::changeFailedText());
        }
        QCOMPARE(watch.moved(), QString());
        QVERIFY(watch.shows(answer));

        // The list's own reload answers above the list again.
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(!page->isBusy());
        // Null once the list has been reloaded: the row's answer belongs to the last change and
        // does not outlive a refresh.
        QVERIFY(!page->answer());
    }

    // A reply of false, a failure and a dropped connection all lead to the same message and the
    // same reload. Unlike the webhook after a timeout, the page does not hold further changes back
    // here.
    void releaseRefusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<DevReply>("reply");
        QTest::newRow("create false") << u"AppReleases/Create"_s << DevReply::json(false);
        QTest::newRow("create failure") << u"AppReleases/Create"_s << DevReply::failure(u"تکراری"_s);
        QTest::newRow("activate false") << u"AppReleases/Activate"_s << DevReply::json(false);
        QTest::newRow("activate dropped") << u"AppReleases/Activate"_s << DevReply::dropped();
    }

    void releaseRefusals()
    {
        QFETCH(QString, action);
        QFETCH(DevReply, reply);
        AdminAppReleasesPage *page = releases();
        m_fixture->server.replyOnce("POST", pagesApi(action), reply);
        // Counted after the page has opened, so the first load is already included and lists + 1
        // below means exactly one more read.
        const int lists = m_settings->count(u"AppReleases/List"_s);
        // The action picks the way in: a name ending in "Create" goes through the draft, the other
        // through the first release, whose change has to be confirmed and so needs a dialog
        // answer.
        if (action.endsWith(u"Create"_s)) {
            page->draftField()->setText(nextReleaseDraft());
            test::await(page->save());
        } else {
            m_dialogs->answer(true);
            test::await(page->changeActivation(page->releases().at(0)));
        }
        KORVATH_TRY_VERIFY(!page->isBusy());
        QCOMPARE(page->error().value_or(QString()), AdminAppReleasesPage::changeFailedText());
        QVERIFY(!page->notice());
        // The list is read again at once; the draft stays.
        QCOMPARE(m_settings->count(u"AppReleases/List"_s), lists + 1);
        if (action.endsWith(u"Create"_s))
            QCOMPARE(page->draftField()->text(), nextReleaseDraft());
    }

    void releaseRowsShown()
    {
        // Three entries give two cards, because the bare 3 is not an object and is passed over.
        // The first entry lacks a platform and a size and has the text "true" for enabled; it is
        // shown as Android, ۰.۰ megabytes and switched off. In the last one 5242880 bytes divided
        // by 1048576 make ۵.۰.
        m_fixture->server.replyOnce(
            "GET", pagesApi(u"AppReleases/List"_s),
            DevReply::json(QJsonArray{QJsonObject{{u"version"_s, u"2.0.0"_s}, {u"build"_s, 7}, {u"enabled"_s, u"true"_s}}, 3,
                                      QJsonObject{{u"platform"_s, u"windows"_s}, {u"build"_s, 8}, {u"bytes"_s, 5242880},
                                                  {u"notes"_s, u"یادداشت\nبهبود صفحهٔ مسابقه"_s}, {u"enabled"_s, true}}}));
        AdminAppReleasesPage *page = releases();
        QCOMPARE(page->cards().size(), 2);
        QCOMPARE(pagesCardTexts(page->cards().at(0)),
                 QStringList({u"اندروید"_s, u"\u2066۲.۰.۰ / ۷\u2069"_s, u"غیرفعال برای دریافت"_s, u"۰.۰ مگابایت"_s}));
        QCOMPARE(AdminAppReleasesPage::cardButton(page->cards().at(0))->text(), u"فعال‌سازی نسخه"_s);
        QCOMPARE(pagesCardTexts(page->cards().at(1)).at(3), u"۵.۰ مگابایت"_s);
        // Notes take their own lines; a release without notes leaves no line for them.
        QVERIFY(!page->cards().at(0)->findChild<TextBlock *>(u"releaseNotes"_s));
        const TextBlock *notes = page->cards().at(1)->findChild<TextBlock *>(u"releaseNotes"_s);
        QVERIFY(notes);
        QCOMPARE(notes->text(), u"یادداشت\nبهبود صفحهٔ مسابقه"_s);
        // At a width of 400 neither line wraps, so the count is that of the line break in the
        // notes.
        QCOMPARE(notes->lineCountFor(400), 2);
        // A row without a platform is activated as Android.
        m_dialogs->answer(true);
        test::await(page->changeActivation(page->releases().at(0)));
        // The missing platform is filled in for the request as well, not just on the card, and the
        // release counts as off, so the body says enabled true.
        QCOMPARE(m_settings->sent(u"AppReleases/Activate"_s).last().body, QByteArray(R"({"build":7,"enabled":true,"platform":"android"})"));
    }

    void releaseListFailure()
    {
        m_fixture->server.replyOnce("GET", pagesApi(u"AppReleases/List"_s), DevReply::json(QJsonObject()));
        AdminAppReleasesPage *page = releases();
        QCOMPARE(page->error().value_or(QString()), AdminAppReleasesPage::listFailedText());
        QVERIFY(page->releases().isEmpty());
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(!page->isBusy());
        QVERIFY(!page->error());
        QCOMPARE(page->releases().size(), 2);
    }

    void releaseViewerOnly()
    {
        m_fixture->signIn({1078, 1142});
        AdminAppReleasesPage *page = releases();
        QVERIFY(page->showsList());
        // The section exists but is hidden, which is why its field can still be filled further
        // down.
        QVERIFY(!page->draftSection()->isVisible());
        QCOMPARE(page->introText()->text(), u"نسخه‌های ثبت‌شده و تغییرات برنامه را در این بخش ببینید."_s);
        QCOMPARE(page->cards().size(), 2);
        for (QWidget *card : page->cards())
            QVERIFY(!AdminAppReleasesPage::cardButton(card));
        // Fills the hidden field and calls save() directly, to show that the method checks the
        // permission itself and does not rely on the section being hidden.
        page->draftField()->setText(nextReleaseDraft());
        test::await(page->save());
        QCOMPARE(m_settings->count(u"AppReleases/Create"_s), 0);
    }

    void releasesFollowTheUser()
    {
        AdminAppReleasesPage *page = releases();
        page->draftField()->setText(u"{\"draft\": 1}"_s);
        test::await(page->save());
        // Leaves both a text and an error behind, so that the change of user has something to
        // clear.
        QVERIFY(page->draftError());
        // Another user with the list only: the page starts over for them.
        m_fixture->signIn({1078, 1142});
        // Checked without waiting: the old user's draft and error are gone as soon as signIn()
        // returns. The new user's list is still to come and is waited for below.
        QCOMPARE(page->draftField()->text(), QString());
        QVERIFY(!page->draftError());
        KORVATH_TRY_VERIFY(!page->isBusy());
        QCOMPARE(page->releases().size(), 2);
        QVERIFY(!page->draftSection()->isVisible());
        // A user without either sees only the no-access text.
        m_fixture->signIn({1078});
        // Nothing has to be loaded for a user without access, so the emptied page can be checked
        // at once.
        QVERIFY(!page->showsList());
        QVERIFY(page->releases().isEmpty());
        QCOMPARE(page->deniedText()->text(), u"دسترسی به نسخه‌های برنامه ندارید"_s);
    }

    // Another account while a draft is being registered: the page starts over for it at once,
    // and the registration's late answer tells it nothing.
    void releasesLetGoOfAWriteForAnotherAccount()
    {
        AdminAppReleasesPage *page = releases();
        // The held reply is a failure, so if the page still listened to it, an error would appear
        // for the new account.
        m_fixture->server.replyOnce("POST", PortalFixture::api(u"AppReleases/Create"_s), DevReply::empty(500).withGate(u"hold"_s));
        page->draftField()->setText(nextReleaseDraft());
        // Started and not awaited, because the reply is held until the other account has signed
        // in.
        test::Started<void> saving = test::start(page->save());
        // Makes sure the request belongs to the first account and is already on its way before the
        // user changes.
        KORVATH_TRY_COMPARE(m_settings->count(u"AppReleases/Create"_s), 1);
        QVERIFY(page->isBusy());
        m_fixture->signIn({1078, 1142});
        // The old request is still held at this point, so the page becomes idle by letting go of
        // it, not by its ending.
        KORVATH_TRY_VERIFY(!page->isBusy());
        QCOMPARE(page->releases().size(), 2);
        m_fixture->server.releaseGate(u"hold"_s);
        // Lets the old save() run to its end, so that the checks below see the page after the late
        // answer.
        saving.result();
        QVERIFY(!page->isBusy());
        QVERIFY(!page->error());
        QVERIFY(!page->notice());
        QCOMPARE(page->releases().size(), 2);
    }

    // Every page of this program within the window.

    void pagesFitTheWindow_data()
    {
        QTest::addColumn<QString>("page");
        // The name serves both as the row's label and as the key adminSettingOf() turns into a
        // settings section.
        for (const QString &section : {u"smtp"_s, u"socialAuthentication"_s, u"system"_s, u"passwordPolicy"_s, u"site"_s, u"bots"_s})
            QTest::newRow(qPrintable(section)) << section;
        QTest::newRow("webhook") << u"webhook"_s;
        QTest::newRow("releases") << u"releases"_s;
        QTest::newRow("installations") << u"installations"_s;
    }

    void pagesFitTheWindow()
    {
        QFETCH(QString, page);
        // Under the shell, 460 wide and short enough to scroll: the shell ends the content (here
        // the navigator) where its bottom bar begins, so a page leaves no room of its own for it.
        m_settings.reset();
        m_settings = std::make_unique<test::SettingsFixture>(560);
        m_fixture = m_settings->portal.get();
        m_dialogs = m_settings->dialogs.get();
        m_fixture->signIn({1000});
        PageNavigator *navigator = m_settings->navigator.get();
        new PortalPageChrome(navigator, [] {}, 80);
        QWidget *shown = nullptr;
        if (page == u"webhook"_s)
            shown = webhook();
        else if (page == u"releases"_s)
            shown = releases();
        else if (page == u"installations"_s)
            shown = installations();
        else
            shown = m_settings->push(new AdminSettingsPage(m_fixture->client.get(), *adminSettingOf(page)), u"/test"_s,
                                     [](AdminSettingsPage *p) { return !p->isLoading(); });
        QScrollArea *scroll = nullptr;
        // Takes the first visible scroll area that has content; a page may contain others that are
        // hidden or empty.
        for (QScrollArea *candidate : shown->findChildren<QScrollArea *>()) {
            if (candidate->isVisible() && candidate->widget() && !scroll)
                scroll = candidate;
        }
        QVERIFY(scroll);
        QWidget *list = scroll->widget();
        // The page has to leave exactly the margin the chrome reports for this list, not an
        // allowance of its own for the bar.
        QCOMPARE(list->layout()->contentsMargins().bottom(), PortalPageChrome::bottomPadding(list));
        // Nothing is wider than the window: the list is as wide as its view and asks no more.
        QCOMPARE(shown->width(), 460);
        // The minimum width is checked apart from the actual one: content asking for more than the
        // view would be cut off or need sideways scrolling. A failure prints the width asked for.
        QVERIFY2(list->minimumSizeHint().width() <= scroll->viewport()->width(),
                 qPrintable(QString::number(list->minimumSizeHint().width())));
        QCOMPARE(list->width(), scroll->viewport()->width());
        // Scrolled to the end, the last item stands above the bar.
        QScrollBar *bar = scroll->verticalScrollBar();
        // Scrolls to the end and gives the lower edge of the list's children in the navigator's
        // coordinates. It scrolls anew on each call, because the maximum may still change while
        // the layout settles.
        const auto endOfList = [&] {
            bar->setValue(bar->maximum());
            return list->mapTo(navigator, QPoint(0, list->childrenRect().bottom())).y();
        };
        // With a navigator 560 high, the end may lie at 560 at most. The check after it wants at
        // least 560 - 24 - 24 = 512, so that no large gap is left, unless the list is too short to
        // scroll.
        KORVATH_TRY_VERIFY2(endOfList() <= navigator->height(), qPrintable(QString::number(endOfList())));
        // The end is reached: the list no more than fills the view.
        QVERIFY(endOfList() >= navigator->height() - 24 - 24 || bar->maximum() == 0);
    }

    // Installation statistics.

    void installationReport()
    {
        AdminInstallationsPage *page = installations();
        QVERIFY(page->showsReport());
        QVERIFY(page->statistics());
        QCOMPARE(page->summary()->cards().size(), 4);
        QStringList counts;
        // The first text block of a card is its figure, which is formatted with Persian digits and
        // separators.
        for (QWidget *card : page->summary()->cards())
            counts.append(card->findChildren<TextBlock *>().at(0)->text());
        QCOMPARE(counts, QStringList({u"۱۲,۸۴۰"_s, u"۱,۳۷۵"_s, u"۴,۲۱۰"_s, u"۷,۹۸۵"_s}));
        QCOMPARE(page->platformFacts().size(), 3);
        QCOMPARE(page->versionFacts().size(), 3);
        QCOMPARE(page->dayFacts().size(), 7);
        QCOMPARE(page->reportTexts(), QStringList({u"نصب به تفکیک پلتفرم"_s, u"نسخه‌های مورد استفاده"_s,
                                                   u"نصب‌های جدید در ۳۰ روز اخیر"_s, u"دربارهٔ آمار نصب"_s}));
        // The window is 460 wide: two cards to a row.
        KORVATH_TRY_COMPARE(page->summary()->columns(), 2);
        QTest::keyClick(m_settings->navigator.get(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_settings->navigator->depth(), 1);
    }

    // An empty object is a valid report without figures, in contrast to the list in
    // installationFailures(). The four cards show ۰, the platform and daily sections drop out with
    // their headings, and the versions section stays with a line saying there are none.
    void emptyInstallationReport()
    {
        m_fixture->server.replyOnce("GET", pagesApi(u"AppInstallations/Report"_s), DevReply::json(QJsonObject()));
        AdminInstallationsPage *page = installations();
        QStringList counts;
        for (QWidget *card : page->summary()->cards())
            counts.append(card->findChildren<TextBlock *>().at(0)->text());
        QCOMPARE(counts, QStringList(4, u"۰"_s));
        QVERIFY(page->platformFacts().isEmpty());
        QVERIFY(page->dayFacts().isEmpty());
        QCOMPARE(page->reportTexts(),
                 QStringList({u"نسخه‌های مورد استفاده"_s, u"هنوز نصبی ثبت نشده است"_s, u"دربارهٔ آمار نصب"_s}));
    }

    void installationFailures_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::newRow("a list") << DevReply::json(QJsonArray{QJsonObject()});
        QTest::newRow("a failure") << DevReply::failure(u"خطای داخلی"_s);
        QTest::newRow("status 403") << DevReply::empty(403);
    }

    void installationFailures()
    {
        QFETCH(DevReply, reply);
        AdminInstallationsPage *page = installations();
        // Figures are on the page before the failing reply is scripted, so the test shows that a
        // failed refresh removes them and does not leave old numbers under an error.
        QVERIFY(page->statistics());
        m_fixture->server.replyOnce("GET", pagesApi(u"AppInstallations/Report"_s), reply);
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->error().value_or(QString()), AdminInstallationsPage::failedText());
        QVERIFY(!page->statistics());
        QVERIFY(!page->summary());
    }

    void installationsFollowTheUser()
    {
        m_fixture->signIn({1078, 1141});
        AdminInstallationsPage *page = installations();
        QVERIFY(page->statistics());
        // The count after the first load is the baseline for the reloads below.
        const int reads = m_settings->count(u"AppInstallations/Report"_s);
        // The same account loses 1141: cleared.
        m_settings->resign({1078});
        QVERIFY(!page->showsReport());
        QVERIFY(!page->statistics());
        // It comes back: nothing reloads by itself.
        m_settings->resign({1078, 1141});
        QVERIFY(page->showsReport());
        // A load would have started at once, in the change itself.
        QVERIFY(!page->isLoading());
        QCOMPARE(m_settings->count(u"AppInstallations/Report"_s), reads);
        QVERIFY(!page->statistics());
        QVERIFY(page->refreshButton()->isEnabled());
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(page->statistics());
        // Signing out shows the no-access notice; another account with 1141 gets fresh figures.
        test::await(m_fixture->client->endLocalSession());
        QVERIFY(!page->showsReport());
        QVERIFY(!page->statistics());
        m_fixture->signIn({1078, 1141});
        KORVATH_TRY_VERIFY(page->statistics());
        // The two further reads are the pressed refresh and the load the page starts by itself for
        // the new account; losing and regaining the permission added none.
        QCOMPARE(m_settings->count(u"AppInstallations/Report"_s), reads + 2);
    }
};

// PagesTest is known in this file alone; this function, declared in settings_fixture.h, lets the
// rest of the test program create it as a plain QObject.
QObject *korvath::test::makePagesTest()
{
    return new GuardedTest<PagesTest>;
}

#include "settings_pages_test.moc"

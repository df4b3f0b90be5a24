// The settings sections page against the stand-in: every section loads and saves with its own
// path and method, the permission fallback, write-only secrets, the form rules the sections rely
// on, failures of the load and of the save, the bots' webhook buttons and the menu's routes; the
// save answered at its footer.
#include "admin_console/action_answer.h"
#include "admin_console/admin_destination.h"
#include "admin_console/admin_navigation_page.h"
#include "admin_console/admin_routes.h"
#include "admin_console/collection_form.h"
#include "admin_console/content_collection.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_form_plugs.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/user_reload.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/chip.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/selection_option.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "shell/area_hooks.h"
#include "editorial/article_rich_editor.h"
#include "editorial/form_rich_editor.h"
#include "system_admin/admin_app_releases.h"
#include "system_admin/admin_bot_webhook.h"
#include "system_admin/admin_installations.h"
#include "system_admin/admin_setting.h"
#include "system_admin/admin_settings.h"
#include "system_admin/system_admin_endpoints.h"
#include "system_admin/system_admin_routes.h"

#include "escape_guard.h"
#include "settings_fixture.h"
#include "shown_widgets.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

QString sectionsApi(const QString &action)
{
    return PortalFixture::api(action);
}

QStringList sectionsFieldKeys(const AdminSetting &setting)
{
    QStringList keys;
    for (const ContentField &field : setting.fields)
        keys.append(field.key);
    return keys;
}

} // namespace

class SectionsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::SettingsFixture> m_settings;
    PortalFixture *m_fixture = nullptr;
    test::ScriptedDialogs *m_dialogs = nullptr;

    AdminSettingsPage *open(const QString &section)
    {
        return m_settings->push(new AdminSettingsPage(m_fixture->client.get(), *adminSettingOf(section)),
                                adminSettingOf(section)->route(), [](AdminSettingsPage *page) { return !page->isLoading(); });
    }

    // Saves after confirming and waits for the reload that follows a success.
    void save(AdminSettingsPage *page)
    {
        m_dialogs->answer(true);
        test::await(page->save());
        QVERIFY(test::waitUntil([page] { return !page->isLoading() && !page->isBusy(); }));
        QCoreApplication::processEvents();
    }

    QJsonObject lastBody(const QString &action) const { return m_settings->sent(action).last().jsonBody(); }

    ContentInput *input(AdminSettingsPage *page, const QString &key) const { return page->form()->input(key); }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<test::SettingsFixture>();
        m_fixture = m_settings->portal.get();
        m_dialogs = m_settings->dialogs.get();
        m_fixture->signIn({1000});
    }

    void cleanup() { m_settings.reset(); }

    void everySectionSaves_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        for (const AdminSetting &setting : adminSettings())
            QTest::newRow(qPrintable(setting.section))
                << setting.section << setting.read.value_or(system_admin::endpoints::settingsSection).actionText()
                << setting.save.actionText() << setting.save.verb();
    }

    void everySectionSaves()
    {
        QFETCH(QString, section);
        QFETCH(QString, read);
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        AdminSettingsPage *page = open(section);
        QVERIFY(!page->error());
        QVERIFY(page->values());
        QCOMPARE(m_settings->count(read), 1);
        if (read == system_admin::endpoints::settingsSection.action())
            QCOMPARE(m_settings->sent(read).last().query.queryItemValue(u"section"_s), section);
        QVERIFY(page->saveButton()->isVisible());
        QVERIFY(page->form()->isFormEnabled());
        QCOMPARE(page->accessText()->text(), u"تغییرات پس از ذخیره برای سامانه اعمال می‌شوند."_s);
        QCOMPARE(bool(page->secretNote()),
                 QStringList({u"smtp"_s, u"sms"_s, u"socialAuthentication"_s, u"system"_s, u"bots"_s}).contains(section));
        QVERIFY(!page->hasUnsavedEdits());

        save(page);
        QCOMPARE(m_dialogs->requests.last().title, u"ذخیرهٔ تنظیمات"_s);
        const QList<devserver::RecordedRequest> sent = m_settings->sent(action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.last().method, method);
        // Only the section's own fields go back (the site's "id" stays home), plus what the
        // web-push save adds.
        QStringList allowed = sectionsFieldKeys(page->setting());
        if (section == u"webPush"_s)
            allowed << u"revision"_s << u"altchaToken"_s;
        const QJsonObject body = sent.last().jsonBody();
        for (const QString &key : body.keys())
            QVERIFY2(allowed.contains(key), qPrintable(key));
        QVERIFY(!body.isEmpty());
        QCOMPARE(page->notice().value_or(QString()), u"تنظیمات ذخیره شد."_s);
        QVERIFY(!page->error());
        // The section is read again and shown in a new form.
        QCOMPARE(m_settings->count(read), 2);
        QVERIFY(page->values());
        QVERIFY(page->form()->isFormEnabled());
    }

    void webPushBody_data()
    {
        QTest::addColumn<bool>("revision");
        QTest::newRow("with a revision") << true;
        QTest::newRow("without one") << false;
    }

    void webPushBody()
    {
        QFETCH(bool, revision);
        if (!revision)
            m_fixture->server.replyOnce("GET", sectionsApi(u"Setting/GetWebPush"_s),
                                        DevReply::json(QJsonObject{{u"enabled"_s, true},
                                                                   {u"siteOrigin"_s, u"https://taravan.test"_s},
                                                                   {u"subject"_s, u"mailto:push@taravan.test"_s},
                                                                   {u"batchSize"_s, 10},
                                                                   {u"maximumSubscriptions"_s, 20},
                                                                   {u"id"_s, 3}}));
        AdminSettingsPage *page = open(u"webPush"_s);
        save(page);
        QCOMPARE(m_settings->count(u"Setting/CreateWebPushSaveToken"_s), 1);
        QCOMPARE(m_settings->sent(u"Setting/CreateWebPushSaveToken"_s).last().jsonBody(), QJsonObject());
        const QJsonObject body = lastBody(u"Setting/UpdateWebPush"_s);
        QVERIFY(body.contains(u"revision"_s));
        QCOMPARE(body.value(u"revision"_s), revision ? QJsonValue(4) : QJsonValue(QJsonValue::Null));
        QVERIFY(!body.value(u"altchaToken"_s).toString().isEmpty());
        QVERIFY(!body.contains(u"id"_s));
        // The stand-in takes a save only over the revision it was read at.
        QCOMPARE(page->error().has_value(), !revision);
        QVERIFY(!page->isUncertain());
    }

    // What goes on the wire, byte for byte: every section's body in its fields' order, nested
    // members too, whatever the method; the web-push save adds its revision, then its token.
    void orderedBodies_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("smtp")
            << u"smtp"_s
            << uR"({"host":"mail.taravan.test","port":587,"userName":"noreply","password":"","from":"noreply@taravan.test","useSsl":true,"isBodyHtml":true})"_s.toUtf8();
        QTest::newRow("sms")
            << u"sms"_s
            << uR"({"enabled":true,"apiKey":"","sender":"10004346","otpTemplate":"taravan-otp","otpLength":6,"otpLifetimeMinutes":2,"resendDelaySeconds":60})"_s.toUtf8();
        QTest::newRow("authentication")
            << u"authentication"_s
            << uR"({"loginMethod":3,"requireVerifiedContact":true})"_s.toUtf8();
        QTest::newRow("participation")
            << u"participation"_s
            << uR"({"requirePlayerVoteLogin":true,"requireCommentLogin":false})"_s.toUtf8();
        QTest::newRow("socialAuthentication")
            << u"socialAuthentication"_s
            << uR"({"yahoo":{"enabled":true,"clientId":"taravan-yahoo-client","clientSecret":""},"google":{"enabled":true,"clientId":"taravan-google-client.apps.test","clientSecret":""},"facebook":{"enabled":false,"clientId":"","clientSecret":""},"apple":{"enabled":false,"clientId":"","teamId":"","keyId":"","privateKey":""}})"_s.toUtf8();
        QTest::newRow("system")
            << u"system"_s
            << uR"({"displayPaging":{"mobileHomeLatest":10,"mobileHomeFeatured":6,"mobileHomeVisited":6,"mobileHomePopular":6,"admin":20,"latest":20,"category":12,"hashtag":12,"homeLatest":8,"homeFeatured":5,"homeVisited":5,"homePopular":5,"latestVisited":6,"postRelated":4,"matchPreviewNews":4},"paging":{"pageIndex":0,"pageCount":20},"hmacSecret":""})"_s.toUtf8();
        QTest::newRow("sportsProvider")
            << u"sportsProvider"_s
            << uR"({"websiteOrigin":"https://sports.taravan.test","apiOrigin":"https://api.sports.taravan.test","mediaOrigin":"https://media.sports.taravan.test"})"_s.toUtf8();
        QTest::newRow("passwordPolicy")
            << u"passwordPolicy"_s
            << uR"({"enabled":true,"interval":90,"unit":1})"_s.toUtf8();
        QTest::newRow("webPush")
            << u"webPush"_s
            << uR"({"enabled":true,"siteOrigin":"https://taravan.test","subject":"mailto:push@taravan.test","batchSize":500,"maximumSubscriptions":200000,"revision":4,"altchaToken":"%TOKEN%"})"_s.toUtf8();
        QTest::newRow("site")
            << u"site"_s
            << uR"({"logoUrl":"/files/cms/site/logo.png","aboutUs":"<p>پایگاه هواداری باشگاه تاروان؛ خبر، ورزش و گفت‌وگوی هواداران در یک جا.</p>","address":"تهران، خیابان ورزش، ساختمان تاروان","phone":"021-88001234","mobile":"09120001234","email":"info@taravan.test","fax":"021-88001235","location":"https://maps.taravan.test/club","copyrightText":"همهٔ حقوق برای تاروان محفوظ است.","socialNetworks":[{"id":1,"name":"تلگرام","url":"https://t.me/taravan_test","iconType":2,"iconUrl":"","iconClass":"fa-telegram","displayMode":3,"order":0},{"id":2,"name":"اینستاگرام","url":"https://instagram.test/taravan","iconType":2,"iconUrl":"","iconClass":"fa-instagram","displayMode":1,"order":1}]})"_s.toUtf8();
        QTest::newRow("bots")
            << u"bots"_s
            << uR"({"config":{"webAppUrl":"https://taravan.test/app","uploadPath":"/files/bots"},"channelSync":{"enabled":true,"bridgeKey":"telegram-to-bale","sourceBotKey":"telegram-main","pollUpdates":false,"maximumMinutes":10,"cooldownSeconds":3600,"maximumConnections":2},"bots":[{"key":"telegram-main","implementKey":1,"platform":"telegram","baseUrl":"https://api.telegram.org","token":"","webhookSecret":"","channels":"@taravan_test","adminId":"100200300","tokenSignature":"bot{token}"},{"key":"bale-main","implementKey":2,"platform":"bale","baseUrl":"https://tapi.bale.ai","token":"","webhookSecret":"","channels":"taravan_bale","adminId":"400500600","tokenSignature":"bot{token}"}],"channelBridges":[{"key":"telegram-to-bale","title":"تلگرام به بله","isActive":true,"sourceBotKey":"telegram-main","sourceChannelId":"@taravan_test","targetBotKey":"bale-main","targetChannelId":"taravan_bale","isBidirectional":false,"mirrorEdits":true}]})"_s.toUtf8();
    }

    void orderedBodies()
    {
        QFETCH(QString, section);
        QFETCH(QByteArray, body);
        AdminSettingsPage *page = open(section);
        save(page);
        const AdminSetting &setting = page->setting();
        const QList<devserver::RecordedRequest> sent = m_settings->sent(setting.save.actionText());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.last().method, setting.save.verb());
        if (section == u"webPush"_s)
            body.replace("%TOKEN%", sent.last().jsonBody().value(u"altchaToken"_s).toString().toUtf8());
        QCOMPARE(sent.last().body, body);
        // The stand-in took it as the section it stores.
        QCOMPARE(page->notice().value_or(QString()), u"تنظیمات ذخیره شد."_s);
    }

    // A section saved at the end of its form, in the window the user has, is answered there:
    // the notice after the reload that follows stands above the button, on screen, and the
    // button did not move; a field that does not pass takes the keyboard and nothing is sent.
    void aSaveIsAnsweredAtItsFooter_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("link"); // of the sports provider; empty: the form as loaded
        QTest::addColumn<QByteArray>("body"); // empty: nothing sent
        QTest::newRow("site")
            << u"site"_s << QString()
            << uR"({"logoUrl":"/files/cms/site/logo.png","aboutUs":"<p>پایگاه هواداری باشگاه تاروان؛ خبر، ورزش و گفت‌وگوی هواداران در یک جا.</p>","address":"تهران، خیابان ورزش، ساختمان تاروان","phone":"021-88001234","mobile":"09120001234","email":"info@taravan.test","fax":"021-88001235","location":"https://maps.taravan.test/club","copyrightText":"همهٔ حقوق برای تاروان محفوظ است.","socialNetworks":[{"id":1,"name":"تلگرام","url":"https://t.me/taravan_test","iconType":2,"iconUrl":"","iconClass":"fa-telegram","displayMode":3,"order":0},{"id":2,"name":"اینستاگرام","url":"https://instagram.test/taravan","iconType":2,"iconUrl":"","iconClass":"fa-instagram","displayMode":1,"order":1}]})"_s.toUtf8();
        QTest::newRow("a plain http link") << u"sportsProvider"_s << u"http://sports.taravan.test"_s << QByteArray();
    }

    void aSaveIsAnsweredAtItsFooter()
    {
        QFETCH(QString, section);
        QFETCH(QString, link);
        QFETCH(QByteArray, body);
        m_settings.reset();
        m_settings = std::make_unique<test::SettingsFixture>(740);
        m_fixture = m_settings->portal.get();
        m_dialogs = m_settings->dialogs.get();
        m_fixture->signIn({1000});
        m_settings->navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_settings->navigator.get(), test::waitCapMs));
        AdminSettingsPage *page = open(section);
        if (!link.isEmpty())
            input(page, u"websiteOrigin"_s)->textField()->setText(link);
        QScrollArea *scroll = page->scrollArea();
        QScrollBar *bar = scroll->verticalScrollBar();
        QAbstractButton *main = page->footer()->mainButton();
        KORVATH_TRY_VERIFY(page->form() && page->form()->isVisible());
        test::settleLayouts();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(test::inView(scroll, main));
        const int pressedAt = test::viewTop(scroll, main);
        m_dialogs->answer(true);
        QTest::mouseClick(main, Qt::LeftButton);
        if (body.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(m_settings->count(page->setting().save.actionText()), 0);
            QVERIFY(test::holdsFocus(input(page, u"websiteOrigin"_s)));
            return;
        }
        KORVATH_TRY_COMPARE(page->notice().value_or(QString()), u"تنظیمات ذخیره شد."_s);
        KORVATH_TRY_VERIFY(!page->isLoading() && !page->isBusy());
        QCoreApplication::processEvents();
        QCOMPARE(m_settings->sent(page->setting().save.actionText()).last().body, body);
        StatusFeedback *notice = page->footer()->answer()->noticeFeedback();
        QVERIFY(notice);
        QCOMPARE(page->noticeFeedback(), notice);
        KORVATH_TRY_VERIFY(test::inView(scroll, notice));
        KORVATH_TRY_COMPARE(test::viewTop(scroll, main), pressedAt);
    }

    void webPushTokenFailure()
    {
        AdminSettingsPage *page = open(u"webPush"_s);
        m_fixture->server.replyOnce("POST", sectionsApi(u"Setting/CreateWebPushSaveToken"_s), DevReply::failure(u"نه"_s));
        save(page);
        QCOMPARE(m_settings->count(u"Setting/UpdateWebPush"_s), 0);
        QCOMPARE(page->error().value_or(QString()), AdminSettingsPage::saveFailedText());
    }

    void permissionFallback_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<qint64>("permission");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("command");
        QTest::newRow("1081 alone opens the policy") << u"passwordPolicy"_s << QSet<qint64>{1078, 1081} << qint64(1081) << false << true;
        QTest::newRow("1080 edits the policy") << u"passwordPolicy"_s << QSet<qint64>{1078, 1080} << qint64(1080) << true << false;
        QTest::newRow("1086 without 1097 saves participation")
            << u"participation"_s << QSet<qint64>{1078, 1086} << qint64(1086) << true << false;
        QTest::newRow("view only") << u"smtp"_s << QSet<qint64>{1078, 1087} << qint64(1087) << false << false;
        QTest::newRow("save only") << u"sportsProvider"_s << QSet<qint64>{1078, 1096} << qint64(1096) << true << false;
    }

    void permissionFallback()
    {
        QFETCH(QString, section);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(qint64, permission);
        QFETCH(bool, writable);
        QFETCH(bool, command);
        m_fixture->signIn(permissions);
        AdminSettingsPage *page = open(section);
        QCOMPARE(page->permission(), permission);
        QVERIFY(!page->showsDenied());
        QVERIFY(page->values());
        QCOMPARE(page->accessText()->text(),
                 writable ? u"تغییرات پس از ذخیره برای سامانه اعمال می‌شوند."_s : AdminSettingsPage::readOnlyText());
        QCOMPARE(page->saveButton()->isVisible(), writable);
        QCOMPARE(page->form()->isFormEnabled(), writable);
        QCOMPARE(page->commandCard() && page->commandCard()->isVisible(), command);
        if (writable) {
            save(page);
            QCOMPARE(m_settings->count(page->setting().save.actionText()), 1);
            QVERIFY(!page->error());
        } else {
            test::await(page->save());
            QCOMPARE(m_settings->count(page->setting().save.actionText()), 0);
        }
        if (command) {
            m_dialogs->answer(true);
            test::await(page->requirePasswordChanges());
            QCOMPARE(m_dialogs->requests.last().title, u"الزام تغییر رمز"_s);
            QCOMPARE(m_dialogs->requests.last().message, u"تغییر رمز برای همهٔ حساب‌ها الزامی شود؟"_s);
            QCOMPARE(m_settings->count(u"PasswordSecurity/RequireAllChanges"_s), 1);
            QCOMPARE(m_settings->sent(u"PasswordSecurity/RequireAllChanges"_s).last().jsonBody(), QJsonObject());
            QCOMPARE(page->notice().value_or(QString()), u"الزام تغییر رمز ثبت شد."_s);
        }
    }

    void noPermission()
    {
        m_fixture->signIn({1078, 1087});
        AdminSettingsPage *page = open(u"sms"_s);
        QVERIFY(page->showsDenied());
        QCOMPARE(m_settings->count(u"Setting/GetSection"_s), 0);
    }

    void secretsWriteOnly_data()
    {
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::newRow("editor") << QSet<qint64>{1000};
        QTest::newRow("view only") << QSet<qint64>{1078, 1087};
    }

    void secretsWriteOnly()
    {
        QFETCH(QSet<qint64>, permissions);
        m_fixture->signIn(permissions);
        const QJsonObject smtp{{u"host"_s, u"mail.taravan.test"_s}, {u"port"_s, 587}, {u"password"_s, u"s3cret"_s},
                               {u"useSsl"_s, true}};
        m_fixture->server.replyOnce("GET", sectionsApi(u"Setting/GetSection"_s), DevReply::json(QJsonObject{{u"smtp"_s, smtp}}));
        AdminSettingsPage *page = open(u"smtp"_s);
        // A secret the server returns is neither shown nor held.
        QCOMPARE(page->values()->value(u"password"_s).scalar(), QJsonValue(u""_s));
        QCOMPARE(input(page, u"password"_s)->textField()->text(), QString());
        QCOMPARE(input(page, u"password"_s)->textField()->lineEdit()->echoMode(), QLineEdit::Password);
        if (!permissions.contains(1000))
            return;
        save(page);
        QCOMPARE(lastBody(u"Setting/UpdateSmtp"_s).value(u"password"_s), QJsonValue(u""_s));
        // A typed secret is sent once, then not kept.
        input(page, u"password"_s)->textField()->setText(u"typed-once"_s);
        save(page);
        QCOMPARE(lastBody(u"Setting/UpdateSmtp"_s).value(u"password"_s), QJsonValue(u"typed-once"_s));
        QCOMPARE(page->values()->value(u"password"_s).scalar(), QJsonValue(u""_s));
        save(page);
        QCOMPARE(lastBody(u"Setting/UpdateSmtp"_s).value(u"password"_s), QJsonValue(u""_s));
        // A refused save does not keep it either, while the other edits stay.
        input(page, u"password"_s)->textField()->setText(u"typed-twice"_s);
        input(page, u"host"_s)->textField()->setText(u"other.taravan.test"_s);
        m_fixture->server.replyOnce("PUT", sectionsApi(u"Setting/UpdateSmtp"_s), DevReply::json(false));
        save(page);
        QCOMPARE(lastBody(u"Setting/UpdateSmtp"_s).value(u"password"_s), QJsonValue(u"typed-twice"_s));
        QCOMPARE(page->error().value_or(QString()), AdminSettingsPage::saveFailedText());
        QCOMPARE(page->values()->value(u"password"_s).scalar(), QJsonValue(u""_s));
        QCOMPARE(input(page, u"password"_s)->textField()->text(), QString());
        QCOMPARE(input(page, u"host"_s)->textField()->text(), u"other.taravan.test"_s);
        QVERIFY(page->hasUnsavedEdits());
    }

    void privateKeyRoundTrip_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("paste");
        QTest::newRow("typed, LF") << u"\n"_s << false;
        QTest::newRow("typed, CR LF") << u"\r\n"_s << false;
        QTest::newRow("pasted, LF") << u"\n"_s << true;
        QTest::newRow("pasted, CR LF") << u"\r\n"_s << true;
    }

    void privateKeyRoundTrip()
    {
        QFETCH(QString, ending);
        QFETCH(bool, paste);
        QStringList lines{u"-----BEGIN PRIVATE KEY-----"_s};
        for (int i = 0; i < 40; ++i)
            lines.append(QString(64, QChar(u'A' + i % 26)));
        lines.append(u"-----END PRIVATE KEY-----"_s);
        const QString pem = lines.join(ending) + ending;
        AdminSettingsPage *page = open(u"socialAuthentication"_s);
        ContentInput *key = input(page, u"apple"_s)->nestedFields()->input(u"privateKey"_s);
        QCOMPARE(key->field().maxLength, 16000);
        if (paste) {
            QGuiApplication::clipboard()->setText(pem);
            key->textField()->lineEdit()->setFocus();
            key->textField()->lineEdit()->paste();
        } else {
            key->textField()->setText(pem);
        }
        QCOMPARE(key->textField()->text(), pem);
        save(page);
        QCOMPARE(lastBody(u"Setting/UpdateSocialAuthentication"_s).value(u"apple"_s).toObject().value(u"privateKey"_s),
                 QJsonValue(pem));
    }

    void unknownOutcomeHoldsForm()
    {
        AdminSettingsPage *page = open(u"smtp"_s);
        m_fixture->server.replyOnce("PUT", sectionsApi(u"Setting/UpdateSmtp"_s), DevReply::json(true).withGate(u"never"_s));
        m_dialogs->answer(true);
        page->save();
        KORVATH_TRY_COMPARE(m_settings->count(u"Setting/UpdateSmtp"_s), 1);
        QVERIFY(page->isBusy());
        QVERIFY(!page->saveButton()->isEnabled());
        m_fixture->clock.advance(std::chrono::seconds(40));
        KORVATH_TRY_VERIFY(!page->isBusy());
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error().value_or(QString()), AdminSettingsPage::saveUnknownText());
        QVERIFY(!page->form()->isFormEnabled());
        QVERIFY(!page->saveButton()->isEnabled());
        QVERIFY(page->reloadButton()->isEnabled());
        // Nothing is sent while the outcome is open.
        test::await(page->save());
        QCOMPARE(m_settings->count(u"Setting/UpdateSmtp"_s), 1);
        page->reloadButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->isUncertain());
        QVERIFY(page->form()->isFormEnabled());
        QVERIFY(page->saveButton()->isEnabled());
    }

    void safeLinksOnly_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("sent");
        QTest::newRow("protocol-relative") << u"//evil.test/x"_s << false;
        QTest::newRow("backslash") << u"/\\evil.test"_s << false;
        QTest::newRow("plain http") << u"http://sports.taravan.test"_s << false;
        QTest::newRow("user information") << u"https://user@sports.taravan.test"_s << false;
        QTest::newRow("https") << u"https://sports2.taravan.test"_s << true;
        QTest::newRow("own path") << u"/sports"_s << true;
    }

    void safeLinksOnly()
    {
        QFETCH(QString, link);
        QFETCH(bool, sent);
        AdminSettingsPage *page = open(u"sportsProvider"_s);
        input(page, u"websiteOrigin"_s)->textField()->setText(link);
        m_dialogs->answer(true);
        test::await(page->save());
        KORVATH_TRY_VERIFY(!page->isLoading() && !page->isBusy());
        QCOMPARE(m_settings->count(u"Setting/UpdateSportsProvider"_s), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(input(page, u"websiteOrigin"_s)->errorText(), u"پیوند امن وارد کنید."_s);
            // Stopped before the question.
            QCOMPARE(m_dialogs->pendingAnswers(), 1);
        }
    }

    void choiceBlocksSave()
    {
        m_fixture->server.replyOnce("GET", sectionsApi(u"PasswordSecurity/GetPolicy"_s),
                                    DevReply::json(QJsonObject{{u"enabled"_s, true}, {u"interval"_s, 30}}));
        AdminSettingsPage *page = open(u"passwordPolicy"_s);
        test::await(page->save());
        QCOMPARE(m_settings->count(u"PasswordSecurity/UpdatePolicy"_s), 0);
        QCOMPARE(input(page, u"unit"_s)->errorText(), u"انتخاب کنید"_s);
        input(page, u"unit"_s)->chips().at(1)->click();
        save(page);
        QCOMPARE(lastBody(u"PasswordSecurity/UpdatePolicy"_s),
                 QJsonObject({{u"enabled"_s, true}, {u"interval"_s, 30}, {u"unit"_s, 2}}));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("action");
        QTest::addColumn<DevReply>("reply");
        QTest::newRow("section key missing") << u"smtp"_s << u"Setting/GetSection"_s << DevReply::json(QJsonObject{{u"sms"_s, QJsonObject()}});
        QTest::newRow("section not an object") << u"smtp"_s << u"Setting/GetSection"_s << DevReply::json(QJsonObject{{u"smtp"_s, 3}});
        QTest::newRow("section null") << u"smtp"_s << u"Setting/GetSection"_s << DevReply::json(QJsonObject{{u"smtp"_s, QJsonValue()}});
        QTest::newRow("reply a list") << u"smtp"_s << u"Setting/GetSection"_s << DevReply::json(QJsonArray{1});
        QTest::newRow("own path, a text") << u"bots"_s << u"Setting/GetBots"_s << DevReply::json(u"x"_s);
        QTest::newRow("server failure") << u"site"_s << u"SiteInformation/Get"_s << DevReply::failure(u"خطای داخلی سرور"_s);
        QTest::newRow("status 500") << u"webPush"_s << u"Setting/GetWebPush"_s << DevReply::empty(500);
    }

    void loadFailures()
    {
        QFETCH(QString, section);
        QFETCH(QString, action);
        QFETCH(DevReply, reply);
        m_fixture->server.replyOnce("GET", sectionsApi(action), reply);
        AdminSettingsPage *page = open(section);
        QCOMPARE(page->error().value_or(QString()), AdminSettingsPage::loadFailedText());
        QVERIFY(!page->values());
        QVERIFY(!page->form());
        QVERIFY(page->webhookButtons().isEmpty());
        QVERIFY(page->retryButton()->isVisible());
        QVERIFY(page->reloadButton()->isVisible());
        page->reloadButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
        QVERIFY(page->form());
    }

    void malformedNestedValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("object a text")
            << u"system"_s << u"Setting/GetSection"_s
            << QJsonObject{{u"system"_s, QJsonObject{{u"displayPaging"_s, u"x"_s}, {u"paging"_s, QJsonObject{{u"pageIndex"_s, 0}, {u"pageCount"_s, 20}}}}}};
        QTest::newRow("collection item a number")
            << u"site"_s << u"SiteInformation/Get"_s << QJsonObject{{u"socialNetworks"_s, QJsonArray{1}}};
        QTest::newRow("collection an object")
            << u"bots"_s << u"Setting/GetBots"_s << QJsonObject{{u"bots"_s, QJsonObject{{u"key"_s, u"a"_s}}}};
    }

    void malformedNestedValues()
    {
        QFETCH(QString, section);
        QFETCH(QString, action);
        QFETCH(QJsonObject, reply);
        m_fixture->server.replyOnce("GET", sectionsApi(action), DevReply::json(reply));
        AdminSettingsPage *page = open(section);
        QVERIFY(page->values());
        test::await(page->save());
        // Nothing can be sent: a definite failure, never an open outcome.
        QCOMPARE(m_settings->count(page->setting().save.actionText()), 0);
        QCOMPARE(page->error().value_or(QString()), AdminSettingsPage::saveFailedText());
        QVERIFY(!page->isUncertain());
        QVERIFY(page->saveButton()->isEnabled());
    }

    // The site's "about us" editor is headed by its own label, as every rich field of a form is,
    // not by the post editor's heading.
    void richFieldHeading()
    {
        const ContentFormPlugs before = contentFormPlugs();
        const auto restore = qScopeGuard([before] { setContentFormPlugs(before); });
        installAreaHooks();
        AdminSettingsPage *page = open(u"site"_s);
        auto *rich = qobject_cast<FormRichEditor *>(input(page, u"aboutUs"_s)->richEditor());
        QVERIFY(rich);
        QCOMPARE(rich->editor()->heading()->text(), u"دربارهٔ ما"_s);
        QVERIFY(rich->editor()->heading()->isVisible());
        for (const TextBlock *text : page->findChildren<TextBlock *>())
            QVERIFY2(text->text() != u"متن مطلب"_s, "the post editor's heading");
    }

    void webhookButtons()
    {
        m_fixture->server.replyOnce(
            "GET", sectionsApi(u"Setting/GetBots"_s),
            DevReply::json(QJsonObject{{u"bots"_s, QJsonArray{QJsonObject{{u"key"_s, u"telegram-main"_s}}, QJsonObject{{u"key"_s, 5}},
                                                              QJsonObject(), QJsonObject{{u"key"_s, u"bale-main"_s}}}}}));
        AdminSettingsPage *page = open(u"bots"_s);
        QCOMPARE(page->botKeys(), QStringList({u"telegram-main"_s, u"bale-main"_s}));
        QStringList texts;
        for (QAbstractButton *button : page->webhookButtons())
            texts.append(button->text());
        QCOMPARE(texts, QStringList({u"وضعیت وب‌هوک • telegram-main"_s, u"وضعیت وب‌هوک • bale-main"_s}));
        page->webhookButtons().at(1)->click();
        auto *webhook = qobject_cast<AdminBotWebhookPage *>(m_settings->navigator->top());
        QVERIFY(webhook);
        QCOMPARE(webhook->botKey(), u"bale-main"_s);
        KORVATH_TRY_VERIFY(!webhook->isLoading());
        QCOMPARE(m_settings->sent(u"Bot/GetWebhookInfo"_s).last().query.queryItemValue(u"key"_s), u"bale-main"_s);
        // Escape goes back to the section.
        QTest::keyClick(m_settings->navigator.get(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_settings->navigator->top(), static_cast<QWidget *>(page));
        // The buttons follow the loaded list, not edits of it.
        page->values()->value(u"bots"_s).list()->removeAt(0);
        page->form()->rebuild();
        QCOMPARE(page->webhookButtons().size(), 2);
    }

    void sectionsOfTheMenu()
    {
        registerSystemAdminPages();
        const QList<AdminDestination> menu = AdminDestination::listFromJson(AdminNavigationPage::menuDocument());
        QStringList routes;
        for (const AdminDestination &group : menu) {
            for (const AdminDestination &child : group.children) {
                if (child.route)
                    routes.append(*child.route);
            }
        }
        for (const AdminSetting &setting : adminSettings()) {
            QVERIFY2(routes.contains(setting.route()), qPrintable(setting.route()));
            QCOMPARE(matchAdminRoute(setting.route(), std::nullopt).row, AdminRouteRow::Settings);
            const AdminPageMaker maker = adminPageMaker(setting.route());
            QVERIFY(maker);
            std::unique_ptr<QWidget> page(maker(m_fixture->client.get(), setting.route()));
            auto *settings = qobject_cast<AdminSettingsPage *>(page.get());
            QVERIFY(settings);
            QCOMPARE(settings->setting().section, setting.section);
            QCOMPARE(settings->title(), setting.title);
        }
        const QString releases = u"/panel/settings/application-settings/releases"_s;
        const QString installations = u"/panel/settings/application-settings/installations"_s;
        QVERIFY(routes.contains(releases) && routes.contains(installations));
        std::unique_ptr<QWidget> releasesPage(adminPageMaker(releases)(m_fixture->client.get(), releases));
        QVERIFY(qobject_cast<AdminAppReleasesPage *>(releasesPage.get()));
        std::unique_ptr<QWidget> installationsPage(adminPageMaker(installations)(m_fixture->client.get(), installations));
        QVERIFY(qobject_cast<AdminInstallationsPage *>(installationsPage.get()));
    }

    void unsavedEditsAsk()
    {
        AdminSettingsPage *page = open(u"smtp"_s);
        PageNavigator *navigator = m_settings->navigator.get();
        QLineEdit *host = input(page, u"host"_s)->textField()->lineEdit();
        host->setFocus();
        QTest::keyClicks(host, u"x"_s);
        KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
        QVERIFY(page->hasUnsavedEdits());
        m_dialogs->answer(false);
        QTest::keyClick(navigator, Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_dialogs->requests.last().message, PageNavigator::unsavedChangesQuestion());
        QCOMPARE(navigator->top(), static_cast<QWidget *>(page));
        // Undoing the edit clears the mark; a flag clicked inside the form sets it again.
        host->selectAll();
        QTest::keyClicks(host, u"mail.taravan.test"_s);
        KORVATH_TRY_VERIFY(!PageNavigator::hasUnsavedChanges(page));
        QTest::mouseClick(input(page, u"useSsl"_s)->option(), Qt::LeftButton);
        KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
        // Saved: the page leaves without asking.
        save(page);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        const int asked = int(m_dialogs->requests.size());
        QTest::keyClick(navigator, Qt::Key_Escape);
        KORVATH_TRY_COMPARE(navigator->depth(), 1);
        QCOMPARE(int(m_dialogs->requests.size()), asked);
    }

    void reloadAsksOverUnsavedEdits_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QVariant>("answer"); // invalid: the question dismissed
        QTest::addColumn<bool>("reloads");
        QTest::newRow("no edits") << false << QVariant() << true;
        QTest::newRow("edits, reload") << true << QVariant(true) << true;
        QTest::newRow("edits, cancel") << true << QVariant(false) << false;
        QTest::newRow("edits, dismissed") << true << QVariant() << false;
    }

    void reloadAsksOverUnsavedEdits()
    {
        QFETCH(bool, edited);
        QFETCH(QVariant, answer);
        QFETCH(bool, reloads);
        AdminSettingsPage *page = open(u"smtp"_s);
        const QString loaded = input(page, u"host"_s)->textField()->text();
        if (edited) {
            QLineEdit *host = input(page, u"host"_s)->textField()->lineEdit();
            host->setFocus();
            QTest::keyClicks(host, u"x"_s);
            KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
        }
        if (answer.isValid())
            m_dialogs->answer(answer);
        const int reads = m_settings->count(u"Setting/GetSection"_s);
        page->reloadButton()->click();
        if (edited) {
            KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
            QCOMPARE(m_dialogs->requests.first().message, UserReload::question());
            QCOMPARE(m_dialogs->requests.first().title, UserReload::title());
            QCOMPARE(m_dialogs->requests.first().options, QStringList{UserReload::title()});
            KORVATH_TRY_COMPARE(m_dialogs->pendingAnswers(), 0);
            QCoreApplication::processEvents();
        } else {
            QVERIFY(m_dialogs->requests.isEmpty());
        }
        if (reloads) {
            KORVATH_TRY_COMPARE(m_settings->count(u"Setting/GetSection"_s), reads + 1);
            KORVATH_TRY_VERIFY(!page->isLoading());
            QCOMPARE(input(page, u"host"_s)->textField()->text(), loaded);
            KORVATH_TRY_VERIFY(!PageNavigator::hasUnsavedChanges(page));
            return;
        }
        // Nothing read: what was typed is still there, and still counts.
        QCOMPARE(m_settings->count(u"Setting/GetSection"_s), reads);
        QCOMPARE(input(page, u"host"_s)->textField()->text(), loaded + u"x"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
    }

    void collectionEditsAsk()
    {
        // An item changed on its own page marks the section once the page is back on top.
        AdminSettingsPage *page = open(u"site"_s);
        PageNavigator *navigator = m_settings->navigator.get();
        ContentCollection *networks = input(page, u"socialNetworks"_s)->collection();
        QVERIFY(networks);
        networks->edit(0);
        auto *item = qobject_cast<CollectionForm *>(navigator->top());
        QVERIFY(item);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        item->form()->input(u"name"_s)->textField()->setText(u"تلگرام تازه"_s);
        item->submitButton()->click();
        KORVATH_TRY_COMPARE(navigator->top(), static_cast<QWidget *>(page));
        KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
        QVERIFY(page->hasUnsavedEdits());
        m_dialogs->answer(false);
        QTest::keyClick(navigator, Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(navigator->top(), static_cast<QWidget *>(page));
        // Removing the item is an edit too; saving clears the mark.
        networks = input(page, u"socialNetworks"_s)->collection();
        networks->remove(1);
        KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(page));
        save(page);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        const QJsonArray sent = lastBody(u"SiteInformation/Update"_s).value(u"socialNetworks"_s).toArray();
        QCOMPARE(sent.first().toObject().value(u"name"_s).toString(), u"تلگرام تازه"_s);
    }

    void escapeLeaves()
    {
        AdminSettingsPage *page = open(u"participation"_s);
        QCOMPARE(m_settings->navigator->depth(), 2);
        QTest::keyClick(m_settings->navigator.get(), Qt::Key_Escape);
        KORVATH_TRY_COMPARE(m_settings->navigator->depth(), 1);
        Q_UNUSED(page);
    }
};

QObject *korvath::test::makeSectionsTest()
{
    return new GuardedTest<SectionsTest>;
}

#include "settings_sections_test.moc"

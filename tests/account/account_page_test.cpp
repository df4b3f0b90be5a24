// The account tab's sign-in (proof of work, captcha, providers), sign-out, the password page it
// opens after a provider sign-up, and the private avatar, against the stand-in server.
#include "account/account_page.h"
#include "account/account_text_field.h"
#include "account/choose_password_offer.h"
#include "account/native_social_login.h"
#include "account/password_page.h"
#include "account/private_profile_avatar.h"
#include "account/registration_page.h"
#include "account/app_settings_page.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/snack_bar_host.h"
#include "core/net/portal_failure.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "dev_altcha.h"
#include "portal_fixture.h"
#include "test_support.h"
#include "sample_api.h"
#include "shown_widgets.h"
#include "scripted_dialogs.h"

#include <QBuffer>
#include <QLineEdit>
#include <QTcpSocket>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevAltcha;
using devserver::DevReply;
using devserver::RecordedRequest;

// Each test gets a new server, client and dialog script from init(). It sets the server's replies,
// builds a page over the fixture's client, works the page through its accessors and then reads
// both the page and the requests the server recorded. A reply given for a path that already has
// one takes its place, which is how tests change the server's mind halfway.
class AccountPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void signsInWithTheInvisibleProof();
    void oldServerSwitchesToTheCaptchaForGood();
    void captchaAgeRule_data();
    void captchaAgeRule();
    void wrongCaptchaGetsAFreshOne();
    void fieldChecks_data();
    void fieldChecks();
    void providerButtons_data();
    void providerButtons();
    void providerSignUpOffersAPassword_data();
    void providerSignUpOffersAPassword();
    void leavingThePageEndsTheProviderFlow();
    void registrationAndSettingsAreReachable();
    void signedInPageSignsOut();
    void saysOnceThatTheSessionIsNotRemembered();
    void passwordPageBodies_data();
    void passwordPageBodies();
    void passwordPageChecksAndRefusals();
    void passwordChangeEndsTheSessionOnTheServerToo();
    void passwordPageForAnotherAccountDoesNothing();
    void passwordRefusalIsSaidBelowItsButton();
    void avatarLoadsOnlyWhileSignedInAndAfterChanges();

private:
    // Reaches through m_fixture, so it may be used only between init() and cleanup().
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    void serveSignIn();
    void serveCaptcha(const QString &key);
    void fill(AccountPage &page, const QString &user, const QString &password);

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// Sets the replies that tests share. Sign-in and captcha are left out, so a test that signs in
// through the form adds them with serveSignIn() and serveCaptcha().
void AccountPageTest::init()
{
    // The fixture comes first: the replies below are registered through it.
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                   DevReply::json(QJsonObject{{QStringLiteral("displayName"), QStringLiteral("سارا")}}));
    server().reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                   DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("light")}, {QStringLiteral("revision"), 1}}));
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
    // Provider sign-in is off unless a test replaces this reply before it builds its page.
    server().reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(QJsonObject{{u"supportsNativeSocialLogin"_s, false}}));
}

void AccountPageTest::cleanup()
{
    // Taken down in the reverse order of init(), so the dialog script goes while the fixture still
    // stands.
    m_dialogs.reset();
    m_fixture.reset();
}

// The stand-in accepts "sara"/"secret" with a proof of work it checks, or with the captcha "4821".
void AccountPageTest::serveSignIn()
{
    // The purpose given here is the one verify() is called with below; the two must stay equal for
    // a proof to be accepted.
    server().route("POST", api(QStringLiteral("Altcha/Create")), [](const RecordedRequest &) {
        return DevReply::json(DevAltcha::challengeText(QStringLiteral("password-login")));
    });
    // Points into the fixture, which also holds the server that keeps this route.
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("POST", api(QStringLiteral("Authentication/GenerateToken")), [tokens](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        // A body with an "altchaToken" is judged by that alone, even if it carries a captcha too.
        // With neither, the captcha reads as an empty string, which is not "4821", and the request
        // is refused.
        const bool proven = body.contains(QStringLiteral("altchaToken"))
            ? DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(), QStringLiteral("password-login"))
            : body.value(QStringLiteral("captcha")).toString() == QStringLiteral("4821");
        // The proof is judged before the credentials, so a wrong captcha gets this text whatever
        // the password was.
        if (!proven)
            return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود."));
        // Compared exactly: a name that arrived as " sara " would be refused, so a successful
        // sign-in also shows that the page trimmed it.
        if (body.value(QStringLiteral("userName")).toString() != QStringLiteral("sara")
            || body.value(QStringLiteral("password")).toString() != QStringLiteral("secret"))
            return DevReply::failure(QStringLiteral("نام کاربری یا رمز عبور درست نیست."));
        // One moment serves both the token and "expiresAt", which is sent in whole seconds since
        // the epoch.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        return DevReply::json(QJsonObject{
            {QStringLiteral("accessToken"), tokens->issue({QStringLiteral("sara"), devserver::DevTokens::newSid(), {}, expires})},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-sara")},
            {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
}

// Serves a blank 90 by 28 PNG as base64 text. Repeated requests get the same key, so tests tell a
// fresh captcha by the number of requests and not by its key. The picture does not show the
// answer; serveSignIn() fixes that.
void AccountPageTest::serveCaptcha(const QString &key)
{
    QImage picture(90, 28, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server().reply("POST", api(u"Captcha/Create"_s),
                   DevReply::json(QJsonObject{{u"key"_s, key}, {u"value"_s, QString::fromLatin1(png.toBase64())}}));
}

// Needs a page built while signed out: on a signed-in page userNameField() is null.
void AccountPageTest::fill(AccountPage &page, const QString &user, const QString &password)
{
    page.userNameField()->setText(user);
    page.passwordField()->setText(password);
}

// Follows the usual path: the click fetches a challenge, the page solves it unseen, and the proof
// goes out with the credentials in one token request.
void AccountPageTest::signsInWithTheInvisibleProof()
{
    serveSignIn();
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    QCOMPARE(page.userNameField()->label(), u"نام کاربری یا ایمیل"_s);
    QCOMPARE(page.submitButton()->text(), u"ورود به حساب"_s);
    // The page is never shown, so isVisible() would be false for every row. isVisibleTo() asks
    // whether the row would appear if the page did.
    QVERIFY(!page.captchaRow()->isVisibleTo(&page));
    fill(page, u" sara "_s, u"secret"_s);
    page.submitButton()->click();
    // Checked before any event is processed: the page has to be busy from the click itself, with
    // the button disabled so that a second click cannot start another sign-in.
    QVERIFY(page.isBusy());
    QVERIFY(!page.submitButton()->isEnabled());
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    // No picture was fetched at all, so the proof alone carried the sign-in.
    QCOMPARE(server().requestCount(api(u"Captcha/Create"_s)), 0);
    // The session is stored once the client is signed in, a few events later.
    KORVATH_TRY_VERIFY(m_fixture->storedSession.has_value());
    const QJsonObject body = server().requestsTo(api(u"Authentication/GenerateToken"_s)).last().jsonBody();
    QCOMPARE(body.value(u"userName"_s).toString(), u"sara"_s);
    // The client counts as signed in before the page has finished its own work; the password field
    // is looked at only after that.
    KORVATH_TRY_VERIFY(!page.isBusy());
    QVERIFY(page.passwordField()->text().isEmpty());
}

// The first try finds out that the server has no proof of work and turns the page to the captcha.
// The second try has to go through with the captcha alone, without asking for a challenge again.
void AccountPageTest::oldServerSwitchesToTheCaptchaForGood()
{
    serveSignIn();
    serveCaptcha(u"k1"_s);
    // The server still wants the picture: a bare 44-character key instead of a challenge.
    server().reply("POST", api(u"Altcha/Create"_s), DevReply::json(QString(QString(43, QLatin1Char('A')) + QLatin1Char('='))));
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    fill(page, u"sara"_s, u"secret"_s);
    page.submitButton()->click();
    // Mode, picture and the end of the first try are awaited together, since the second try needs
    // all three.
    KORVATH_TRY_VERIFY(page.captchaMode() && page.captcha().has_value() && !page.isBusy());
    QCOMPARE(page.failureText(), u"نسخهٔ فعلی سرور به عبارت امنیتی نیاز دارد؛ پس از به‌روزرسانی، ورود بدون این مرحله انجام می‌شود."_s);
    QVERIFY(page.captchaRow()->isVisibleTo(&page));
    // The first try sent no credentials, yet the password is emptied; the user name stays, so only
    // the password is typed again below.
    QVERIFY(page.passwordField()->text().isEmpty());
    QVERIFY(!m_fixture->client->signedIn());
    QCOMPARE(server().requestCount(api(u"Captcha/Create"_s)), 1);

    page.passwordField()->setText(u"secret"_s);
    // The spaces test the trimming: the body checked below has to carry "4821" without them.
    page.captchaField()->setText(u" 4821 "_s);
    page.submitButton()->click();
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
    const QJsonObject body = server().requestsTo(api(u"Authentication/GenerateToken"_s)).last().jsonBody();
    // The key that came with the picture goes back with the answer, so the server can tell which
    // picture was answered.
    QCOMPARE(body.value(u"key"_s).toString(), u"k1"_s);
    QCOMPARE(body.value(u"captcha"_s).toString(), u"4821"_s);
    QVERIFY(!body.contains(u"altchaToken"_s));
    // No proof of work was asked for the second try.
    QCOMPARE(server().requestCount(api(u"Altcha/Create"_s)), 1);
}

// The two rows lie one millisecond apart around the limit: at 24000 ms the picture still counts,
// at 24001 ms it is too old.
void AccountPageTest::captchaAgeRule_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("used");
    QTest::newRow("exactly 24 s") << 24000 << true;
    QTest::newRow("24 s and a moment") << 24001 << false;
}

// An answer to a picture past its age is not sent. The page fetches a new picture and asks for its
// answer instead.
void AccountPageTest::captchaAgeRule()
{
    QFETCH(int, ageMs);
    QFETCH(bool, used);
    serveSignIn();
    serveCaptcha(u"k1"_s);
    server().reply("POST", api(u"Altcha/Create"_s), DevReply::json(QString(QString(43, QLatin1Char('A')) + QLatin1Char('='))));
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    fill(page, u"sara"_s, u"secret"_s);
    page.submitButton()->click();
    KORVATH_TRY_VERIFY(page.captcha().has_value() && !page.isBusy());
    // The fixture's clock is moved by hand once the picture is there, so the age is exact and the
    // test does not wait 24 seconds.
    m_fixture->clock.advance(std::chrono::milliseconds(ageMs));
    page.passwordField()->setText(u"secret"_s);
    page.captchaField()->setText(u"4821"_s);
    // Counted before the click, so the later comparison speaks of this submit alone.
    const int tries = server().requestCount(api(u"Authentication/GenerateToken"_s));
    page.submitButton()->click();
    // A picture still young enough is used as it is: the single fetch is the one from the switch
    // to the captcha.
    if (used) {
        KORVATH_TRY_VERIFY(m_fixture->client->signedIn());
        QCOMPARE(server().requestCount(api(u"Captcha/Create"_s)), 1);
        return;
    }
    KORVATH_TRY_COMPARE(page.failureText(), u"عبارت امنیتی تازه شد؛ پاسخ عبارت جدید را وارد کنید."_s);
    // Awaited apart from the message, as the new picture comes with a reply of its own.
    KORVATH_TRY_VERIFY(page.captcha().has_value());
    QCOMPARE(server().requestCount(api(u"Captcha/Create"_s)), 2);
    // The outdated answer cost no attempt: the token request was never made.
    QCOMPARE(server().requestCount(api(u"Authentication/GenerateToken"_s)), tries);
    // The password stays for the next try; the answer goes with the old picture.
    QCOMPARE(page.passwordField()->text(), u"secret"_s);
    QVERIFY(page.captchaField()->text().isEmpty());
}

// A captcha answer that the server refuses is spent: the page fetches another picture by itself
// and stays in captcha mode.
void AccountPageTest::wrongCaptchaGetsAFreshOne()
{
    serveSignIn();
    serveCaptcha(u"k1"_s);
    server().reply("POST", api(u"Altcha/Create"_s), DevReply::json(QString(QString(43, QLatin1Char('A')) + QLatin1Char('='))));
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    fill(page, u"sara"_s, u"secret"_s);
    page.submitButton()->click();
    KORVATH_TRY_VERIFY(page.captcha().has_value() && !page.isBusy());
    page.passwordField()->setText(u"secret"_s);
    // Name and password are right, so the refusal can come from the captcha alone.
    page.captchaField()->setText(u"0000"_s);
    page.submitButton()->click();
    // Two fetches: one when the page switched to the captcha, one after the refusal.
    KORVATH_TRY_VERIFY(!page.isBusy() && server().requestCount(api(u"Captcha/Create"_s)) == 2);
    QCOMPARE(page.failureText(), u"تأیید امنیتی درست نبود."_s);
    // Here the password was sent and refused, so it is emptied. In captchaAgeRule() nothing was
    // sent and it stays.
    QVERIFY(page.passwordField()->text().isEmpty());
    QVERIFY(page.captchaMode());

    // A failed captcha fetch leaves no picture: sign-in waits for the refresh button.
    server().reply("POST", api(u"Captcha/Create"_s), DevReply::empty(500));
    page.passwordField()->setText(u"secret"_s);
    page.captchaField()->setText(u"0000"_s);
    // The wrong answer is refused again, but the fetch that follows now meets the 500, so the old
    // picture goes and none takes its place.
    page.submitButton()->click();
    KORVATH_TRY_VERIFY(!page.isBusy() && !page.captcha().has_value());
    QVERIFY(!page.submitButton()->isEnabled());
}

// "sent" says whether the form may reach the server. The name is judged after trimming, the
// password as typed, which is why spaces fail in one and pass in the other.
void AccountPageTest::fieldChecks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::newRow("user name of spaces") << u"   "_s << u"secret"_s << false;
    QTest::newRow("empty password") << u"sara"_s << QString() << false;
    QTest::newRow("password of spaces") << u"sara"_s << u"   "_s << true;
}

void AccountPageTest::fieldChecks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    serveSignIn();
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    fill(page, user, password);
    page.submitButton()->click();
    if (!sent) {
        // A request would go out only after the click has returned, so a count taken at once would
        // prove nothing.
        QTest::qWait(20);
        // The challenge is the first request of a sign-in; none of them means that nothing was
        // started.
        QCOMPARE(server().requestCount(api(u"Altcha/Create"_s)), 0);
        // The rows fail on different fields, so an error below either one will do.
        QVERIFY(!page.userNameField()->errorText().isEmpty() || !page.passwordField()->errorText().isEmpty());
        return;
    }
    KORVATH_TRY_VERIFY(server().requestCount(api(u"Authentication/GenerateToken"_s)) == 1);
    // The three spaces have to arrive as three spaces.
    QCOMPARE(server().requestsTo(api(u"Authentication/GenerateToken"_s)).first().jsonBody().value(u"password"_s).toString(), password);
    KORVATH_TRY_COMPARE(page.failureText(), u"نام کاربری یا رمز عبور درست نیست."_s);
}

// Only a JSON true switches something on, both for the support flag and for each provider. The
// text "true" and a list in place of the object count as no.
void AccountPageTest::providerButtons_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QStringList>("providers");
    // Yahoo is given as text and is left out, while google beside it still gets its button.
    QTest::newRow("google true, yahoo text")
        << QJsonObject{{u"supportsNativeSocialLogin"_s, true}, {u"socialProviders"_s, QJsonObject{{u"google"_s, true}, {u"yahoo"_s, u"true"_s}}}}
        << QStringList{u"google"_s};
    // Named with yahoo first but expected with google first: the buttons do not follow the order
    // written here.
    QTest::newRow("both")
        << QJsonObject{{u"supportsNativeSocialLogin"_s, true}, {u"socialProviders"_s, QJsonObject{{u"yahoo"_s, true}, {u"google"_s, true}}}}
        << QStringList{u"google"_s, u"yahoo"_s};
    QTest::newRow("support as text")
        << QJsonObject{{u"supportsNativeSocialLogin"_s, u"true"_s}, {u"socialProviders"_s, QJsonObject{{u"google"_s, true}}}}
        << QStringList{};
    QTest::newRow("providers not an object")
        << QJsonObject{{u"supportsNativeSocialLogin"_s, true}, {u"socialProviders"_s, QJsonArray{u"google"_s}}} << QStringList{};
}

void AccountPageTest::providerButtons()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QStringList, providers);
    // Replaced before the page is built, because the page asks for the public settings without
    // being told to.
    server().reply("GET", api(u"Setting/GetPublic"_s), DevReply::json(settings));
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    // For the rows without providers the list is empty before the reply as well as after it, so
    // the test waits for the page to know and not for the list.
    KORVATH_TRY_VERIFY(page.providersKnown());
    QCOMPARE(server().requestCount(api(u"Setting/GetPublic"_s)), 1);
    QCOMPARE(page.providers(), providers);
    QCOMPARE(page.providerButtons().size(), providers.size());
    // first() needs a list that is not empty, and two of the rows expect no buttons.
    if (!providers.isEmpty()) {
        QCOMPARE(page.providerButtons().first()->accessibleName(), u"ورود با گوگل"_s);
        QVERIFY(page.providerButtons().first()->text().contains(u"G"_s));
    }
}

// "answer" is how the offer is closed, "opened" whether the password page follows. In the last row
// the offer is accepted, but the account it was made to has been replaced by then.
void AccountPageTest::providerSignUpOffersAPassword_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("switchAccount");
    QTest::addColumn<bool>("opened");
    QTest::newRow("choose a password") << int(QDialog::Accepted) << false << true;
    QTest::newRow("later") << int(QDialog::Rejected) << false << false;
    QTest::newRow("account switched while the offer is open") << int(QDialog::Accepted) << true << false;
}

// Plays a whole provider sign-up, with the openLink host method standing for the browser. The
// offer outlives the page that started it and must act for the account that signed up, not for
// whoever is signed in when it is answered.
void AccountPageTest::providerSignUpOffersAPassword()
{
    QFETCH(int, answer);
    QFETCH(bool, switchAccount);
    QFETCH(bool, opened);
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // The simple replies from init() go, so that the sample server answers in their place.
    server().clearRoutes();
    samples.install(server());
    AppConfig config = AppConfig::current();
    config.googleSignInHost = u"127.0.0.1"_s;
    config.googleSignInPort = server().port();
    AppConfig::setCurrent(config);
    QNetworkAccessManager network;
    m_fixture->hostMethods.insert(u"activateWindow"_s, [](const MethodCall &, const MethodResult &result) { result.success(); });
    m_fixture->hostMethods.insert(u"openLink"_s, [this, &network](const MethodCall &call, const MethodResult &result) {
        // Answered before the browsing below, as a desktop reports the link opened and not the
        // visit finished.
        result.success();
        const FetchResult page = fetch(network, "GET", QUrl(call.arguments.toString()), trustingTls(server()));
        // The redirect is read from its header and not followed; the request to the page's own
        // listener is written by hand below.
        const QUrl callback(QString::fromLatin1(page.reply->rawHeader("Location")));
        auto *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, quint16(callback.port()));
        socket->write("GET " + callback.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority).toLatin1()
                      + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(callback.port()) + "\r\n\r\n");
    });
    // Keeps the offer open until answer() is called, which leaves room to change the root page and
    // the account under it.
    m_dialogs->holdUnanswered = true;
    PageNavigator navigator;
    auto *page = new AccountPage(m_fixture->client.get(), false, m_fixture->settings.get());
    navigator.setRoot(page);
    KORVATH_TRY_COMPARE(page->providers(), (QStringList{u"google"_s, u"yahoo"_s}));
    page->providerButtons().first()->click();
    // The cover lies over the page from the click on and is gone again by the time the offer
    // stands.
    QVERIFY(page->providerCover());
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
    // A QPointer turns null when the dialog is deleted, so the wait below can see it go without
    // touching freed memory.
    const QPointer<QDialog> offer = m_dialogs->requests.first().dialog;
    QVERIFY(qobject_cast<ChoosePasswordOffer *>(offer.data()));
    // The sign-in is complete before the offer: declining it costs only the password, not the
    // session.
    QVERIFY(m_fixture->client->signedIn());
    QVERIFY(!page->providerCover());
    // The shell would now show the signed-in page; the offer still stands.
    navigator.replaceRoot(new QWidget);
    // Ends the session of the account that got the offer and starts another, so a client is signed
    // in but the offer no longer speaks for it.
    if (switchAccount) {
        await(m_fixture->client->endLocalSession());
        m_fixture->signIn();
    }
    m_dialogs->answer(answer);
    // The flow lets the offer go once it has its answer, right after it opened the page or not.
    KORVATH_TRY_VERIFY(!offer);
    // Null when the plain widget is still on top, which is what the declined and the switched rows
    // expect.
    auto *password = qobject_cast<PasswordPage *>(navigator.top());
    QCOMPARE(password != nullptr, opened);
    if (password) {
        QVERIFY(password->firstPassword());
        // An account made through a provider has no password yet, so there is no field for a
        // current one.
        QVERIFY(!password->currentField());
        QVERIFY(password->owns());
    }
}

// Destroys the page while the browser is out. The listener has to go with it, so that a late
// return finds nobody and cannot sign anyone in.
void AccountPageTest::leavingThePageEndsTheProviderFlow()
{
    server().reply("GET", api(u"Setting/GetPublic"_s),
                   DevReply::json(QJsonObject{{u"supportsNativeSocialLogin"_s, true}, {u"socialProviders"_s, QJsonObject{{u"google"_s, true}}}}));
    AppConfig config = AppConfig::current();
    config.googleSignInHost = u"accounts.google.example"_s;
    config.googleSignInPort = 443;
    AppConfig::setCurrent(config);
    QString redirect;
    server().route("POST", api(u"Authentication/BeginSocialLogin"_s), [&redirect](const RecordedRequest &request) {
        // The page names its own loopback address in this request, which is how the test learns
        // the port it listens on.
        redirect = request.jsonBody().value(u"nativeRedirectUri"_s).toString();
        return DevReply::json(QJsonObject{{u"authorizationUrl"_s, u"https://accounts.google.example/auth"_s}});
    });
    bool opened = false;
    m_fixture->hostMethods.insert(u"openLink"_s, [&opened](const MethodCall &, const MethodResult &result) {
        opened = true;
        result.success();
    });
    auto page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    KORVATH_TRY_VERIFY(!page->providerButtons().isEmpty());
    page->providerButtons().first()->click();
    // Once the link is opened the flow is waiting for the browser, which is the moment to leave.
    KORVATH_TRY_VERIFY(opened);
    const QUrl callback(redirect);
    page.reset();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(callback.port()));
    // With the listener closed the connection fails; the second is only the longest the test would
    // wait for it.
    QVERIFY(!late.waitForConnected(1000));
    // Leaves time for anything that outlived the page to act before the checks that nothing did.
    QTest::qWait(50);
    QVERIFY(!m_fixture->client->signedIn());
    QCOMPARE(server().requestCount(api(u"Authentication/ExchangeSocialLoginTicket"_s)), 0);
}

// Both buttons push onto the navigator the page sits in. The registration page is popped first, so
// that the settings button is pressed on the account page again.
void AccountPageTest::registrationAndSettingsAreReachable()
{
    PageNavigator navigator;
    auto *page = new AccountPage(m_fixture->client.get(), false, m_fixture->settings.get());
    navigator.setRoot(page);
    QCOMPARE(page->registerButton()->text(), u"عضویت در کوروات"_s);
    page->registerButton()->click();
    QVERIFY(qobject_cast<RegistrationPage *>(navigator.top()));
    QVERIFY(navigator.pop());
    QCOMPARE(page->settingsButton()->toolTip(), u"تنظیمات اپلیکیشن"_s);
    page->settingsButton()->click();
    QVERIFY(qobject_cast<AppSettingsPage *>(navigator.top()));
}

void AccountPageTest::signedInPageSignsOut()
{
    // Signed in before the page is built, so the page comes up without a sign-in form and
    // userNameField() is null.
    m_fixture->signIn();
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    QVERIFY(!page.userNameField());
    // With the profile there, settings live in the account's own card.
    QVERIFY(!page.settingsButton()->isVisibleTo(&page));
    QCOMPARE(page.signOutButton()->text(), u"خروج از حساب"_s);
    page.signOutButton()->click();
    KORVATH_TRY_VERIFY(!m_fixture->client->signedIn());
    // Signing out is told to the server too, once, and not merely forgotten here.
    QCOMPARE(server().requestCount(api(u"BrowserSession/Logout"_s)), 1);
}

// The notice is given out once per sign-in: the first signed-in page takes it and a page built
// after that shows none.
void AccountPageTest::saysOnceThatTheSessionIsNotRemembered()
{
    serveSignIn();
    // The host refuses to keep the session; the sign-in still holds for this run.
    m_fixture->vaultFails = true;
    auto page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    page->userNameField()->setText(QStringLiteral("sara"));
    page->passwordField()->setText(QStringLiteral("secret"));
    page->submitButton()->click();
    // The profile is awaited as well, so the next page is built with everything a signed-in page
    // has.
    KORVATH_TRY_VERIFY(m_fixture->client->signedIn() && m_fixture->client->profile());
    // A session that could not be stored is no failed sign-in, so the form must not report one.
    QVERIFY(page->failureText().isEmpty());
    KORVATH_TRY_VERIFY(!page->isBusy());
    // The signed-in page that the shell builds next says it once.
    page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("account-unremembered")));
    page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    // The host still refuses to store the session, so the notice is missing because it was already
    // given and not because its cause went away.
    QVERIFY(!page->findChild<QWidget *>(QStringLiteral("account-unremembered")));
    // The failed storing did not make the page sign in again.
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/GenerateToken"))), 1);
}

// The two uses of the page speak to different actions with different shapes. The bodies are
// compared byte for byte, so key order and nesting count too.
void AccountPageTest::passwordPageBodies_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("body");
    // A first password sends an empty current one and the repeat along with the new one.
    QTest::newRow("first password") << true << u"PasswordSecurity/Change"_s
                                    << QByteArray(R"({"currentPassword":"","newPassword":"new-pass 1","rePassword":"new-pass 1"})");
    // The fields are nested and the repeat is left out. The spaces around " old " have to survive,
    // since passwords are not trimmed.
    QTest::newRow("change") << false << u"Authentication/ChangePassword"_s
                            << QByteArray(R"({"passwordData":{"currentPassword":" old ","newPassword":"new-pass 1"}})");
}

// A change that succeeds ends the session and closes the page, and the user is asked to sign in
// with the new password.
void AccountPageTest::passwordPageBodies()
{
    QFETCH(bool, first);
    QFETCH(QString, action);
    QFETCH(QByteArray, body);
    m_fixture->signIn();
    server().reply("POST", api(action), DevReply::json(QJsonValue(true)));
    PageNavigator navigator;
    // A root below the password page, so there is something to return to when it closes.
    navigator.setRoot(new QWidget);
    // The notice host belongs to the navigator and not to the page, because the message is still
    // to be read once the page is gone.
    SnackBarHost notices(&navigator);
    auto *page = new PasswordPage(m_fixture->client.get(), first);
    navigator.push(page);
    QCOMPARE(page->currentField() == nullptr, first);
    if (page->currentField())
        page->currentField()->setText(u" old "_s);
    page->newField()->setText(u"new-pass 1"_s);
    page->repeatField()->setText(u"new-pass 1"_s);
    page->saveButton()->click();
    KORVATH_TRY_VERIFY(!m_fixture->client->signedIn());
    QCOMPARE(server().requestsTo(api(action)).first().body, body);
    // The change goes out under the session it is about to end.
    QVERIFY(server().requestsTo(api(action)).first().hasHeader("Authorization"));
    KORVATH_TRY_COMPARE(notices.message(), u"رمز تغییر کرد؛ با رمز جدید وارد شوید."_s);
    // Only the root is left: the page took itself off the stack.
    QCOMPARE(navigator.depth(), 1);
}

// First the page's own checks, each tripped alone and none reaching the server, then two ways for
// the server to refuse.
void AccountPageTest::passwordPageChecksAndRefusals()
{
    m_fixture->signIn();
    PasswordPage page(m_fixture->client.get(), false);
    page.currentField()->setText(u"old"_s);
    // Seven characters, one short of the minimum of eight; "eight888" below has exactly eight and
    // passes.
    page.newField()->setText(u"seven77"_s);
    page.repeatField()->setText(u"seven77"_s);
    page.saveButton()->click();
    QCOMPARE(page.newField()->errorText(), u"رمز باید حداقل ۸ نویسه باشد."_s);
    page.newField()->setText(u"eight888"_s);
    // Differs by one space at the end: the repeat is compared as typed.
    page.repeatField()->setText(u"eight888 "_s);
    page.saveButton()->click();
    QCOMPARE(page.repeatField()->errorText(), u"تکرار رمز یکسان نیست."_s);
    // The new password and its repeat are now right, so the missing current one is the only error
    // left.
    page.currentField()->setText(QString());
    page.repeatField()->setText(u"eight888"_s);
    page.saveButton()->click();
    QCOMPARE(page.currentField()->errorText(), u"رمز را وارد کنید."_s);
    // A request wrongly started by one of the three clicks gets the time to show up in the count.
    QTest::qWait(20);
    QCOMPARE(server().requestCount(api(u"Authentication/ChangePassword"_s)), 0);

    // Refused by the server: still signed in, the fields emptied, the page's own text.
    server().reply("POST", api(u"Authentication/ChangePassword"_s), DevReply::json(QJsonValue(false)));
    page.currentField()->setText(u"old"_s);
    page.newField()->setText(u"eight888"_s);
    page.repeatField()->setText(u"eight888"_s);
    page.saveButton()->click();
    KORVATH_TRY_VERIFY(!page.isBusy() && !page.errorText().isEmpty());
    QCOMPARE(page.errorText(), u"تغییر رمز تأیید نشد؛ رمز فعلی و اتصال را بررسی کنید."_s);
    // In passwordPageBodies() a true reply ends the session; a false one must leave it alone.
    QVERIFY(m_fixture->client->signedIn());
    QVERIFY(page.currentField()->text().isEmpty() && page.newField()->text().isEmpty() && page.repeatField()->text().isEmpty());
    server().reply("POST", api(u"Authentication/ChangePassword"_s), DevReply::failure(u"رمز فعلی درست نیست."_s));
    // The refusal emptied all three fields, so they are filled anew for the second one.
    page.currentField()->setText(u"old"_s);
    page.newField()->setText(u"eight888"_s);
    page.repeatField()->setText(u"eight888"_s);
    page.saveButton()->click();
    KORVATH_TRY_VERIFY(!page.isBusy());
    // A failure that brings its own text is worded just like a plain false: the page does not pass
    // the server's words on.
    QCOMPARE(page.errorText(), u"تغییر رمز تأیید نشد؛ رمز فعلی و اتصال را بررسی کنید."_s);
}

// Runs against the sample server, which keeps the accounts, so the effects of the change can be
// tried from outside: the old refresh token and the old password have to fail and the new password
// has to work.
void AccountPageTest::passwordChangeEndsTheSessionOnTheServerToo()
{
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    server().clearRoutes();
    samples.install(server());
    // The demo member signs in for real.
    await(m_fixture->client->loginInvisible(u"demo"_s, u"korvath-demo"_s));
    // Taken from the stored session, under "tokens", before the change: afterwards the store is
    // empty.
    const QString oldRefresh = QJsonDocument::fromJson(m_fixture->storedSession->toUtf8())
                                   .object().value(u"tokens"_s).toObject().value(u"refreshToken"_s).toString();
    PasswordPage page(m_fixture->client.get(), false);
    page.currentField()->setText(u"korvath-demo"_s);
    page.newField()->setText(u"korvath-demo-2"_s);
    page.repeatField()->setText(u"korvath-demo-2"_s);
    page.saveButton()->click();
    KORVATH_TRY_VERIFY(!m_fixture->client->signedIn());
    // The stored copy goes after the client has signed out, so it is awaited separately.
    KORVATH_TRY_VERIFY(!m_fixture->storedSession);
    QCOMPARE(server().requestCount(api(u"BrowserSession/Logout"_s)), 1);
    // The old refresh token no longer works.
    QNetworkAccessManager network;
    // Sent around the client, which has dropped this session and could not present its token any
    // more.
    const FetchResult refresh = fetch(network, "POST", QUrl(server().origin().toString() + api(u"Authentication/RefreshToken"_s)),
                                      trustingTls(server()),
                                      QJsonDocument(QJsonObject{{u"refreshToken"_s, oldRefresh}}).toJson(QJsonDocument::Compact));
    // The refusal is read from the body, where the server says whether a call succeeded.
    QVERIFY(refresh.body.contains("\"success\":false"));
    // The new password signs in; the old one does not.
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(m_fixture->client->loginInvisible(u"demo"_s, u"korvath-demo"_s)));
    await(m_fixture->client->loginInvisible(u"demo"_s, u"korvath-demo-2"_s));
    QVERIFY(m_fixture->client->signedIn());
}

// A password page belongs to the account that was signed in when it was built. A reply that comes
// after a switch must not end the new account's session.
void AccountPageTest::passwordPageForAnotherAccountDoesNothing()
{
    m_fixture->signIn();
    // The gate holds the reply back until releaseGate(), so the account can be switched while the
    // change is still open.
    server().reply("POST", api(u"Authentication/ChangePassword"_s), DevReply::json(QJsonValue(true)).withGate(u"change"_s));
    PasswordPage page(m_fixture->client.get(), false);
    page.currentField()->setText(u"old-pass"_s);
    page.newField()->setText(u"eight888"_s);
    page.repeatField()->setText(u"eight888"_s);
    page.saveButton()->click();
    // The request has to have arrived before the switch; otherwise it could go out under the new
    // account or not at all.
    KORVATH_TRY_COMPARE(server().requestCount(api(u"Authentication/ChangePassword"_s)), 1);
    // Another account signs in while the change is on its way.
    await(m_fixture->client->endLocalSession());
    m_fixture->signIn();
    server().releaseGate(u"change"_s);
    KORVATH_TRY_VERIFY(!page.isBusy());
    // The reply was true, which for the page's own account would have signed it out.
    QVERIFY(m_fixture->client->signedIn());
    QCOMPARE(server().requestCount(api(u"BrowserSession/Logout"_s)), 0);
    QVERIFY(!page.owns());
    // Its answer was the account's that asked: none is kept for the page, and what was typed goes.
    QCOMPARE(page.errorText(), QString());
    QVERIFY(page.newField()->text().isEmpty());
    QVERIFY(!page.newField()->isVisibleTo(&page));
    // The button is pressed from code although the form is hidden, to show that the page itself
    // refuses: the count stays at one.
    page.saveButton()->click();
    QTest::qWait(20);
    QCOMPARE(server().requestCount(api(u"Authentication/ChangePassword"_s)), 1);
}

// A refused change is said right below its button, in the window the user has; the button stays
// where it was pressed while the change runs and once it was refused.
void AccountPageTest::passwordRefusalIsSaidBelowItsButton()
{
    m_fixture->signIn();
    const QString change = api(u"Authentication/ChangePassword"_s);
    server().reply("POST", change, DevReply::failure(u"رمز فعلی درست نیست."_s).withGate(u"change"_s));
    PageNavigator navigator;
    navigator.setRoot(new QWidget);
    // Given a size and shown, because the test compares positions that exist only once the layout
    // has run.
    navigator.resize(460, 740);
    navigator.show();
    auto *page = new PasswordPage(m_fixture->client.get(), false);
    navigator.push(page);
    KORVATH_TRY_VERIFY(page->saveButton()->isVisible());
    page->currentField()->setText(u"old-pass"_s);
    page->newField()->setText(u"eight888"_s);
    page->repeatField()->setText(u"eight888"_s);
    KitButton *save = page->saveButton();
    // Measured in the navigator's coordinates after the layouts have settled, so the value changes
    // if the button moves within the page and also if the page scrolls under it.
    const auto where = [&navigator, save] {
        settleLayouts();
        return save->mapTo(&navigator, QPoint(0, 0)).y();
    };
    const int before = where();
    QTest::mouseClick(save, Qt::LeftButton);
    KORVATH_TRY_VERIFY(page->isBusy());
    // The gate still holds the reply, so this is the position while the page is busy.
    QCOMPARE(where(), before);
    KORVATH_TRY_COMPARE(server().requestCount(change), 1);
    server().releaseGate(u"change"_s);
    KORVATH_TRY_VERIFY(!page->isBusy() && !page->errorText().isEmpty());
    QCOMPARE(where(), before);
    auto *error = page->findChild<ErrorFeedback *>();
    QVERIFY(error);
    QScrollArea *scroll = scrollAround(save);
    QVERIFY(scroll && inView(scroll, error));
    // From the bottom edge of the button to the top edge of the message. With the button at 300,
    // 48 high, and the message at 360 the gap is 60 - 48 = 12, which passes; a negative gap means
    // that the message overlaps the button or stands above it.
    const int gap = viewTop(scroll, error) - (viewTop(scroll, save) + save->height());
    QVERIFY2(gap >= 0 && gap <= 24, qPrintable(u"%1 px between the button and its answer"_s.arg(gap)));
}

// Counts the requests for the picture through a sign-in, a plain notification, a removal and a
// sign-out: only the sign-in and the removal may cause one.
void AccountPageTest::avatarLoadsOnlyWhileSignedInAndAfterChanges()
{
    const QString mine = api(QStringLiteral("ProfileImage/Mine"));
    PrivateProfileAvatar avatar(m_fixture->client.get(), 25, false);
    // Lets a load that was put off to the event loop start, so that the zero below means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(server().requestCount(mine), 0);
    QCOMPARE(avatar.loads(), 0);

    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray webp;
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "WEBP"));
    server().reply("GET", mine, DevReply::raw(200, webp, "image/webp"));
    // The avatar was built signed out and has to notice the sign-in by itself.
    m_fixture->signIn();
    KORVATH_TRY_VERIFY(avatar.hasPicture());
    QCOMPARE(server().requestCount(mine), 1);

    // A renewal or another notification alone does not reload; a new picture version does.
    Q_EMIT m_fixture->client->changed();
    QCoreApplication::processEvents();
    QCOMPARE(server().requestCount(mine), 1);
    server().reply("POST", api(QStringLiteral("ProfileImage/Remove")), DevReply::json(QJsonValue::Null));
    // Set before the removal: the reload that follows it has to find no picture.
    server().reply("GET", mine, DevReply::empty(404));
    await(m_fixture->client->removeProfileImage());
    KORVATH_TRY_COMPARE(server().requestCount(mine), 2);
    // The 404 takes the shown picture away; the old one is not kept.
    KORVATH_TRY_VERIFY(!avatar.hasPicture());

    await(m_fixture->client->endLocalSession());
    QCoreApplication::processEvents();
    // Signing out is a change as well, but there is nobody left whose picture could be asked for.
    QCOMPARE(server().requestCount(mine), 2);
}

// The test class is declared in a source file, so the meta-object code that moc generates for it
// is included right after.
KORVATH_TEST_MAIN(AccountPageTest)
#include "account_page_test.moc"

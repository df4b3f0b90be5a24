// The account tab's sign-in and the private avatar against the stand-in server.
#include "account/account_page.h"
#include "account/private_profile_avatar.h"
#include "core/kit/kit_buttons.h"

#include "await_task.h"
#include "dev_altcha.h"
#include "portal_fixture.h"

#include <QBuffer>
#include <QLineEdit>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevAltcha;
using devserver::DevReply;
using devserver::RecordedRequest;

class AccountPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_fixture.reset(); }

    void signsInWithTheInvisibleProof();
    void fallsBackToTheCaptcha();
    void showsTheServersRefusal();
    void signedInPageSignsOut();
    void saysOnceThatTheSessionIsNotRemembered();
    void avatarLoadsOnlyWhileSignedInAndAfterChanges();

private:
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    void serveSignIn();

    std::unique_ptr<PortalFixture> m_fixture;
};

void AccountPageTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                   DevReply::json(QJsonObject{{QStringLiteral("displayName"), QStringLiteral("سارا")}}));
    server().reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                   DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("light")}, {QStringLiteral("revision"), 1}}));
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
}

// The stand-in accepts "sara"/"secret" with a proof of work it checks, or with the captcha "4821".
void AccountPageTest::serveSignIn()
{
    server().route("POST", api(QStringLiteral("Altcha/Create")), [](const RecordedRequest &) {
        return DevReply::json(DevAltcha::challengeText(QStringLiteral("password-login")));
    });
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("POST", api(QStringLiteral("Authentication/GenerateToken")), [tokens](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const bool proven = body.contains(QStringLiteral("altchaToken"))
            ? DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(), QStringLiteral("password-login"))
            : body.value(QStringLiteral("captcha")).toString() == QStringLiteral("4821");
        if (!proven)
            return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود."));
        if (body.value(QStringLiteral("userName")).toString() != QStringLiteral("sara")
            || body.value(QStringLiteral("password")).toString() != QStringLiteral("secret"))
            return DevReply::failure(QStringLiteral("نام کاربری یا رمز عبور درست نیست."));
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        return DevReply::json(QJsonObject{
            {QStringLiteral("accessToken"), tokens->issue({QStringLiteral("sara"), devserver::DevTokens::newSid(), {}, expires})},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-sara")},
            {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
}

void AccountPageTest::signsInWithTheInvisibleProof()
{
    serveSignIn();
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    page.userNameField()->setText(QStringLiteral(" sara "));
    page.passwordField()->setText(QStringLiteral("secret"));
    page.submitButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->client->signedIn(), 30000);
    QCOMPARE(server().requestCount(api(QStringLiteral("Captcha/Create"))), 0);
    QVERIFY(m_fixture->storedSession.has_value());
}

void AccountPageTest::fallsBackToTheCaptcha()
{
    serveSignIn();
    // The server still wants the picture: a bare key instead of a challenge.
    server().replyOnce("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(QString(QString(43, QLatin1Char('A')) + QLatin1Char('='))));
    server().reply("POST", api(QStringLiteral("Captcha/Create")),
                   DevReply::json(QJsonObject{{QStringLiteral("key"), QStringLiteral("k1")},
                                              {QStringLiteral("value"), QString::fromLatin1(QByteArray("not a real png").toBase64())}}));
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    page.show();
    page.userNameField()->setText(QStringLiteral("sara"));
    page.passwordField()->setText(QStringLiteral("secret"));
    page.submitButton()->click();
    QTRY_VERIFY(page.captchaField()->isVisible());
    QVERIFY(!m_fixture->client->signedIn());
    page.captchaField()->setText(QStringLiteral("4821"));
    page.submitButton()->click();
    QTRY_VERIFY(m_fixture->client->signedIn());
    const QJsonObject body = server().requestsTo(api(QStringLiteral("Authentication/GenerateToken"))).last().jsonBody();
    QCOMPARE(body.value(QStringLiteral("key")).toString(), QStringLiteral("k1"));
}

void AccountPageTest::showsTheServersRefusal()
{
    serveSignIn();
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    page.submitButton()->click();
    QCOMPARE(page.failureText(), QStringLiteral("نام کاربری و رمز عبور را وارد کنید."));
    QCOMPARE(server().requests().size(), 0);
    page.userNameField()->setText(QStringLiteral("sara"));
    page.passwordField()->setText(QStringLiteral("wrong"));
    page.submitButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(page.failureText(), QStringLiteral("نام کاربری یا رمز عبور درست نیست."), 30000);
    QVERIFY(!m_fixture->client->signedIn());
    QVERIFY(page.submitButton()->isEnabled());
}

void AccountPageTest::signedInPageSignsOut()
{
    m_fixture->signIn();
    AccountPage page(m_fixture->client.get(), false, m_fixture->settings.get());
    QVERIFY(!page.userNameField());
    QCOMPARE(page.submitButton()->text(), QStringLiteral("خروج از حساب"));
    page.submitButton()->click();
    QTRY_VERIFY(!m_fixture->client->signedIn());
    QCOMPARE(server().requestCount(api(QStringLiteral("BrowserSession/Logout"))), 1);
}

void AccountPageTest::saysOnceThatTheSessionIsNotRemembered()
{
    serveSignIn();
    // The host refuses to keep the session; the sign-in still holds for this run.
    m_fixture->vaultFails = true;
    auto page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    page->userNameField()->setText(QStringLiteral("sara"));
    page->passwordField()->setText(QStringLiteral("secret"));
    page->submitButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->client->signedIn() && m_fixture->client->profile(), 30000);
    QVERIFY(page->failureText().isEmpty());
    QTRY_VERIFY(page->submitButton()->isEnabled());
    // The signed-in page that the shell builds next says it once.
    page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("account-unremembered")));
    page = std::make_unique<AccountPage>(m_fixture->client.get(), false, m_fixture->settings.get());
    QVERIFY(!page->findChild<QWidget *>(QStringLiteral("account-unremembered")));
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/GenerateToken"))), 1);
}

void AccountPageTest::avatarLoadsOnlyWhileSignedInAndAfterChanges()
{
    const QString mine = api(QStringLiteral("ProfileImage/Mine"));
    PrivateProfileAvatar avatar(m_fixture->client.get(), 25, false);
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
    m_fixture->signIn();
    QTRY_VERIFY(avatar.hasPicture());
    QCOMPARE(server().requestCount(mine), 1);

    // A renewal or another notification alone does not reload; a new picture version does.
    Q_EMIT m_fixture->client->changed();
    QCoreApplication::processEvents();
    QCOMPARE(server().requestCount(mine), 1);
    server().reply("POST", api(QStringLiteral("ProfileImage/Remove")), DevReply::json(QJsonValue::Null));
    server().reply("GET", mine, DevReply::empty(404));
    await(m_fixture->client->removeProfileImage());
    QTRY_COMPARE(server().requestCount(mine), 2);
    QTRY_VERIFY(!avatar.hasPicture());

    await(m_fixture->client->endLocalSession());
    QCoreApplication::processEvents();
    QCOMPARE(server().requestCount(mine), 2);
}

QTEST_MAIN(AccountPageTest)
#include "account_page_test.moc"

// Sign-in operations, uploads and the gateway's two signed-out flows against the stand-in,
// which checks proofs of work by deriving the key again.
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "core/text/ordered_json.h"
#include "dev_altcha.h"
#include "host/channel_rig.h"
#include "host/secure_session.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevAltcha;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// Runs a task and returns the message of the PortalFailure it ends with, or an empty string if it
// succeeds. Comparing with a text therefore also fails when nothing was thrown, and comparing with
// an empty string checks for success. Exceptions of other types pass through and fail the test.
QString failureText(QCoro::Task<> task)
{
    try {
        await(std::move(task));
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    }
    return {};
}

// The same for tasks that yield a value, which is dropped because callers want just the message. A
// Task<> goes to the plain overload, as a non-template is preferred on an equal match.
template<typename T>
QString failureText(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    }
    return {};
}

// Serves "Altcha/Create" for one purpose and counts answers the server accepted.
struct ProofDesk
{
    std::shared_ptr<std::atomic<int>> accepted = std::make_shared<std::atomic<int>>(0);
};

} // namespace

class PortalClientSignInTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_fixture.reset(); }

    void captchaSignInTrimsTheNameOnly();
    void signInClearsTheWholeVaultBeforeSaving();
    void failedSignInLeavesEverythingAsItWas();
    void signInWithoutAKeyStoreLastsForThisRun();
    void invisibleSignInSolvesTheProof();
    void invisibleSignInFallsBackToTheCaptcha();
    void invisibleSignInNeedsAChallenge();
    void socialSignInRules();
    void registrationCompletion();
    void registrationStartSolvesItsProof();
    void quickUnlockIsNeverEnrolledHere();
    void profilePictureUploads();
    void mediaLibraryUploadChecks_data();
    void mediaLibraryUploadChecks();
    void mediaLibraryAnswerMustBeACmsPath();
    void corporateDocumentChecks();
    void corporateDocumentMetadataKeepsItsOrder();
    void contactFormSignedOutAndIn();
    void contactFormRefusals();
    void proofPostsKeepTheirBytes();

private:
    PortalClient &client() { return *m_fixture->client; }
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    // Registers the challenge and the action as a pair for one purpose, so a proof made for
    // another purpose is turned away by the action.
    void serveProofs(const QString &purpose, const QString &action);

    // Owns the server, client, clock and vault; null outside a running test.
    std::unique_ptr<PortalFixture> m_fixture;
};

void PortalClientSignInTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    // A sign-in loads the profile before it completes, so without this answer the login tests
    // would fail after their tokens had been accepted.
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                   DevReply::json(QJsonObject{{QStringLiteral("userName"), QStringLiteral("reader")}}));
    server().reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                   DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("light")}, {QStringLiteral("revision"), 2}}));
}

// "Altcha/Create" answers a fresh challenge for the purpose; the action accepts only an
// answer whose key the server derives again.
void PortalClientSignInTest::serveProofs(const QString &purpose, const QString &action)
{
    // The purpose is captured by value because the handler outlives this call and its arguments.
    server().route("POST", api(QStringLiteral("Altcha/Create")), [purpose](const RecordedRequest &) {
        return DevReply::json(DevAltcha::challengeText(purpose));
    });
    // A pointer into the fixture, which holds the server too, so it stays valid for as long as the
    // handler can run.
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("POST", api(action), [purpose, tokens](const RecordedRequest &request) {
        // A wrong proof yields an ordinary failure answer, which surfaces in the test as a
        // PortalFailure from the client call.
        if (!DevAltcha::verify(request.jsonBody().value(QStringLiteral("altchaToken")).toString(), purpose))
            return DevReply::failure(QStringLiteral("تأیید امنیتی نادرست است."));
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        return DevReply::json(QJsonObject{
            {QStringLiteral("accessToken"), tokens->issue({QStringLiteral("reader"), devserver::DevTokens::newSid(), {}, expires})},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-proof")},
            {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
}

void PortalClientSignInTest::captchaSignInTrimsTheNameOnly()
{
    // The picture travels as Base64 text; the client is expected to hand out the decoded bytes.
    server().reply("POST", api(QStringLiteral("Captcha/Create")),
                   DevReply::json(QJsonObject{{QStringLiteral("key"), QStringLiteral("cap-1")},
                                              {QStringLiteral("value"), QString::fromLatin1(QByteArray("PNGDATA").toBase64())}}));
    const CaptchaChallenge challenge = await(client().captcha());
    QCOMPARE(challenge.key, QStringLiteral("cap-1"));
    QCOMPARE(challenge.image, QByteArray("PNGDATA"));
    QVERIFY(!server().requestsTo(api(QStringLiteral("Captcha/Create"))).last().hasHeader("Authorization"));

    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::json(m_fixture->issueTokens()));
    // Spaces and a tab surround the name, and spaces the password and the captcha answer, so the
    // posted body shows which of them the client trims.
    await(client().login(QStringLiteral("  reader \t"), QStringLiteral(" pass word "), challenge, QStringLiteral(" 4821 ")));
    const QJsonObject body = server().requestsTo(api(QStringLiteral("Authentication/GenerateToken"))).last().jsonBody();
    QCOMPARE(body.value(QStringLiteral("userName")).toString(), QStringLiteral("reader"));
    // Blanks can be part of a password, so trimming here would lock out a user who has chosen
    // them.
    QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral(" pass word "));
    QCOMPARE(body.value(QStringLiteral("key")).toString(), QStringLiteral("cap-1"));
    // The captcha answer loses its outer blanks like the name: " 4821 " is sent as "4821".
    QCOMPARE(body.value(QStringLiteral("captcha")).toString(), QStringLiteral("4821"));
    QVERIFY(client().signedIn());
    QVERIFY(client().remember());
    QVERIFY(client().profile().has_value());
}

void PortalClientSignInTest::signInClearsTheWholeVaultBeforeSaving()
{
    // A leftover of another kind, as a device sign-in would have stored it.
    m_fixture->storedSession = QStringLiteral(R"({"kind":"vesk-device-v1","id":"old","credential":"stale"})");
    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::json(m_fixture->issueTokens()));
    const int before = client().generation();
    await(client().login(QStringLiteral("reader"), QStringLiteral("pw"), CaptchaChallenge{QStringLiteral("k"), {}, {}}, QStringLiteral("1")));
    QCOMPARE(client().generation(), before + 1);
    const int clear = int(m_fixture->hostCalls.indexOf(QStringLiteral("clear")));
    const int write = int(m_fixture->hostCalls.indexOf(QStringLiteral("write")));
    // indexOf() gives -1 for a call that never happened. Demanding clear >= 0 and write > clear
    // therefore proves that both calls took place, and in this order.
    QVERIFY(clear >= 0 && write > clear);
    QCOMPARE(QJsonDocument::fromJson(m_fixture->storedSession->toUtf8()).object().value(QStringLiteral("kind")).toString(),
             QStringLiteral("vesk-account-v1"));
}

void PortalClientSignInTest::signInWithoutAKeyStoreLastsForThisRun()
{
    // The real host end of the session channel on a desktop without a key store: it refuses
    // to keep the session (never in the clear).
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Set before the channel is built, so that a session file, if one were written, would land in
    // the temporary directory and not in the user's own data.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    auto platform = std::make_unique<TestHostPlatform>(testKeyService());
    // Has to be set while the test still owns the platform; the next line moves it into the
    // channel.
    platform->keyStoreUnavailable = true;
    // Attaches to the messenger the client already uses and so answers its session calls from here
    // on. It must live to the end of the test, because the renewal further down tries to save
    // through it too.
    SecureSessionChannel host(&m_fixture->messenger, nullptr, std::move(platform));

    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::json(m_fixture->issueTokens({}, 3600)));
    QSignalSpy changed(&client(), &PortalClient::changed);
    const int before = client().generation();
    await(client().login(QStringLiteral("reader"), QStringLiteral("pw"), CaptchaChallenge{QStringLiteral("k"), {}, {}}, QStringLiteral("1")));
    // The refused save does not undo the sign-in: session, profile and generation are those of a
    // normal one.
    QVERIFY(client().signedIn());
    QVERIFY(client().profile().has_value());
    QCOMPARE(client().generation(), before + 1);
    QVERIFY(changed.count() >= 1);
    // The client records that this session will not outlast the run, which is what the notice
    // below is drawn from.
    QVERIFY(client().unremembered());
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Korvath/Mobile/session.bin"))));
    // Told once.
    QVERIFY(client().takeUnrememberedNotice());
    QVERIFY(!client().takeUnrememberedNotice());
    // The failed save must not cause the credentials to be sent a second time.
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/GenerateToken"))), 1);

    // A renewal whose save fails: the renewed session stands, the screens hear of it and the
    // waiting request goes out with the new token.
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("POST", api(QStringLiteral("Authentication/RefreshToken")), [tokens](const RecordedRequest &) {
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(7200);
        return DevReply::json(QJsonObject{
            {QStringLiteral("accessToken"), tokens->issue({QStringLiteral("reader"), devserver::DevTokens::newSid(), {}, expires})},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-renewed")},
            {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
    server().reply("GET", api(QStringLiteral("Shareholder/Mine")), DevReply::json(QJsonArray()));
    const QString first = client().currentSession()->accessToken();
    // Leaves 10 of the 3600 seconds, so the next read renews before it sends its own request.
    m_fixture->clock.advance(std::chrono::seconds(3600 - 10));
    // Counted just before the read, so that exactly one further notification can be demanded for
    // the renewal.
    const qsizetype notified = changed.count();
    QCOMPARE(await(client().read(core::endpoints::holdings)), QJsonValue(QJsonArray()));
    QVERIFY(client().signedIn());
    QVERIFY(client().currentSession()->accessToken() != first);
    QCOMPARE(client().currentSession()->refreshToken(), QStringLiteral("refresh-renewed"));
    QCOMPARE(changed.count(), notified + 1);
    // The header is compared with the session's present token, so a request still carrying the old
    // one would fail here.
    QCOMPARE(server().requestsTo(api(QStringLiteral("Shareholder/Mine"))).last().header("Authorization"),
             "Bearer " + client().currentSession()->accessToken().toUtf8());
    // The second refused save does not raise the notice again; the user has already been told.
    QVERIFY(!client().takeUnrememberedNotice());
    // The environment belongs to the whole process and would otherwise carry over into the tests
    // that follow.
    qunsetenv("XDG_DATA_HOME");
}

void PortalClientSignInTest::failedSignInLeavesEverythingAsItWas()
{
    // A record this client would not restore, placed here to show that a failed login does not
    // touch the vault at all.
    const QString record = QStringLiteral(R"({"kind":"vesk-other"})");
    m_fixture->storedSession = record;
    const int before = client().generation();
    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::failure(QStringLiteral("رمز نادرست است.")));
    QCOMPARE(failureText(client().login(QStringLiteral("r"), QStringLiteral("p"), CaptchaChallenge{}, QStringLiteral("1"))),
             QStringLiteral("رمز نادرست است."));
    // An answer that is no session changes nothing either.
    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::json(QJsonObject{{QStringLiteral("x"), 1}}));
    // Any standard exception will do here, since the fault lies in the answer's form and not in a
    // refusal by the server.
    QVERIFY_THROWS_EXCEPTION(std::exception, await(client().login(QStringLiteral("r"), QStringLiteral("p"), CaptchaChallenge{}, QStringLiteral("1"))));
    QVERIFY(!client().signedIn());
    // The generation moves when a session is adopted, and neither attempt got that far.
    QCOMPARE(client().generation(), before);
    QCOMPARE(m_fixture->storedSession, std::optional<QString>(record));
}

void PortalClientSignInTest::invisibleSignInSolvesTheProof()
{
    // The action issues tokens only after verifying the proof, so being signed in afterwards shows
    // that the client solved it correctly.
    serveProofs(QStringLiteral("password-login"), QStringLiteral("Authentication/GenerateToken"));
    await(client().loginInvisible(QStringLiteral(" reader "), QStringLiteral("pw")));
    QVERIFY(client().signedIn());
    const QJsonObject body = server().requestsTo(api(QStringLiteral("Authentication/GenerateToken"))).last().jsonBody();
    QCOMPARE(body.value(QStringLiteral("userName")).toString(), QStringLiteral("reader"));
    // The proof takes the place of the captcha; the body must not carry both.
    QVERIFY(!body.contains(QStringLiteral("captcha")));
    QCOMPARE(server().requestsTo(api(QStringLiteral("Altcha/Create"))).last().jsonBody().value(QStringLiteral("purpose")).toString(),
             QStringLiteral("password-login"));
}

void PortalClientSignInTest::invisibleSignInFallsBackToTheCaptcha()
{
    // A plain string that decodes to 32 bytes, where the client looks for the text of a challenge.
    server().reply("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(QString::fromLatin1(QByteArray(32, 'k').toBase64())));
    // An exception type of its own lets the caller switch to the captcha form, where a
    // PortalFailure would be shown as an error.
    QVERIFY_THROWS_EXCEPTION(InvisibleLoginUnavailable, await(client().loginInvisible(QStringLiteral("r"), QStringLiteral("p"))));
    // The fallback is decided before the user name and password leave the device.
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/GenerateToken"))), 0);
}

void PortalClientSignInTest::invisibleSignInNeedsAChallenge()
{
    // An object without any challenge is an error and not a reason to fall back, in contrast to
    // the string in the test above.
    server().reply("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(QJsonObject()));
    QCOMPARE(failureText(client().loginInvisible(QStringLiteral("r"), QStringLiteral("p"))),
             QStringLiteral("تأیید امنیتی ورود در دسترس نیست."));
    // A challenge for another purpose fails in the solver and nothing is sent.
    server().reply("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(DevAltcha::challengeText(QStringLiteral("registration"))));
    QCOMPARE(failureText(client().loginInvisible(QStringLiteral("r"), QStringLiteral("p"))),
             QStringLiteral("تأیید امنیتی ورود انجام نشد؛ دوباره تلاش کنید."));
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/GenerateToken"))), 0);
}

namespace {

// A provider flow that answers when the test says so, to let another sign-in happen first.
class HeldSocialFlow : public SocialLoginFlow
{
public:
    // Takes the answer up front; run() only decides when to give it.
    explicit HeldSocialFlow(QJsonObject reply) : m_reply(std::move(reply)) {}
    QCoro::Task<QJsonObject> run(PortalClient *, QString provider, int platform) override
    {
        provider_ = provider;
        platform_ = platform;
        // Polls the flag in steps of 1 ms on the client's delay, which follows the fixture's
        // clock. After setting the flag a test must also advance that clock, or the loop never
        // wakes up.
        while (!released)
            co_await korvath::delay(std::chrono::milliseconds(1));
        // Returns a copy, so the same flow can be run more than once.
        co_return QJsonObject(m_reply);
    }
    // True by default, which makes run() answer at once. A test that wants the flow to wait has to
    // clear it before the sign-in starts.
    bool released = true;
    // Keeps what the client passed to run(), for the test to compare.
    QString provider_;
    int platform_ = 0;

private:
    QJsonObject m_reply;
};

} // namespace

void PortalClientSignInTest::socialSignInRules()
{
    HeldSocialFlow flow(QJsonObject{{QStringLiteral("tokens"), m_fixture->issueTokens()}, {QStringLiteral("suggestPassword"), true}});
    // The result repeats "suggestPassword" from the flow's answer.
    QVERIFY(await(client().loginSocial(QStringLiteral("google"), &flow)));
    QCOMPARE(flow.provider_, QStringLiteral("google"));
    QCOMPARE(flow.platform_, 2);
    QVERIFY(client().signedIn());
    // Refused because a session is active; a provider sign-in does not replace it silently.
    QCOMPARE(failureText(client().loginSocial(QStringLiteral("yahoo"), &flow)), QStringLiteral("ابتدا از حساب فعلی خارج شوید."));

    // Another sign-in completes while the provider flow waits: the flow's tokens are refused.
    await(client().endLocalSession());
    HeldSocialFlow late(QJsonObject{{QStringLiteral("tokens"), m_fixture->issueTokens()}});
    // Cleared before the sign-in starts, otherwise the flow would answer without waiting.
    late.released = false;
    Started<bool> waiting(client().loginSocial(QStringLiteral("yahoo"), &late));
    const QJsonObject other = m_fixture->issueTokens();
    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::json(other));
    // The password sign-in completes while the provider flow is still polling, so the client's
    // state has changed by the time the flow answers.
    await(client().login(QStringLiteral("r"), QStringLiteral("p"), CaptchaChallenge{}, QStringLiteral("1")));
    late.released = true;
    // 5 ms cover the flow's 1 ms delay, so its loop wakes up, finds the flag set and returns.
    m_fixture->clock.advance(std::chrono::milliseconds(5));
    try {
        waiting.result();
        QFAIL("the late provider sign-in must fail");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), QStringLiteral("حساب تغییر کرده است؛ دوباره وارد شوید."));
    }
    // The session of the password sign-in is untouched by the refused tokens.
    QCOMPARE(client().currentSession()->accessToken(), other.value(QStringLiteral("accessToken")).toString());
}

void PortalClientSignInTest::registrationCompletion()
{
    server().reply("POST", api(QStringLiteral("Authentication/SetInitialPassword")), DevReply::json(m_fixture->issueTokens()));
    // The third argument is the choice to be remembered, here no; the empty last one stands for a
    // birth date that was not given.
    await(client().completeRegistration(QStringLiteral("reg-token"), QStringLiteral("Secret#1"), false, QString()));
    const QJsonObject body = server().requestsTo(api(QStringLiteral("Authentication/SetInitialPassword"))).last().jsonBody();
    QCOMPARE(body.value(QStringLiteral("token")).toString(), QStringLiteral("reg-token"));
    // The caller passes the password once, and the client fills in the repetition the server asks
    // for.
    QCOMPARE(body.value(QStringLiteral("rePassword")).toString(), QStringLiteral("Secret#1"));
    // An empty birth date is left out of the body and not sent as an empty string.
    QVERIFY(!body.contains(QStringLiteral("birthDate")));
    QVERIFY(client().signedIn());
    QVERIFY(!client().remember());
    // Not remembered: nothing stays in the vault.
    QVERIFY(!m_fixture->storedSession.has_value());

    // Still signed in from the first registration, so this one is refused before anything is
    // posted.
    QCOMPARE(failureText(client().completeRegistration(QStringLiteral("t"), QStringLiteral("p"), true, QStringLiteral("1369/02/11"))),
             QStringLiteral("ابتدا از حساب فعلی خارج شوید."));
    await(client().endLocalSession());

    // The server accepts the password but returns no tokens. The account may exist by now, so the
    // message points to the ordinary sign-in and does not suggest registering again.
    server().reply("POST", api(QStringLiteral("Authentication/SetInitialPassword")), DevReply::json(QStringLiteral("ok")));
    QCOMPARE(failureText(client().completeRegistration(QStringLiteral("t"), QStringLiteral("p"), true, QStringLiteral("1369/02/11"))),
             QStringLiteral("ورود به حساب جدید تأیید نشد؛ از بخش ورود استفاده کنید."));
    // The date goes out as it was typed, without conversion.
    QCOMPARE(server().requestsTo(api(QStringLiteral("Authentication/SetInitialPassword"))).last().jsonBody().value(QStringLiteral("birthDate")).toString(),
             QStringLiteral("1369/02/11"));
    QVERIFY(!client().signedIn());
}

void PortalClientSignInTest::registrationStartSolvesItsProof()
{
    server().route("POST", api(QStringLiteral("Altcha/Create")), [](const RecordedRequest &) {
        return DevReply::json(DevAltcha::challengeText(QStringLiteral("registration")));
    });
    // Echoes stage and mobile from the request, which lets the answer show what the client really
    // sent.
    server().route("POST", api(QStringLiteral("Authentication/Register")), [](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        if (!DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(), QStringLiteral("registration")))
            return DevReply::failure(QStringLiteral("bad proof"));
        return DevReply::json(QJsonObject{{QStringLiteral("stage"), body.value(QStringLiteral("stage"))},
                                          {QStringLiteral("mobile"), body.value(QStringLiteral("mobile"))}});
    });
    const QJsonObject answer = await(client().beginRegistration(toOrderedJson(QJsonObject{{QStringLiteral("mobile"), QStringLiteral("09120000000")}})));
    // The caller supplied only the mobile number, so the stage was added by the client.
    QCOMPARE(answer.value(QStringLiteral("stage")).toInt(), 1);
    QCOMPARE(answer.value(QStringLiteral("mobile")).toString(), QStringLiteral("09120000000"));

    // The proof still succeeds here, so the message comes from the form of the registration
    // answer: a number where an object is needed.
    server().route("POST", api(QStringLiteral("Authentication/Register")), [](const RecordedRequest &) { return DevReply::json(5); });
    QCOMPARE(failureText(client().beginRegistration(OrderedJson::object())), QStringLiteral("پاسخ عضویت معتبر نیست؛ نسخهٔ سرور را بررسی کنید."));
    // Now the challenge itself is missing, which gives a different message from that of a bad
    // registration answer.
    server().reply("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(QJsonValue::Null));
    QCOMPARE(failureText(client().beginRegistration(OrderedJson::object())), QStringLiteral("تأیید امنیتی عضویت در دسترس نیست."));
}

void PortalClientSignInTest::quickUnlockIsNeverEnrolledHere()
{
    // Both calls need a session, but each has its own text when there is none.
    QCOMPARE(failureText(client().enableBiometricUnlock()), QStringLiteral("ابتدا با حساب سایت وارد شوید."));
    QCOMPARE(failureText(client().disableBiometricUnlock()), QStringLiteral("ابتدا وارد حساب شوید."));
    m_fixture->signIn();
    // Kept for the final comparison, which expects the vault to hold exactly this text again.
    const QString record = *m_fixture->storedSession;
    // Enrolment succeeds on the server, so the failure that follows arises on the client's side,
    // when a credential already exists that has to be withdrawn.
    server().reply("POST", api(QStringLiteral("DeviceLogin/Enroll")),
                   DevReply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("dev-1")}, {QStringLiteral("credential"), QStringLiteral("cred")}}));
    server().reply("POST", api(QStringLiteral("DeviceLogin/Forget")), DevReply::json(QJsonValue::Null));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(client().enableBiometricUnlock()));
    // The credential is forgotten and the plain remembered session is back.
    QCOMPARE(server().requestsTo(api(QStringLiteral("DeviceLogin/Forget"))).last().jsonBody().value(QStringLiteral("credential")).toString(),
             QStringLiteral("cred"));
    QVERIFY(client().remember());
    QCOMPARE(m_fixture->storedSession, std::optional<QString>(record));
}

void PortalClientSignInTest::profilePictureUploads()
{
    m_fixture->signIn();
    server().reply("POST", api(QStringLiteral("ProfileImage/Upload")), DevReply::json(QJsonValue::Null));
    server().reply("POST", api(QStringLiteral("ProfileImage/Remove")), DevReply::json(QJsonValue::Null));
    const QString tooBig = QStringLiteral("تصویر باید کمتر از دو مگابایت باشد.");
    // 2097152 bytes are 2 MiB, so this picture is one byte over the limit. An empty one gets the
    // same message, and neither is sent.
    QCOMPARE(failureText(client().uploadProfileImage(QByteArray(2097153, 'x'))), tooBig);
    QCOMPARE(failureText(client().uploadProfileImage(QByteArray())), tooBig);
    QCOMPARE(server().requestCount(api(QStringLiteral("ProfileImage/Upload"))), 0);
    QCOMPARE(client().profileImageVersion(), 0);

    // Exactly at the limit, which is still accepted.
    const QByteArray picture(2097152, 'p');
    await(client().uploadProfileImage(picture));
    // The version starts at 0 and rises after each change the server has accepted, the removal
    // below included; the refused uploads left it alone.
    QCOMPARE(client().profileImageVersion(), 1);
    const RecordedRequest upload = server().requestsTo(api(QStringLiteral("ProfileImage/Upload"))).last();
    const QByteArray type = upload.header("Content-Type");
    QVERIFY(type.startsWith("multipart/form-data; boundary=vesk-profile-"));
    // 9 is the length of "boundary=", so what remains is the bare boundary that the following
    // checks look for in the body.
    const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    QVERIFY(upload.body.startsWith(QByteArray("--" + boundary + "\r\n")));
    QVERIFY(upload.body.contains("name=\"file\"; filename=\"profile-image\""));
    QVERIFY(upload.body.contains(picture));
    // The last delimiter carries two extra hyphens; without them a multipart body counts as
    // unfinished.
    QVERIFY(upload.body.endsWith(QByteArray("\r\n--" + boundary + "--\r\n")));

    await(client().removeProfileImage());
    QCOMPARE(client().profileImageVersion(), 2);
    QVERIFY(server().requestsTo(api(QStringLiteral("ProfileImage/Remove"))).last().body.isEmpty());
}

void PortalClientSignInTest::mediaLibraryUploadChecks_data()
{
    // "sent" is the expected outcome: true means one upload and no failure, false means no request
    // and the common refusal text. Each refused row breaks a single rule, so a missing check shows
    // up under its row's name.
    QTest::addColumn<QSet<qint64>>("permissions");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    // Console access together with the media permission; the last row leaves out the first of the
    // two.
    const QSet<qint64> editor{1078, 1012};
    QTest::newRow("accepted") << editor << QStringLiteral("/files/cms/news") << QStringLiteral("jpg") << 100 << true;
    // 512 characters are the longest path accepted, and the next row is one longer.
    QTest::newRow("path of 512") << editor << QString(512, QLatin1Char('p')) << QStringLiteral("webp") << 100 << true;
    QTest::newRow("path of 513") << editor << QString(513, QLatin1Char('p')) << QStringLiteral("png") << 100 << false;
    // The path becomes the content of a multipart field, and a path containing a line break is
    // refused.
    QTest::newRow("line break in path") << editor << QStringLiteral("/a\n/b") << QStringLiteral("png") << 100 << false;
    // Extensions are compared with their case: "jpg" passes, "JPG" does not.
    QTest::newRow("capital extension") << editor << QStringLiteral("/a") << QStringLiteral("JPG") << 100 << false;
    QTest::newRow("unknown extension") << editor << QStringLiteral("/a") << QStringLiteral("gif") << 100 << false;
    QTest::newRow("empty picture") << editor << QStringLiteral("/a") << QStringLiteral("png") << 0 << false;
    // 10 MiB are 10485760 bytes, so this is one byte too many.
    QTest::newRow("over 10 MiB") << editor << QStringLiteral("/a") << QStringLiteral("png") << 10485761 << false;
    QTest::newRow("1012 without the console") << QSet<qint64>{1012} << QStringLiteral("/a") << QStringLiteral("png") << 100 << false;
}

void PortalClientSignInTest::mediaLibraryUploadChecks()
{
    QFETCH(QSet<qint64>, permissions);
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(int, size);
    QFETCH(bool, sent);
    m_fixture->signIn(permissions);
    server().reply("POST", api(QStringLiteral("FileManager/Upload")), DevReply::json(QJsonObject{{QStringLiteral("path"), QStringLiteral("/files/cms/a.png")}}));
    // A size of 0 gives an empty array, which is how the row for an empty picture reaches the
    // client.
    const QString failure = failureText(client().uploadCmsImage(path, QByteArray(size, 'i'), extension));
    QCOMPARE(server().requestCount(api(QStringLiteral("FileManager/Upload"))), sent ? 1 : 0);
    // All refusals share one message, so the row's name is what tells them apart.
    QCOMPARE(failure, sent ? QString() : QStringLiteral("تصویر یا دسترسی بارگذاری معتبر نیست."));
    if (sent) {
        const RecordedRequest upload = server().requestsTo(api(QStringLiteral("FileManager/Upload"))).last();
        // The path is sent in a field of its own as plain UTF-8 text, closed by the line break
        // that precedes the next delimiter.
        QVERIFY(upload.body.contains(QByteArray("name=\"path\"\r\n\r\n" + path.toUtf8() + "\r\n")));
        QVERIFY(upload.header("Content-Type").startsWith("multipart/form-data; boundary=vesk-"));
    }
}

void PortalClientSignInTest::mediaLibraryAnswerMustBeACmsPath()
{
    m_fixture->signIn({1000});
    server().reply("POST", api(QStringLiteral("FileManager/Upload")), DevReply::json(QJsonObject{{QStringLiteral("path"), QStringLiteral("/files/cms/n/1.png")}}));
    QCOMPARE(await(client().uploadCmsImage(QStringLiteral("/n"), QByteArray("png"), QStringLiteral("png"))), QStringLiteral("/files/cms/n/1.png"));
    // The upload itself succeeds here, but the returned path lies outside /files/cms/, so the
    // client reports a failure and does not hand the path to the caller.
    server().reply("POST", api(QStringLiteral("FileManager/Upload")), DevReply::json(QJsonObject{{QStringLiteral("path"), QStringLiteral("/etc/passwd")}}));
    QCOMPARE(failureText(client().uploadCmsImage(QStringLiteral("/n"), QByteArray("png"), QStringLiteral("png"))),
             QStringLiteral("مسیر تصویر بارگذاری‌شده تأیید نشد."));
}

void PortalClientSignInTest::corporateDocumentChecks()
{
    m_fixture->signIn({1078, 1119});
    server().reply("POST", api(QStringLiteral("CorporateDocument/Upload")), DevReply::json(QJsonObject{{QStringLiteral("id"), 8}}));
    // Makes metadata whose compact JSON text has exactly the given number of bytes, by padding the
    // title.
    auto metadataOfBytes = [](int bytes, const QString &type) {
        QJsonObject metadata{{QStringLiteral("data"), QJsonObject{{QStringLiteral("contentType"), type}}}, {QStringLiteral("title"), QString()}};
        // Measured with an empty title, so it covers everything but the padding. For "text/html"
        // it is 47 bytes.
        const int base = int(QJsonDocument(metadata).toJson(QJsonDocument::Compact).size());
        // Persian letters take two bytes each in UTF-8.
        QString title(( bytes - base) / 2, QChar(0x0633));
        // An odd remainder cannot be filled with two-byte letters. For 200 bytes and "text/html",
        // 200 - 47 = 153: 76 letters give 152 bytes and the "a" supplies the last one.
        if ((bytes - base) % 2)
            title += QLatin1Char('a');
        metadata.insert(QStringLiteral("title"), title);
        return toOrderedJson(metadata);
    };
    // The padding makes this about half as many characters as bytes, so a limit that counted
    // characters would let the 16385-byte case below through.
    const OrderedJson atLimit = metadataOfBytes(16384, QStringLiteral("application/pdf"));
    // Confirms that the ordered form has the size measured with QJsonDocument; otherwise the
    // boundary cases would test some other length.
    QCOMPARE(orderedJsonText(atLimit).size(), 16384);
    QCOMPARE(await(client().uploadCorporateDocument(atLimit, QByteArray("%PDF"))), QJsonValue(QJsonObject{{QStringLiteral("id"), 8}}));
    const RecordedRequest upload = server().requestsTo(api(QStringLiteral("CorporateDocument/Upload"))).last();
    // File name and part type both follow from the "contentType" in the metadata.
    QVERIFY(upload.body.contains("filename=\"document.pdf\"\r\nContent-Type: application/pdf\r\n"));

    const QString refused = QStringLiteral("فایل یا دسترسی بارگذاری معتبر نیست.");
    QCOMPARE(failureText(client().uploadCorporateDocument(metadataOfBytes(16385, QStringLiteral("application/pdf")), QByteArray("%PDF"))), refused);
    QCOMPARE(failureText(client().uploadCorporateDocument(atLimit, QByteArray())), refused);
    // Metadata must be an object; an array is refused although it is valid JSON and small.
    QCOMPARE(failureText(client().uploadCorporateDocument(OrderedJson::array(), QByteArray("%PDF"))), refused);
    // Size, content and permissions are all in order here, so only the type is left to object to,
    // and it has its own message.
    QCOMPARE(failureText(client().uploadCorporateDocument(metadataOfBytes(200, QStringLiteral("text/html")), QByteArray("<x>"))),
             QStringLiteral("نوع سند مجاز نیست."));
    // Just the first upload was sent; the four refusals happened on the client.
    QCOMPARE(server().requestCount(api(QStringLiteral("CorporateDocument/Upload"))), 1);
}

void PortalClientSignInTest::corporateDocumentMetadataKeepsItsOrder()
{
    // The server reads the metadata's members in the order they were written, which a
    // sorted JSON object would lose ("ownerKind" before "altchaToken" before "data").
    m_fixture->signIn({1078, 1119});
    server().reply("POST", api(QStringLiteral("CorporateDocument/Upload")), DevReply::json(QJsonObject{{QStringLiteral("id"), 8}}));
    OrderedJson metadata = OrderedJson::object();
    // The members are deliberately not in alphabetical order. A sorting object would move
    // "altchaToken" to the front and, inside "data", "contentType" ahead of "title".
    metadata["ownerKind"] = 4;
    metadata["ownerId"] = "m-1";
    metadata["requestId"] = "r-1";
    metadata["altchaToken"] = "t";
    metadata["data"] = OrderedJson::object();
    metadata["data"]["title"] = "x";
    metadata["data"]["contentType"] = "image/png";
    // The eight bytes of the PNG signature, matching the declared type.
    await(client().uploadCorporateDocument(metadata, QByteArray("\x89PNG\r\n\x1a\n")));
    const RecordedRequest upload = server().requestsTo(api(QStringLiteral("CorporateDocument/Upload"))).last();
    // Compares the raw bytes, since parsing the metadata first would hide a changed order.
    QVERIFY(upload.body.contains(
        "name=\"metadata\"\r\nContent-Type: application/json\r\n\r\n"
        "{\"ownerKind\":4,\"ownerId\":\"m-1\",\"requestId\":\"r-1\",\"altchaToken\":\"t\","
        "\"data\":{\"title\":\"x\",\"contentType\":\"image/png\"}}\r\n"));
    // The extension follows the type: .png here, .pdf in the test above.
    QVERIFY(upload.body.contains("filename=\"document.png\"\r\nContent-Type: image/png\r\n"));
}

void PortalClientSignInTest::contactFormSignedOutAndIn()
{
    // The purpose contains the form's id as the client sent it, so a proof holds for that form
    // alone.
    server().route("POST", api(QStringLiteral("Altcha/Create")), [](const RecordedRequest &request) {
        const int form = request.jsonBody().value(QStringLiteral("dynamicFormId")).toInt();
        return DevReply::json(DevAltcha::challengeText(QStringLiteral("dynamic-form:%1").arg(form)));
    });
    // Shared between the handler and the test, which reads the count at the end.
    auto accepted = std::make_shared<std::atomic<int>>(0);
    server().route("POST", api(QStringLiteral("DynamicForm/Submit")), [accepted](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const QString purpose = QStringLiteral("dynamic-form:%1").arg(body.value(QStringLiteral("dynamicFormId")).toInt());
        if (!DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(), purpose))
            return DevReply::failure(QStringLiteral("bad proof"));
        // Counts only submissions whose proof was verified.
        ++*accepted;
        return DevReply::json(QJsonValue::Null);
    });
    // Text and a number together, to show that values keep their JSON types on the way.
    const QJsonArray values{QStringLiteral("سلام"), 5};
    await(client().sendContactForm(12, values, false));
    RecordedRequest sent = server().requestsTo(api(QStringLiteral("DynamicForm/Submit"))).last();
    // A signed-out form goes out without a token; the proof of work is all that accompanies it.
    QVERIFY(!sent.hasHeader("Authorization"));
    QCOMPARE(sent.jsonBody().value(QStringLiteral("values")).toArray(), values);
    QCOMPARE(sent.jsonBody().value(QStringLiteral("dynamicFormId")).toInt(), 12);

    m_fixture->signIn();
    await(client().sendContactForm(12, values, true));
    sent = server().requestsTo(api(QStringLiteral("DynamicForm/Submit"))).last();
    // The same form sent with a session carries the token and still needs its proof, as the count
    // of 2 below shows.
    QVERIFY(sent.header("Authorization").startsWith("Bearer "));
    QCOMPARE(accepted->load(), 2);
}

void PortalClientSignInTest::contactFormRefusals()
{
    // The form requires an account and nobody is signed in, so the client refuses before it
    // requests a challenge.
    QCOMPARE(failureText(client().sendContactForm(3, QJsonArray(), true)), QStringLiteral("برای ارسال این فرم ابتدا وارد حساب شوید."));
    server().reply("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(7));
    QCOMPARE(failureText(client().sendContactForm(3, QJsonArray(), false)), QStringLiteral("تأیید امنیتی فرم دریافت نشد."));
    // A challenge for form 4 where form 3 is being sent: the purposes differ, and the proof is not
    // solved.
    server().reply("POST", api(QStringLiteral("Altcha/Create")), DevReply::json(DevAltcha::challengeText(QStringLiteral("dynamic-form:4"))));
    QCOMPARE(failureText(client().sendContactForm(3, QJsonArray(), false)), QStringLiteral("تأیید امنیتی فرم انجام نشد؛ دوباره تلاش کنید."));

    // Signing in while the proof of a signed-out form is solved: the form is not sent.
    server().reply("POST", api(QStringLiteral("Altcha/Create")),
                   DevReply::json(DevAltcha::challengeText(QStringLiteral("dynamic-form:3"))).withGate(QStringLiteral("challenge")));
    Started<void> sending(client().sendContactForm(3, QJsonArray(), false));
    // The third challenge request: the two attempts above made one each, while the first refusal
    // made none.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Altcha/Create"))), 3);
    // Happens while the challenge is held, so the account changes between the start of the
    // operation and its post.
    m_fixture->signIn();
    server().releaseGate(QStringLiteral("challenge"));
    try {
        sending.result();
        QFAIL("the form must not be sent for another account");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), QStringLiteral("حساب تغییر کرده است؛ فرم را دوباره بررسی کنید."));
    }
    // None of the four attempts in this test posted the form.
    QCOMPARE(server().requestCount(api(QStringLiteral("DynamicForm/Submit"))), 0);
}

// Every post under a proof of work sends its challenge request and its post byte for byte as the
// server expects: the answer last where the members keep their order, sorted in where not.
void PortalClientSignInTest::proofPostsKeepTheirBytes()
{
    // The answer to a proof is not known beforehand, so it is read from the sent body and put into
    // the expected text. "(none)" replaces a missing one; otherwise an empty answer would match
    // itself and the comparison would pass.
    const auto answerOf = [](const RecordedRequest &request) {
        const QByteArray answer = request.jsonBody().value(QStringLiteral("altchaToken")).toString().toUtf8();
        return answer.isEmpty() ? QByteArray("(none)") : answer;
    };

    serveProofs(QStringLiteral("password-login"), QStringLiteral("Authentication/GenerateToken"));
    await(client().loginInvisible(QStringLiteral(" reader "), QStringLiteral("pw")));
    RecordedRequest challenge = server().requestsTo(api(QStringLiteral("Altcha/Create"))).last();
    RecordedRequest posted = server().requestsTo(api(QStringLiteral("Authentication/GenerateToken"))).last();
    QCOMPARE(challenge.body, QByteArray(R"({"purpose":"password-login"})"));
    // A QJsonObject writes its keys sorted, so the proof comes first here.
    QCOMPARE(posted.body, R"({"altchaToken":")" + answerOf(posted) + R"(","password":"pw","userName":"reader"})");

    // The route from serveProofs() is bound to "password-login", so each further flow needs a
    // challenge for its own purpose.
    server().route("POST", api(QStringLiteral("Altcha/Create")), [](const RecordedRequest &) {
        return DevReply::json(DevAltcha::challengeText(QStringLiteral("registration")));
    });
    server().reply("POST", api(QStringLiteral("Authentication/Register")), DevReply::json(QJsonObject{{QStringLiteral("stage"), 1}}));
    // "mobile" stands before "email", an order that sorting would reverse.
    OrderedJson identity = OrderedJson::object();
    identity["mobile"] = "09120000000";
    identity["email"] = "a@example.org";
    await(client().beginRegistration(std::move(identity)));
    challenge = server().requestsTo(api(QStringLiteral("Altcha/Create"))).last();
    posted = server().requestsTo(api(QStringLiteral("Authentication/Register"))).last();
    QCOMPARE(challenge.body, QByteArray(R"({"purpose":"registration"})"));
    // The caller's members come first and unchanged, then the client appends the stage and finally
    // the proof.
    QCOMPARE(posted.body,
             R"({"mobile":"09120000000","email":"a@example.org","stage":1,"altchaToken":")" + answerOf(posted) + R"("})");

    server().route("POST", api(QStringLiteral("Altcha/Create")), [](const RecordedRequest &) {
        return DevReply::json(DevAltcha::challengeText(QStringLiteral("dynamic-form:12")));
    });
    server().reply("POST", api(QStringLiteral("DynamicForm/Submit")), DevReply::json(QJsonValue::Null));
    // The session from the sign-in at the top of this test is still active, which sending with an
    // account requires.
    await(client().sendContactForm(12, QJsonArray{QStringLiteral("hi"), 5}, true));
    challenge = server().requestsTo(api(QStringLiteral("Altcha/Create"))).last();
    posted = server().requestsTo(api(QStringLiteral("DynamicForm/Submit"))).last();
    // A form's challenge is requested by its id, not by a purpose string as in the other two
    // flows.
    QCOMPARE(challenge.body, QByteArray(R"({"dynamicFormId":12})"));
    // Sorted again, with the proof ahead of the id and the values.
    QCOMPARE(posted.body, R"({"altchaToken":")" + answerOf(posted) + R"(","dynamicFormId":12,"values":["hi",5]})");
}

// Provides main() without a GUI. The .moc include below it brings in the meta-object code for the
// Q_OBJECT class defined in this source file.
KORVATH_TEST_GUILESS_MAIN(PortalClientSignInTest)
#include "portal_client_sign_in_test.moc"

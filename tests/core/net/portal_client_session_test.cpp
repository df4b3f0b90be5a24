// Sessions of the client against the stand-in server: restore, renewal, sign-out, local end,
// the channel-sync token and the permission queries.
#include "channel_sync/sync_client.h"
#include "core/net/sync_error.h"
#include "core/channel/method_channel.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

const QString sessionInvalid = QStringLiteral("نشست معتبر نیست؛ دوباره وارد شوید.");

QJsonObject profileOf(const QString &name)
{
    return QJsonObject{{QStringLiteral("userName"), name}, {QStringLiteral("isShareholder"), false}};
}

} // namespace

// QtTest calls init() before and cleanup() after each test function, and again for each data row,
// so every case gets its own server, client, clock and vault. The tests steer the client from
// outside: they set storedSession or vaultFails, hold server answers behind gates and advance the
// fixture's clock.
class PortalClientSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Dropping the fixture destroys the server and client together. Until the next init() the
    // pointer is null, so client() and server() must not be called in between.
    void cleanup() { m_fixture.reset(); }

    void emptyVaultSendsNothing();
    void restoresAnAccountRecord();
    void restoreOfBadRecords_data();
    void restoreOfBadRecords();
    void restoreReplacesADeviceRecord();
    void rejectedDeviceRecordClearsTheWholeVault();
    void vaultReadFailureIsPassedOnQuietly();
    void serverFailureDuringRestoreKeepsTheSession();
    void rejectedRenewalEndsTheSession();
    void renewalTimeOutKeepsTheSession();
    void renewalAfterSignOutIsDropped();
    void signOutEndsTheSessionWhateverTheServerSays();
    void signOutSurvivesARenewalDuringItsRequest();
    void signOutDoesNotUndoALaterSignIn();
    void endLocalSessionNotifiesEvenWhenTheVaultFails();
    void syncTokenRules();
    void permissionQueriesWaitForTheProfile();
    void lateProfileOfAnOldSessionIsDropped();

private:
    // Dereferences the fixture unchecked, as does server(), so both are valid only between init()
    // and cleanup().
    PortalClient &client() { return *m_fixture->client; }
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    // Not part of init(): a test that expects a renewal to succeed has to call this itself before
    // the client asks for one.
    void serveRenewals();

    std::unique_ptr<PortalFixture> m_fixture;
};

void PortalClientSessionTest::init()
{
    // Must come first, because server() below reaches into the new fixture.
    m_fixture = std::make_unique<PortalFixture>();
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")), DevReply::json(profileOf(QStringLiteral("reader"))));
    // The revision is the value restoresAnAccountRecord() waits for in the settings object, so the
    // two have to change together.
    server().reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                   DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")},
                                              {QStringLiteral("revision"), 3},
                                              {QStringLiteral("biometricLoginEnabled"), false}}));
    // Sign-out succeeds by default. Tests that need an error or a delay register another answer
    // for the same action.
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
}

void PortalClientSessionTest::serveRenewals()
{
    // The handler runs long after this method has returned, so it captures a pointer to the
    // fixture's token issuer, which lives as long as the server beside it, and not a reference to
    // a local.
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("POST", api(QStringLiteral("Authentication/RefreshToken")), [tokens](const RecordedRequest &) {
        // The expiry is taken from the system clock, not from the fixture's clock that the tests
        // advance.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        // Every answer is issued under a newSid(), so the access token differs from the one it
        // replaces. syncTokenRules() relies on that difference.
        return DevReply::json(QJsonObject{
            {QStringLiteral("accessToken"), tokens->issue({QStringLiteral("reader"), devserver::DevTokens::newSid(), {}, expires})},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-renewed")},
            {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
}

void PortalClientSessionTest::emptyVaultSendsNothing()
{
    // The spy has to be connected before restore() starts, or an early emission would be missed.
    QSignalSpy changed(&client(), &PortalClient::changed);
    await(client().restore());
    // Profile and settings answers are ready from init(), so a count of zero shows that the client
    // did not ask, not that the server had nothing to say.
    QCOMPARE(server().requests().size(), 0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!client().signedIn());
}

void PortalClientSessionTest::restoresAnAccountRecord()
{
    const QJsonObject tokens = m_fixture->issueTokens({1000});
    m_fixture->storedSession = PortalFixture::accountRecord(tokens);
    // Generations are compared relative to a value read beforehand, which keeps the test
    // independent of where the counter starts.
    const int before = client().generation();
    QSignalSpy changed(&client(), &PortalClient::changed);
    await(client().restore());
    QVERIFY(client().signedIn());
    QCOMPARE(client().currentSession()->accessToken(), tokens.value(QStringLiteral("accessToken")).toString());
    QCOMPARE(client().generation(), before + 1);
    // A session that came out of the vault counts as remembered without anyone choosing it again.
    QVERIFY(client().remember());
    QCOMPARE(client().profile()->value(QStringLiteral("userName")).toString(), QStringLiteral("reader"));
    // Just a lower bound: a successful restore may notify more than once, while the tests for
    // ending a session demand an exact count.
    QVERIFY(changed.count() >= 1);
    // The record is written back in the canonical form.
    const QJsonObject stored = QJsonDocument::fromJson(m_fixture->storedSession->toUtf8()).object();
    QCOMPARE(stored.value(QStringLiteral("kind")).toString(), QStringLiteral("vesk-account-v1"));
    // Comparing parsed objects leaves key order and spacing out of the check.
    QCOMPARE(stored.value(QStringLiteral("tokens")).toObject(), tokens);
    // The account settings were attached and adopted (revision 3, dark).
    KORVATH_TRY_COMPARE(m_fixture->settings->revision(), 3);
}

void PortalClientSessionTest::restoreOfBadRecords_data()
{
    // "throws" separates two outcomes: a well-formed record of an unknown kind is discarded
    // silently, while a record that cannot be read as a session is discarded and reported by an
    // exception.
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("throws");
    QTest::newRow("unknown kind") << QStringLiteral(R"({"kind":"vesk-other-v9","x":1})") << false;
    QTest::newRow("not JSON") << QStringLiteral("{{{") << true;
    QTest::newRow("a list") << QStringLiteral("[1,2]") << true;
    QTest::newRow("tokens not an object") << QStringLiteral(R"({"kind":"vesk-account-v1","tokens":"x"})") << true;
    QTest::newRow("tokens missing a key") << QStringLiteral(R"({"kind":"vesk-account-v1","tokens":{"accessToken":"a"}})") << true;
    // Inside the raw string \r\n are JSON escapes, so the record parses and the token then holds a
    // real line break. Sent in an Authorization header, such a token would begin a second header
    // line, so it must be refused although all three keys are present.
    QTest::newRow("token with a line break")
        << QStringLiteral(R"({"kind":"vesk-account-v1","tokens":{"accessToken":"abc\r\nX-Injected: yes","refreshToken":"r","expiresAt":4102444800}})")
        << true;
}

void PortalClientSessionTest::restoreOfBadRecords()
{
    QFETCH(QString, record);
    QFETCH(bool, throws);
    m_fixture->storedSession = record;
    QSignalSpy changed(&client(), &PortalClient::changed);
    // Rows differ in whether they throw, so the outcome is kept in a flag and compared with the
    // column afterwards.
    bool threw = false;
    try {
        await(client().restore());
    } catch (const std::exception &) {
        threw = true;
    }
    QCOMPARE(threw, throws);
    QVERIFY(!client().signedIn());
    // The record is removed in every row, also when restore() throws; otherwise the next start
    // would stumble over it again.
    QVERIFY(!m_fixture->storedSession.has_value());
    // One notification per row, whether or not an exception follows.
    QCOMPARE(changed.count(), 1);
    // The text alone decides. No token from a bad record reaches the server.
    QCOMPARE(server().requests().size(), 0);
}

void PortalClientSessionTest::restoreReplacesADeviceRecord()
{
    const QJsonObject tokens = m_fixture->issueTokens();
    // The device record holds an id and a credential but no tokens; the client trades them here
    // for the tokens it then signs in with.
    server().reply("POST", api(QStringLiteral("DeviceLogin/Resume")), DevReply::json(tokens));
    m_fixture->storedSession = QStringLiteral(R"({"kind":"vesk-device-v1","id":"d1","credential":"secret-credential"})");
    await(client().restore());
    QVERIFY(client().signedIn());
    QCOMPARE(server().requestsTo(api(QStringLiteral("DeviceLogin/Resume"))).last().jsonBody().value(QStringLiteral("credential")).toString(),
             QStringLiteral("secret-credential"));
    // There is no access token yet at this point, so the credential in the body is the sole proof
    // of identity.
    QVERIFY(!server().requestsTo(api(QStringLiteral("DeviceLogin/Resume"))).last().hasHeader("Authorization"));
    QVERIFY(m_fixture->storedSession);
    // The vault now holds an account record with the new tokens in place of the device record.
    // Both sides are parsed, so formatting does not matter.
    QCOMPARE(QJsonDocument::fromJson(m_fixture->storedSession->toUtf8()).object(),
             QJsonDocument::fromJson(PortalFixture::accountRecord(tokens).toUtf8()).object());
}

void PortalClientSessionTest::rejectedDeviceRecordClearsTheWholeVault()
{
    server().reply("POST", api(QStringLiteral("DeviceLogin/Resume")), DevReply::empty(401));
    m_fixture->storedSession = QStringLiteral(R"({"kind":"vesk-device-v1","id":"d1","credential":"c"})");
    try {
        await(client().restore());
        // Reached only when restore() did not throw. QFAIL returns from the test function here, so
        // the handler below sees just the client's own exception.
        QFAIL("a rejected device record must fail the restore");
    } catch (const PortalFailure &failure) {
        // sessionEnded() marks a final refusal of the credentials, in contrast to the 503 case
        // below, where the session is kept.
        QVERIFY(failure.sessionEnded());
    }
    QVERIFY(!client().signedIn());
    QVERIFY(!m_fixture->storedSession.has_value());
}

void PortalClientSessionTest::vaultReadFailureIsPassedOnQuietly()
{
    m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
    // The record is placed in the fixture directly, not through the channel, so switching the
    // vault to failing does not affect the setup.
    m_fixture->vaultFails = true;
    QSignalSpy changed(&client(), &PortalClient::changed);
    QVERIFY_THROWS_EXCEPTION(PlatformException, await(client().restore()));
    QCOMPARE(changed.count(), 0);
    // One read and nothing more: an unreadable vault must not be treated like a bad record, which
    // would be cleared. The stored session survives for a later attempt.
    QCOMPARE(m_fixture->hostCalls, QStringList{QStringLiteral("read")});
    QVERIFY(m_fixture->storedSession.has_value());
}

void PortalClientSessionTest::serverFailureDuringRestoreKeepsTheSession()
{
    // Takes the place of the working profile answer from init().
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")), DevReply::empty(503));
    const QString record = PortalFixture::accountRecord(m_fixture->issueTokens());
    m_fixture->storedSession = record;
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(client().restore()));
    // The exception reports the missing profile, not a lost session. A 503 says nothing about the
    // tokens, so the client stays signed in without a profile and the record stays as it was.
    QVERIFY(client().signedIn());
    QVERIFY(!client().profile());
    QCOMPARE(m_fixture->storedSession, record);
}

void PortalClientSessionTest::rejectedRenewalEndsTheSession()
{
    m_fixture->signIn({}, 3600);
    server().reply("POST", api(QStringLiteral("Authentication/RefreshToken")),
                   DevReply::failure(QStringLiteral("توکن تازهسازی نامعتبر یا منقضی شده است")));
    // 3590 of 3600 seconds pass, leaving 10. That is close enough to expiry for an ordinary
    // request to renew the token first; with 50 seconds left it would not.
    m_fixture->clock.advance(std::chrono::seconds(3600 - 10));
    QSignalSpy changed(&client(), &PortalClient::changed);
    const int before = client().generation();
    try {
        await(client().read(core::endpoints::holdings));
        QFAIL("the rejected renewal must fail the request");
    } catch (const PortalFailure &failure) {
        QVERIFY(failure.sessionEnded());
        // The server's own text reaches the user unchanged.
        QCOMPARE(failure.userMessage(), QStringLiteral("توکن تازهسازی نامعتبر یا منقضی شده است"));
    }
    QVERIFY(!client().signedIn());
    QVERIFY(!client().profile());
    // The rejected renewal counts as one end of session: one generation step and, below, one
    // notification.
    QCOMPARE(client().generation(), before + 1);
    QVERIFY(!m_fixture->storedSession.has_value());
    QCOMPARE(changed.count(), 1);
    // The renewal runs ahead of the request that needed it, so its rejection keeps the holdings
    // request from being sent at all.
    QCOMPARE(server().requestCount(api(QStringLiteral("Shareholder/Mine"))), 0);
}

void PortalClientSessionTest::renewalTimeOutKeepsTheSession()
{
    m_fixture->signIn({}, 3600);
    const QString record = *m_fixture->storedSession;
    // This gate is never released, so the renewal is received but stays unanswered.
    server().reply("POST", api(QStringLiteral("Authentication/RefreshToken")), DevReply::json(1).withGate(QStringLiteral("never")));
    m_fixture->clock.advance(std::chrono::seconds(3600 - 10));
    // Started runs the task without waiting for it, which leaves the test free to move the clock.
    // result() later waits for the end and passes on the exception.
    Started<QJsonValue> started(client().read(core::endpoints::holdings));
    // The clock may move only after the renewal has arrived; advanced earlier, the time would pass
    // before the request was waiting for its answer.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    // 26 seconds outlast the request's time limit. The clock is now at 3590 + 26 = 3616 seconds,
    // past the token's expiry, and still the session is kept, because silence is not a rejection.
    m_fixture->clock.advance(std::chrono::seconds(26));
    QVERIFY_THROWS_EXCEPTION(PortalFailure, started.result());
    QVERIFY(client().signedIn());
    QCOMPARE(m_fixture->storedSession, record);
}

void PortalClientSessionTest::renewalAfterSignOutIsDropped()
{
    m_fixture->signIn({}, 3600);
    serveRenewals();
    // Covers the first renewal and holds it at the gate; a later one would fall through to the
    // route from serveRenewals().
    server().replyOnce("POST", api(QStringLiteral("Authentication/RefreshToken")),
                       DevReply::json(m_fixture->issueTokens()).withGate(QStringLiteral("renewal")));
    m_fixture->clock.advance(std::chrono::seconds(3600 - 10));
    Started<QJsonValue> started(client().read(core::endpoints::holdings));
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    // Completes while the renewal is still held, so signing out does not wait for it.
    await(client().logout());
    server().releaseGate(QStringLiteral("renewal"));
    // The renewal now succeeds on the server, but for a session that is gone. The waiting request
    // fails, and the new tokens reach neither the client nor the vault.
    QVERIFY_THROWS_EXCEPTION(PortalFailure, started.result());
    QVERIFY(!client().signedIn());
    QVERIFY(!m_fixture->storedSession.has_value());
}

void PortalClientSessionTest::signOutEndsTheSessionWhateverTheServerSays()
{
    m_fixture->signIn();
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::empty(500));
    const int before = client().generation();
    QSignalSpy changed(&client(), &PortalClient::changed);
    // Awaited without a try block: an error from the server must not come out of logout().
    await(client().logout());
    QVERIFY(!client().signedIn());
    QVERIFY(!client().remember());
    QCOMPARE(client().generation(), before + 1);
    QVERIFY(!m_fixture->storedSession.has_value());
    // The settings object lets go of the account as well, so the next account does not inherit its
    // owner.
    QVERIFY(!m_fixture->settings->accountOwner().has_value());
    QCOMPARE(changed.count(), 1);
    QVERIFY(SyncClient::of(client().vantraPublicationRelay())->isDisconnected());

    // Signed out already: only the local part, without notifying.
    await(client().logout());
    // The generation rises even when there is no session to end, while the notification count
    // stays at one.
    QCOMPARE(client().generation(), before + 2);
    QCOMPARE(changed.count(), 1);
}

void PortalClientSessionTest::signOutSurvivesARenewalDuringItsRequest()
{
    // Within a minute of expiry the channel-sync token renews; requests would not yet.
    m_fixture->signIn({}, 50);
    serveRenewals();
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null).withGate(QStringLiteral("logout")));
    Started<void> signingOut(client().logout());
    // The renewal must fall inside the logout request, so the test waits until the server holds
    // that request.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("BrowserSession/Logout"))), 1);
    // A renewal replaces the session object meanwhile.
    await(client().syncToken());
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    server().releaseGate(QStringLiteral("logout"));
    signingOut.result();
    // The session object differs from the one logout() started with, yet it belongs to the same
    // sign-in and has to end. The next test is the counterpart, where a different sign-in has to
    // stay.
    QVERIFY(!client().signedIn());
    QVERIFY(!m_fixture->storedSession.has_value());
}

void PortalClientSessionTest::signOutDoesNotUndoALaterSignIn()
{
    m_fixture->signIn();
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null).withGate(QStringLiteral("logout")));
    Started<void> signingOut(client().logout());
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("BrowserSession/Logout"))), 1);
    // Issued for another user, so that the final comparison can tell the second session from the
    // first.
    const QJsonObject other = m_fixture->issueTokens({}, 3600, QStringLiteral("other"));
    server().reply("POST", api(QStringLiteral("Authentication/GenerateToken")), DevReply::json(other));
    await(client().login(QStringLiteral("other"), QStringLiteral("pw"), CaptchaChallenge{QStringLiteral("k"), {}, {}}, QStringLiteral("12")));
    server().releaseGate(QStringLiteral("logout"));
    signingOut.result();
    // The late answer belongs to the first session. Finishing that sign-out must leave the session
    // that began during the request alone.
    QVERIFY(client().signedIn());
    QCOMPARE(client().currentSession()->accessToken(), other.value(QStringLiteral("accessToken")).toString());
}

void PortalClientSessionTest::endLocalSessionNotifiesEvenWhenTheVaultFails()
{
    m_fixture->signIn();
    // Set after signIn(), which itself leaves a record in the vault.
    m_fixture->vaultFails = true;
    QSignalSpy changed(&client(), &PortalClient::changed);
    // The vault's error still reaches the caller, but only after the session in memory has ended
    // and the listeners have been told.
    QVERIFY_THROWS_EXCEPTION(PlatformException, await(client().endLocalSession()));
    QVERIFY(!client().signedIn());
    QVERIFY(!client().remember());
    QCOMPARE(changed.count(), 1);
    // A local end tells the server nothing, unlike logout().
    QCOMPARE(server().requestCount(api(QStringLiteral("BrowserSession/Logout"))), 0);
}

void PortalClientSessionTest::syncTokenRules()
{
    try {
        await(client().syncToken());
        QFAIL("signed out must fail");
    } catch (const SyncError &error) {
        QCOMPARE(error.code(), QStringLiteral("SESSION_EXPIRED"));
        // Zero: there is no waiting time to suggest, as only a new sign-in helps.
        QCOMPARE(error.retryAfter(), 0);
    }
    const QJsonObject tokens = m_fixture->signIn({1138}, 3600);
    // With the whole 3600 seconds left the current token is handed out as it is, and the count
    // below confirms that no renewal took place.
    QCOMPARE(await(client().syncToken()), tokens.value(QStringLiteral("accessToken")).toString());
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 0);
    // Within 60 s of expiry it renews first.
    serveRenewals();
    // 3600 - 50 = 3550 seconds pass, so 50 remain, which is under the limit of 60.
    m_fixture->clock.advance(std::chrono::seconds(3600 - 50));
    const QString renewed = await(client().syncToken());
    QVERIFY(renewed != tokens.value(QStringLiteral("accessToken")).toString());
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
}

void PortalClientSessionTest::permissionQueriesWaitForTheProfile()
{
    // Holding the profile opens a window in which the session exists but its user is not yet
    // known.
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                   DevReply::json(profileOf(QStringLiteral("admin"))).withGate(QStringLiteral("profile")));
    const QString profilePath = api(QStringLiteral("Authentication/GetProfile"));
    // Restores a session holding the permissions, checking the queries before the profile.
    auto restoreWith = [&](const QSet<qint64> &permissions) {
        m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens(permissions));
        // The lambda runs several times against one server, so it waits for one request more than
        // before and not for a fixed total.
        const int profiles = server().requestCount(profilePath);
        Started<void> restoring(client().restore());
        KORVATH_TRY_COMPARE(server().requestCount(profilePath), profiles + 1);
        QVERIFY(client().signedIn());
        // The token already carries the permissions here, but each query answers no until the
        // profile has arrived.
        QVERIFY(!client().canAdmin());
        QVERIFY(!client().canSync());
        QVERIFY(!client().adminAllows(1012));
        server().releaseGate(QStringLiteral("profile"));
        restoring.result();
        QVERIFY(client().profile().has_value());
    };

    restoreWith({1012});
    // 1012 alone does not open the console.
    QVERIFY(!client().canAdmin());
    QVERIFY(!client().adminAllows(1012));

    // Ends the previous session first, so the next restore begins signed out and without a
    // profile.
    await(client().endLocalSession());
    restoreWith({1078, 1012});
    QVERIFY(client().canAdmin());
    QVERIFY(client().adminAllows(1012));
    // 1078 opens the console, but within it each permission still has to be held: 1012 is in the
    // set, 1119 is not.
    QVERIFY(!client().adminAllows(1119));
    QVERIFY(!client().canSync());
    const auto test = client().permissionTest();
    QVERIFY(test(1012));
    QVERIFY(!test(1119));

    await(client().endLocalSession());
    // The callable was taken while 1012 was allowed. It now answers no, so it looks at the
    // client's present state and not at a copy of the permissions.
    QVERIFY(!test(1012));
    // 1000 stands for all the others: 1119 is allowed below although the set does not contain it.
    restoreWith({1000});
    QVERIFY(client().canAdmin());
    QVERIFY(client().canSync());
    QVERIFY(client().adminAllows(1119));
}

void PortalClientSessionTest::lateProfileOfAnOldSessionIsDropped()
{
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                   DevReply::json(profileOf(QStringLiteral("old"))).withGate(QStringLiteral("profile")));
    m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
    Started<void> restoring(client().restore());
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Authentication/GetProfile"))), 1);
    // Ends the session while its profile request is still held at the gate.
    await(client().endLocalSession());
    server().releaseGate(QStringLiteral("profile"));
    // An exception is accepted but not demanded. What counts is the state checked below.
    try {
        restoring.result();
    } catch (const PortalFailure &) {
        // The signed-in request notices the change of session.
    }
    QVERIFY(!client().signedIn());
    // The old account's profile must not attach itself to a client that has signed out.
    QVERIFY(!client().profile());
}

// Supplies main() for a test without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in this .cpp file.
KORVATH_TEST_GUILESS_MAIN(PortalClientSessionTest)
#include "portal_client_session_test.moc"

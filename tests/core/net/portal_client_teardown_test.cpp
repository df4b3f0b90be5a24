// A client its owner deletes while one of its operations still waits (on the server or on the
// host): the operation ends with the failure of a gone client and never touches the client
// again, and the settings let go of it.
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/reply_envelope.h"
#include "core/state/app_settings.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sealed_object.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// One gate name serves all rows, since a row holds back at most one server action. The same name
// has to be given when the reply is registered and when it is released.
const QString teardownGate = QStringLiteral("held");

enum class TeardownOperation {
    PasswordSignIn,
    Registration,
    Restore,
    SignOut,
    PictureUpload,
};

} // namespace

// Needed so the enum can travel through the QVariant-based test table, by addColumn and QFETCH.
// The macro has to stand at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(TeardownOperation)

class PortalClientTeardownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void operationEndsWithItsClient_data();
    void operationEndsWithItsClient();
    void settingsLetGoOfADeletedClient();

private:
    // Dereferences the current client on each call, so it is for use between init() and the
    // destroy() of a test, not after it.
    PortalClient &client() { return *m_client->get(); }
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    void signIn();
    QCoro::Task<> begin(TeardownOperation operation);

    // Declared before the client, so that even without cleanup() reverse member destruction would
    // end the client first and the vault and settings it uses afterwards.
    std::unique_ptr<PortalFixture> m_fixture;
    // In pages that close once it is deleted.
    std::unique_ptr<Sealed<PortalClient>> m_client;
    // The host's answer to a clearing of the vault, held back.
    std::optional<MethodResult> m_vaultAnswer;
};

// Qt Test runs this before each data row, so every row gets its own server, vault and settings.
// The fixture's own client is dropped first, leaving the sealed one as the client the test works
// with on that vault and those settings.
void PortalClientTeardownTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_fixture->client.reset();
    m_client = std::make_unique<Sealed<PortalClient>>(m_fixture->vault.get(), m_fixture->settings.get());
    // The test object outlives a single row. An answer left from an earlier row would make
    // has_value() true before this row's operation has reached the vault.
    m_vaultAnswer.reset();
    server().reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                   DevReply::json(QJsonObject{{QStringLiteral("userName"), QStringLiteral("reader")}}));
    // Revision 3 is the value signIn() waits for to know that these settings have arrived.
    server().reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                   DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")},
                                              {QStringLiteral("revision"), 3},
                                              {QStringLiteral("biometricLoginEnabled"), false}}));
}

void PortalClientTeardownTest::cleanup()
{
    // The client goes before the vault and the settings it was built on.
    m_client.reset();
    m_fixture.reset();
}

void PortalClientTeardownTest::signIn()
{
    // The record has to be in place before restore() runs, because the session is resumed from it
    // and no credentials are passed.
    m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
    await(client().restore());
    QVERIFY(client().profile());
    // The settings have read the account's own.
    KORVATH_TRY_COMPARE(m_fixture->settings->revision(), 3);
}

// Not a coroutine itself: it hands back the client's own task, so no extra frame stands between
// the test and the operation being torn down.
QCoro::Task<> PortalClientTeardownTest::begin(TeardownOperation operation)
{
    switch (operation) {
    case TeardownOperation::PasswordSignIn:
        return client().login(QStringLiteral("reader"), QStringLiteral("pw"), CaptchaChallenge{QStringLiteral("k"), {}, {}},
                               QStringLiteral("1"));
    case TeardownOperation::Registration:
        return client().completeRegistration(QStringLiteral("reg-token"), QStringLiteral("Secret#1"), true, std::nullopt);
    case TeardownOperation::Restore:
        return client().restore();
    case TeardownOperation::SignOut:
        return client().logout();
    case TeardownOperation::PictureUpload:
        return client().uploadProfileImage(QByteArray(64, 'p'));
    }
    // The switch has no default, which lets the compiler warn when a new enumerator lacks a case.
    Q_UNREACHABLE();
}

void PortalClientTeardownTest::operationEndsWithItsClient_data()
{
    QTest::addColumn<TeardownOperation>("operation");
    QTest::addColumn<QString>("before");         // "signed in", "account record", "device record" or nothing
    QTest::addColumn<QString>("held");           // the action held on the server; none: the vault's clearing is held
    // True in the rows that hold a POST, false where a profile GET or the vault is held. In the
    // registration row, for example, the password POST is answered at once and only the profile
    // read is pending, so false is expected.
    QTest::addColumn<bool>("outcomeUnknown");

    const QString profile = QStringLiteral("Authentication/GetProfile");
    QTest::newRow("password sign-in, its profile pending") << TeardownOperation::PasswordSignIn << QString() << profile << false;
    QTest::newRow("password sign-in, the vault pending") << TeardownOperation::PasswordSignIn << QString() << QString() << false;
    QTest::newRow("registration, its profile pending") << TeardownOperation::Registration << QString() << profile << false;
    QTest::newRow("restore, its profile pending") << TeardownOperation::Restore << QStringLiteral("account record") << profile << false;
    // The writes that went out may have been applied.
    QTest::newRow("restore, the device's resume pending")
        << TeardownOperation::Restore << QStringLiteral("device record") << QStringLiteral("DeviceLogin/Resume") << true;
    QTest::newRow("sign-out pending")
        << TeardownOperation::SignOut << QStringLiteral("signed in") << QStringLiteral("BrowserSession/Logout") << true;
    QTest::newRow("picture upload pending")
        << TeardownOperation::PictureUpload << QStringLiteral("signed in") << QStringLiteral("ProfileImage/Upload") << true;
}

void PortalClientTeardownTest::operationEndsWithItsClient()
{
    QFETCH(TeardownOperation, operation);
    QFETCH(QString, before);
    QFETCH(QString, held);
    QFETCH(bool, outcomeUnknown);

    // Runs before the gated answers are registered, so signing in meets only the plain replies
    // from init(). A row with an empty value leaves the stored session as the fixture made it.
    if (before == QStringLiteral("signed in"))
        signIn();
    else if (before == QStringLiteral("account record"))
        m_fixture->storedSession = PortalFixture::accountRecord(m_fixture->issueTokens());
    else if (before == QStringLiteral("device record"))
        m_fixture->storedSession = QStringLiteral(R"({"kind":"vesk-device-v1","id":"d1","credential":"c"})");
    // An action named in the "held" column must also appear here, otherwise no reply would get the
    // gate and the operation would not be stopped where the row says.
    const struct
    {
        QByteArray method;
        QString action;
        DevReply reply;
    } answers[] = {
        {"GET", QStringLiteral("Authentication/GetProfile"), DevReply::json(QJsonObject{{QStringLiteral("userName"), QStringLiteral("reader")}})},
        {"POST", QStringLiteral("Authentication/GenerateToken"), DevReply::json(m_fixture->issueTokens())},
        {"POST", QStringLiteral("Authentication/SetInitialPassword"), DevReply::json(m_fixture->issueTokens())},
        {"POST", QStringLiteral("DeviceLogin/Resume"), DevReply::json(m_fixture->issueTokens())},
        {"POST", QStringLiteral("BrowserSession/Logout"), DevReply::json(QJsonValue::Null)},
        {"POST", QStringLiteral("ProfileImage/Upload"), DevReply::json(QJsonValue::Null)},
    };
    for (const auto &answer : answers) {
        DevReply reply = answer.reply;
        // With an empty "held" no action matches, so every server reply is immediate and the vault
        // is the only thing left to wait on.
        if (answer.action == held)
            reply.withGate(teardownGate);
        server().reply(answer.method, api(answer.action), reply);
    }
    // Keeps the result object instead of answering, which leaves the clearing pending until the
    // test calls success().
    if (held.isEmpty()) {
        m_fixture->hostMethods[QStringLiteral("clear")] = [this](const MethodCall &, const MethodResult &result) {
            m_vaultAnswer.emplace(result);
        };
    }
    // Drops the requests made by signIn(), so the counts below concern this operation alone.
    server().clearRequests();

    Started<void> running = start(begin(operation));
    // Waits until the operation has really reached its holding point. Deleting the client earlier
    // would test a different moment from the one the row names.
    if (held.isEmpty())
        KORVATH_TRY_VERIFY(m_vaultAnswer.has_value());
    else
        KORVATH_TRY_COMPARE(server().requestCount(api(held)), 1);
    // Had the operation already finished, deleting the client would prove nothing.
    QVERIFY(!running.done());

    // Taken while the operation is stopped and compared again at the end: a follow-up request sent
    // once the answer arrives would raise the count.
    const qsizetype sent = server().requests().size();
    // The client has to go before the answer is let through. In the opposite order the operation
    // could resume with a living client and succeed.
    m_client->destroy();
    if (held.isEmpty())
        m_vaultAnswer->success();
    else
        server().releaseGate(teardownGate);
    // QFAIL records the failure and returns from the test function without throwing, so the
    // handler below sees only what result() throws. The message is the same for every row; just
    // the outcome flag varies.
    try {
        running.result();
        QFAIL("an operation of a deleted client cannot succeed");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), unreachableReplyText());
        QCOMPARE(failure.outcomeUnknown(), outcomeUnknown);
    }
    // Nothing went out for the deleted client.
    QCOMPARE(server().requests().size(), sent);
}

void PortalClientTeardownTest::settingsLetGoOfADeletedClient()
{
    signIn();
    // The cast gives both sides the same pointer type, as QCOMPARE requires, and applies any
    // base-class offset.
    QCOMPARE(m_fixture->settings->client(), static_cast<AccountSettingsStore *>(&client()));
    // Clears what signing in sent, so the final count of 0 speaks for the theme change alone.
    server().clearRequests();
    m_client->destroy();
    // The settings themselves live on in the fixture; their pointer to the client must be null by
    // now, before setTheme() gets a chance to use it.
    QVERIFY(!m_fixture->settings->client());
    // A theme chosen afterwards stays on this device; nothing asks the deleted client.
    await(m_fixture->settings->setTheme(ThemeMode::Light));
    QCOMPARE(m_fixture->settings->themeMode(), ThemeMode::Light);
    QCOMPARE(m_fixture->themeStore.value, std::optional<QString>(QStringLiteral("light")));
    QCOMPARE(server().requests().size(), 0);
}

// The .moc include after this is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
KORVATH_TEST_GUILESS_MAIN(PortalClientTeardownTest)
#include "portal_client_teardown_test.moc"

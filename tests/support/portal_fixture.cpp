#include "portal_fixture.h"

#include "channel_sync/sync_client.h"

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"

#include "await_task.h"
#include "wait_until.h"

#include <QJsonDocument>
#include <QtTest>

namespace korvath::test {

PortalFixture::PortalFixture()
{
    clock.setNow(QDateTime::currentDateTimeUtc());
    if (!server.start())
        qFatal("stand-in server did not start: %s", qPrintable(server.errorString()));
    AppConfig config = AppConfig::fromBuild();
    config.apiOrigin = server.origin().toString();
    config.releaseDownloadUrl = config.apiOrigin + QStringLiteral("/app-releases/windows/x64/latest.exe");
    config.androidReleaseDownloadUrl = config.apiOrigin + QStringLiteral("/app-releases/android/arm64/latest.apk");
    config.publicSiteOrigin = QStringLiteral("https://www.korvath.example");
    config.extraAuthorities = {server.certificateAuthority()};
    // Telegram is only ever the stand-in on loopback; nothing listens on port 9.
    config.telegramHost = QStringLiteral("127.0.0.1");
    config.telegramPort = 9;
    AppConfig::setCurrent(config);

    setSessionMessenger(&messenger);
    MethodChannel host(QString::fromLatin1(sessionChannelName), &messenger);
    host.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
        hostCalls.append(call.method);
        if (const auto own = hostMethods.constFind(call.method); own != hostMethods.constEnd()) {
            (*own)(call, result);
            return;
        }
        if (call.method == QStringLiteral("predictionIdentity")) {
            if (identityAnswers)
                result.success(predictionIdentity);
            else
                result.error(QStringLiteral("PREDICTION_ID_UNAVAILABLE"), QStringLiteral("unavailable"));
            return;
        }
        if (vaultFails && (call.method == QStringLiteral("read") || call.method == QStringLiteral("write")
                           || call.method == QStringLiteral("clear"))) {
            result.error(QStringLiteral("SECURE_STORAGE_UNAVAILABLE"), QStringLiteral("unavailable"));
            return;
        }
        if (call.method == QStringLiteral("localNetworkProxy")) {
            result.success(localProxy ? QVariant(*localProxy) : QVariant());
            return;
        }
        if (call.method == QStringLiteral("read")) {
            result.success(storedSession ? QVariant(*storedSession) : QVariant());
        } else if (call.method == QStringLiteral("write")) {
            storedSession = call.arguments.toString();
            result.success();
        } else if (call.method == QStringLiteral("clear")) {
            storedSession.reset();
            result.success();
        } else {
            result.notImplemented();
        }
    });

    nativeVault = std::make_unique<NativeSessionVault>();
    vault = std::make_unique<BiometricSessionVault>(nativeVault.get(), &tokenStore);
    settings = std::make_unique<AppSettings>(&themeStore, vault.get());
    client = std::make_unique<PortalClient>(vault.get(), settings.get());
    client->setChannelSyncHooks(channelSyncHooks());
}

void PortalFixture::followTrickle(const QDateTime &from, int seconds, const std::function<bool()> &ended, int piecesPerSecond)
{
    followProgress(from, seconds, [this] { return server.trickledPieces(); }, piecesPerSecond, ended);
}

void PortalFixture::followProgress(const QDateTime &from, int seconds, const std::function<qint64()> &progress,
                                   qint64 perSecond, const std::function<bool()> &ended)
{
    for (qint64 passed = from.secsTo(clock.now()); passed < seconds; passed = from.secsTo(clock.now())) {
        KORVATH_TRY_VERIFY(progress() >= (passed + 1) * perSecond || (ended && ended()));
        if (ended && ended())
            return;
        // Progress that got ahead of the test is caught up with at once, so a second of the
        // clock never brings more than its share.
        const qint64 target = qMin<qint64>(seconds, progress() / perSecond);
        clock.advance(std::chrono::milliseconds(from.addSecs(target).toMSecsSinceEpoch() - clock.nowMsecs()));
    }
}

PortalFixture::~PortalFixture()
{
    // What is still in flight ends now, while all it may touch still lives: dispose() drops the
    // replies, and the requests waiting on them resume and fail before the client goes. A call
    // on the host channel crosses the loop there and back, and what its answer resumes may call
    // again, so the loop is run a few rounds: a round delivers only what was posted before it.
    const auto settle = [] {
        for (int round = 0; round < 6; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents();
        }
    };
    if (client) {
        client->dispose();
        settle();
    }
    // A request something resumed above sent anew goes with the client's network manager; the
    // requests waiting on it learn so on the loop.
    client.reset();
    settle();
    settings.reset();
    vault.reset();
    nativeVault.reset();
    setSessionMessenger(nullptr);
    AppConfig::setCurrent(AppConfig::fromBuild());
}

QJsonObject PortalFixture::issueTokens(const QSet<qint64> &permissions, qint64 expiresInSeconds, const QString &userName)
{
    const QDateTime expires = clock.now().addSecs(expiresInSeconds);
    devserver::DevTokens::Claims claims{userName, devserver::DevTokens::newSid(), permissions, expires};
    return QJsonObject{{QStringLiteral("accessToken"), signer->issue(claims)},
                       {QStringLiteral("refreshToken"), QString(QStringLiteral("refresh-") + devserver::DevTokens::newSid())},
                       {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}};
}

QString PortalFixture::accountRecord(const QJsonObject &tokens)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("kind"), QStringLiteral("vesk-account-v1")},
                                                       {QStringLiteral("tokens"), tokens}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace korvath::test

namespace korvath::test {

QJsonObject PortalFixture::signIn(const QSet<qint64> &permissions, qint64 expiresInSeconds)
{
    const QJsonObject issued = issueTokens(permissions, expiresInSeconds);
    server.reply("GET", api(QStringLiteral("Authentication/GetProfile")),
                 devserver::DevReply::json(QJsonObject{{QStringLiteral("userName"), QStringLiteral("reader")},
                                                       {QStringLiteral("displayName"), QStringLiteral("خواننده")},
                                                       {QStringLiteral("isShareholder"), false}}));
    server.reply("GET", api(QStringLiteral("UserSettings/GetMine")),
                 devserver::DevReply::json(QJsonObject{{QStringLiteral("theme"), QStringLiteral("system")},
                                                       {QStringLiteral("revision"), 1},
                                                       {QStringLiteral("biometricLoginEnabled"), false}}));
    storedSession = accountRecord(issued);
    await(client->restore());
    if (!client->signedIn() || !client->profile())
        qFatal("sign-in through the restore failed");
    // The profile attaches the account's settings by a request of their own, which the restore
    // does not wait for: it ends here, so that a test's requests neither wait behind it for the
    // connection nor count it.
    if (!waitUntil([this] { return settings->revision() != 0 || !settings->accountOwner(); }))
        qFatal("the account's settings were not read after the sign-in");
    return issued;
}

} // namespace korvath::test

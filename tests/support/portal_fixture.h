#pragma once

#include "core/state/app_config.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/native_session_vault.h"
#include "core/net/portal_client.h"
#include "dev_server.h"
#include "dev_tokens.h"
#include "fake_clock.h"
#include "sample_api.h"
#include "core/channel/method_channel.h"
#include "host/host_messenger.h"

#include <QJsonObject>
#include <QHash>
#include <QSet>

#include <functional>

#include <memory>
#include <optional>

namespace korvath::test {

// Quick unlock is unavailable here; the token store only answers that.
class UnavailableTokenStore : public BiometricTokenStore
{
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<> clear() override { co_return; }
};

class MemoryThemeStore : public ThemePreferenceStore
{
public:
    QCoro::Task<std::optional<QString>> read() override { co_return std::optional<QString>(value); }
    QCoro::Task<> write(QString mode) override
    {
        value = mode;
        co_return;
    }
    std::optional<QString> value;
};

// A whole client against the local stand-in server over real TLS: the session channel is
// served by the real messenger with an in-memory host, time runs on a fake clock that starts
// at the real time (the server checks token expiry on the real clock).
class PortalFixture
{
public:
    PortalFixture();
    ~PortalFixture();

    static QString api(const QString &action) { return devserver::DevServer::apiPath(action); }

    // Tokens the stand-in accepts: {"accessToken", "refreshToken", "expiresAt"}.
    QJsonObject issueTokens(const QSet<qint64> &permissions = {}, qint64 expiresInSeconds = 3600,
                            const QString &userName = QStringLiteral("reader"));
    // Signs in through a remembered record and the restore, with a profile answer; returns
    // the tokens used.
    QJsonObject signIn(const QSet<qint64> &permissions = {}, qint64 expiresInSeconds = 3600);
    static QString accountRecord(const QJsonObject &tokens);

    // Moves the fake clock to `seconds` after `from`, a second for each `piecesPerSecond` pieces
    // the stand-in's trickles have sent (all of them together, counted from when they began at
    // `from`), never ahead of them nor behind, as a slow server's time would pass; stops early
    // once `ended` holds.
    void followTrickle(const QDateTime &from, int seconds, const std::function<bool()> &ended = {}, int piecesPerSecond = 1);
    // The same, a second for each `perSecond` that `progress` counts from `from` on: what the
    // client has read, say, so that a client that reads late (on a busy machine) is never
    // judged by what was sent but not yet read.
    void followProgress(const QDateTime &from, int seconds, const std::function<qint64()> &progress, qint64 perSecond,
                        const std::function<bool()> &ended = {});

    // The demo's sample API when a test serves it: the fixture holds it so that
    // it outlives the server, which may still answer a late request with it while it stops.
    std::optional<devserver::SampleApi> samples;
    devserver::DevServer server;
    devserver::DevTokens tokens;
    // Who signs issued tokens: `tokens`, or the sample API's signer for tests that serve it.
    const devserver::DevTokens *signer = &tokens;
    FakeClock clock;
    FakeClock::Scope clockScope{clock};
    HostMessenger messenger;

    // What the host keeps.
    std::optional<QString> storedSession;
    QString predictionIdentity = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    bool identityAnswers = true;
    bool vaultFails = false;
    // What the host answers for "localNetworkProxy": none (no proxy) unless a test sets it.
    std::optional<QString> localProxy;
    QStringList hostCalls; // method names, in order
    // Host methods a test answers itself ("appInfo", "pickImage", "openLink"…), before the
    // built-in ones.
    QHash<QString, std::function<void(const MethodCall &call, const MethodResult &result)>> hostMethods;

    UnavailableTokenStore tokenStore;
    MemoryThemeStore themeStore;
    std::unique_ptr<NativeSessionVault> nativeVault;
    std::unique_ptr<BiometricSessionVault> vault;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PortalClient> client;
};

} // namespace korvath::test

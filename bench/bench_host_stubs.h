#pragma once

// What a bench that builds the real shell gives it in place of the host program and the
// platform's stores: nothing remembered, nothing kept.

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"
#include "core/net/portal_client.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/native_session_vault.h"
#include "core/state/preference_store.h"
#include "host/host_messenger.h"

#include <QCoroTask>

#include <optional>

namespace korvath::bench {

class NoTokens : public BiometricTokenStore
{
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<> clear() override { co_return; }
};

class NoTheme : public ThemePreferenceStore
{
public:
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<> write(QString) override { co_return; }
};

// The host's session channel with nothing remembered.
struct Host
{
    Host()
    {
        setSessionMessenger(&messenger);
        MethodChannel channel(QString::fromLatin1(sessionChannelName), &messenger);
        channel.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
            using namespace Qt::StringLiterals;
            if (call.method == u"read"_s || call.method == u"write"_s || call.method == u"clear"_s)
                result.success();
            else
                result.notImplemented();
        });
    }
    ~Host() { setSessionMessenger(nullptr); }

    HostMessenger messenger;
};

// A client of the configured server with these stores, and the settings it keeps.
struct ClientSet
{
    NoTokens tokens;
    NoTheme theme;
    NativeSessionVault native;
    BiometricSessionVault vault{&native, &tokens};
    AppSettings settings{&theme, &vault};
    PortalClient client{&vault, &settings};
};

} // namespace korvath::bench

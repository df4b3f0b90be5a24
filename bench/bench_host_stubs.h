#pragma once

// What a bench that builds the real shell gives it in place of the host program and the
// platform's stores: nothing remembered, nothing kept.

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/preference_store.h"
#include "host/host_messenger.h"

#include <QCoroTask>
#include <QHash>

#include <functional>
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

// The host's session channel with nothing remembered; the methods in `answers` (a picked file's
// path for "pickImage"…) answer what their function gives.
struct Host
{
    using Answer = std::function<QVariant(const MethodCall &call)>;

    explicit Host(QHash<QString, Answer> answers = {})
    {
        setSessionMessenger(&messenger);
        MethodChannel channel(QString::fromLatin1(sessionChannelName), &messenger);
        channel.setMethodCallHandler([answers = std::move(answers)](const MethodCall &call, const MethodResult &result) {
            using namespace Qt::StringLiterals;
            if (const auto answer = answers.constFind(call.method); answer != answers.cend())
                result.success(answer.value()(call));
            else if (call.method == u"read"_s || call.method == u"write"_s || call.method == u"clear"_s)
                result.success();
            else
                result.notImplemented();
        });
    }
    ~Host() { setSessionMessenger(nullptr); }

    HostMessenger messenger;
};

} // namespace korvath::bench

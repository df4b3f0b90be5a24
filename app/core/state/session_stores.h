#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvath {

// The roles behind the settings and the remembered session. The application's own
// implementations talk to the host and the preference store; tests give their own.

// The protected remembered-session text kept by the host.
class SessionVault
{
public:
    virtual ~SessionVault() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString text) = 0;
    virtual QCoro::Task<> clear() = 0;
};

// The secure per-user store of quick-unlock records.
class BiometricTokenStore
{
public:
    virtual ~BiometricTokenStore() = default;
    virtual QCoro::Task<bool> available() = 0;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    // The clearing step of a full vault clear.
    virtual QCoro::Task<> clear() = 0;
};

// The device copy of the theme mode.
class ThemePreferenceStore
{
public:
    virtual ~ThemePreferenceStore() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString mode) = 0;
};

// The account's settings kept on the server, read and saved for this platform.
class AccountSettingsStore
{
public:
    virtual ~AccountSettingsStore() = default;
    virtual QCoro::Task<QJsonObject> readAccountSettings() = 0;
    virtual QCoro::Task<QJsonObject> saveAccountSettings(QJsonObject values) = 0;
};

} // namespace korvath

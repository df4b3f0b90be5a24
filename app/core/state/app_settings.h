#pragma once

#include "core/state/biometric_session_vault.h"
#include "core/state/session_stores.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace korvath {

enum class ThemeMode { System, Light, Dark };

// "system", "light" or "dark": the names kept on the device and sent to the account.
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString &name);

// The user's application settings: the theme mode, kept on the device and, while an account is
// attached, in the account's settings; the account's biometric sign-in flag; and the last
// settings notice. Repeats every notification of the vault. Answers that arrive after the
// account was detached or replaced are dropped.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    AppSettings(ThemePreferenceStore *themeStore, BiometricSessionVault *vault, QObject *parent = nullptr);

    ThemeMode themeMode() const { return m_themeMode; }
    // A theme change is being saved; theme choices are disabled meanwhile.
    bool saving() const { return m_saving; }
    std::optional<QString> notice() const { return m_notice; }
    bool biometricLoginEnabled() const { return m_biometricLoginEnabled; }
    qint64 revision() const { return m_revision; }
    std::optional<QString> accountOwner() const { return m_accountOwner; }
    int accountEpoch() const { return m_accountEpoch; }
    AccountSettingsStore *client() const { return m_client; }
    BiometricSessionVault *vault() const { return m_vault; }

    // Reads the device's theme and initialises the vault. Never fails.
    QCoro::Task<> load();
    // Follows the account's settings; nothing happens when the owner is already attached.
    QCoro::Task<> attachAccount(QString ownerKey, AccountSettingsStore *client);
    void detachAccount();
    // Saves the account's biometric sign-in flag; failures reach the caller.
    QCoro::Task<> saveBiometricPreference(bool enabled);
    // Ignored while a change is saving or when the mode is the current one.
    QCoro::Task<> setTheme(ThemeMode mode);
    // Stops following the vault and drops every listener.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notify();
    QJsonObject saveRequest(ThemeMode mode, bool biometricLoginEnabled) const;
    // True once the account of `epoch` took the theme; false when that account went meanwhile
    // (or this did). Its own failure reaches the caller.
    QCoro::Task<bool> saveThemeToAccount(AccountSettingsStore *client, ThemeMode mode, int epoch);

    ThemePreferenceStore *m_themeStore;
    BiometricSessionVault *m_vault;
    AccountSettingsStore *m_client = nullptr;
    std::optional<QString> m_accountOwner;
    int m_accountEpoch = 0;
    qint64 m_revision = 0;
    bool m_biometricLoginEnabled = false;
    ThemeMode m_themeMode = ThemeMode::System;
    bool m_saving = false;
    std::optional<QString> m_notice;
    bool m_disposed = false;
};

} // namespace korvath

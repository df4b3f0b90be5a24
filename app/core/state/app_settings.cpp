#include "core/state/app_settings.h"

#include "core/text/json_values.h"

#include <QJsonValue>
#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

const QString themeUnreadableNotice = u"تنظیمات ظاهر خوانده نشد؛ می\u200Cتوانید دوباره انتخاب کنید."_s;
const QString vaultUnreadableNotice = u"وضعیت ورود امن خوانده نشد؛ ورود با رمز در دسترس است."_s;
const QString accountSyncNotice = u"همگام\u200Cسازی تنظیمات حساب انجام نشد؛ تنظیمات این دستگاه حفظ شد."_s;
const QString deviceSaveNotice = u"ظاهر حساب ذخیره شد؛ ذخیرهٔ محلی دستگاه انجام نشد."_s;
const QString themeSaveNotice = u"ذخیرهٔ ظاهر انجام نشد؛ دوباره تلاش کنید."_s;

qint64 answeredRevision(const QJsonObject &answer)
{
    const auto revision = jsonWholeNumber(answer.value("revision"_L1));
    if (!revision)
        throw std::runtime_error("The account settings answer has no valid revision.");
    return *revision;
}

} // namespace

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return u"light"_s;
    case ThemeMode::Dark:
        return u"dark"_s;
    case ThemeMode::System:
        break;
    }
    return u"system"_s;
}

std::optional<ThemeMode> themeModeFromName(const QString &name)
{
    for (const ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (name == themeModeName(mode))
            return mode;
    }
    return std::nullopt;
}

AppSettings::AppSettings(ThemePreferenceStore *themeStore, BiometricSessionVault *vault, QObject *parent)
    : QObject(parent), m_themeStore(themeStore), m_vault(vault)
{
    connect(m_vault, &BiometricSessionVault::changed, this, &AppSettings::changed);
}

void AppSettings::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QJsonObject AppSettings::saveRequest(ThemeMode mode, bool biometricLoginEnabled) const
{
    return QJsonObject{{"theme"_L1, themeModeName(mode)},
                       {"biometricLoginEnabled"_L1, biometricLoginEnabled},
                       {"expectedRevision"_L1, m_revision}};
}

QCoro::Task<> AppSettings::load()
{
    QPointer<AppSettings> self(this);
    std::optional<QString> stored;
    bool themeUnreadable = false;
    try {
        auto reading = m_themeStore->read();
        stored = co_await reading;
    } catch (...) {
        themeUnreadable = true;
    }
    if (!self)
        co_return;
    m_themeMode = stored ? themeModeFromName(*stored).value_or(ThemeMode::System) : ThemeMode::System;
    if (themeUnreadable)
        m_notice = themeUnreadableNotice;

    bool vaultUnreadable = false;
    try {
        auto initializing = m_vault->initialize();
        co_await initializing;
    } catch (...) {
        vaultUnreadable = true;
    }
    if (!self)
        co_return;
    if (vaultUnreadable)
        m_notice = vaultUnreadableNotice;
    notify();
}

QCoro::Task<> AppSettings::attachAccount(QString ownerKey, AccountSettingsStore *client)
{
    if (m_accountOwner == ownerKey)
        co_return;
    detachAccount();
    m_accountOwner = ownerKey;
    m_client = client;
    const int epoch = m_accountEpoch;
    QPointer<AppSettings> self(this);

    bool failed = false;
    try {
        auto reading = client->readAccountSettings();
        const QJsonObject answer = co_await reading;
        if (!self || m_accountEpoch != epoch)
            co_return;
        if (m_saving) {
            // The theme being saved would be overwritten; the next profile load attaches again.
            m_accountOwner.reset();
            co_return;
        }
        const auto mode = themeModeFromName(answer.value("theme"_L1).toString());
        const auto revision = jsonWholeNumber(answer.value("revision"_L1));
        if (!mode || !revision)
            throw std::runtime_error("The account settings answer is not valid.");

        if (*revision == 0) {
            // The account never saved settings: it takes this device's theme.
            auto saving = client->saveAccountSettings(saveRequest(m_themeMode, false));
            const QJsonObject saved = co_await saving;
            if (!self || m_accountEpoch != epoch)
                co_return;
            m_revision = answeredRevision(saved);
        } else {
            m_themeMode = *mode;
            m_revision = *revision;
            m_biometricLoginEnabled = answer.value("biometricLoginEnabled"_L1) == QJsonValue(true);
            auto writing = m_themeStore->write(themeModeName(*mode));
            co_await writing;
        }
    } catch (...) {
        failed = true;
    }
    if (!self || m_accountEpoch != epoch)
        co_return;
    if (failed) {
        // Left detached without a new epoch, so this attempt's notice still shows; the
        // account's revision is unknown, so nothing more is saved to it until the next attach.
        m_accountOwner.reset();
        m_client = nullptr;
        m_revision = 0;
        m_biometricLoginEnabled = false;
        m_notice = accountSyncNotice;
    }
    notify();
}

void AppSettings::detachAccount()
{
    ++m_accountEpoch;
    m_client = nullptr;
    m_accountOwner.reset();
    m_revision = 0;
    m_biometricLoginEnabled = false;
}

QCoro::Task<> AppSettings::saveBiometricPreference(bool enabled)
{
    AccountSettingsStore *client = m_client;
    if (!client)
        co_return;
    const int epoch = m_accountEpoch;
    QPointer<AppSettings> self(this);
    auto saving = client->saveAccountSettings(saveRequest(m_themeMode, enabled));
    const QJsonObject answer = co_await saving;
    if (!self || m_accountEpoch != epoch)
        co_return;
    m_revision = answeredRevision(answer);
    m_biometricLoginEnabled = enabled;
    notify();
}

QCoro::Task<> AppSettings::setTheme(ThemeMode mode)
{
    if (m_saving || mode == m_themeMode)
        co_return;
    const ThemeMode previous = m_themeMode;
    const int epoch = m_accountEpoch;
    AccountSettingsStore *client = m_client;
    QPointer<AppSettings> self(this);
    m_themeMode = mode;
    m_saving = true;
    m_notice.reset();
    notify();

    bool accountSaved = false;
    bool failed = false;
    try {
        if (client) {
            accountSaved = co_await saveThemeToAccount(client, mode, epoch);
            if (!self)
                co_return;
        }
        auto writing = m_themeStore->write(themeModeName(mode));
        co_await writing;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        if (!accountSaved)
            m_themeMode = previous;
        m_notice = accountSaved ? deviceSaveNotice : themeSaveNotice;
    }
    m_saving = false;
    notify();
}

QCoro::Task<bool> AppSettings::saveThemeToAccount(AccountSettingsStore *client, ThemeMode mode, int epoch)
{
    QPointer<AppSettings> self(this);
    std::exception_ptr saveError;
    QJsonObject answer;
    try {
        auto saving = client->saveAccountSettings(saveRequest(mode, m_biometricLoginEnabled));
        answer = co_await saving;
    } catch (...) {
        saveError = std::current_exception();
    }
    // When the account went meanwhile (a sign-out, say), its answer no longer matters, but the
    // choice is still the user's on this device.
    if (!self || m_accountEpoch != epoch)
        co_return false;
    if (saveError)
        std::rethrow_exception(saveError);
    m_revision = answeredRevision(answer);
    co_return true;
}

void AppSettings::dispose()
{
    m_disposed = true;
    disconnect(m_vault, &BiometricSessionVault::changed, this, &AppSettings::changed);
    disconnect(this, &AppSettings::changed, nullptr, nullptr);
}

} // namespace korvath

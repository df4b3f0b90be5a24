#include "core/root_view.h"

#include "core/app_fonts.h"
#include "core/app_settings.h"
#include "core/async_preference_store.h"
#include "core/biometric_session_vault.h"
#include "core/native_biometric_token_store.h"
#include "core/native_session_vault.h"
#include "core/native_theme_preference_store.h"
#include "core/placeholder_page.h"
#include "core/portal_client.h"
#include "core/portal_failure.h"
#include "core/session_channel.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

namespace korvath {

namespace {

// The long-lived objects of the run, built once in this order and never freed.
struct Services
{
    NativeBiometricTokenStore tokenStore;
    NativeSessionVault nativeVault;
    BiometricSessionVault vault{&nativeVault, &tokenStore};
    AsyncPreferenceStore preferences;
    NativeThemePreferenceStore themeStore{preferences};
    AppSettings settings{&themeStore, &vault};
    std::unique_ptr<PortalClient> client;
};

} // namespace

QWidget *createRootView(const QStringList &arguments, BinaryMessenger *messenger)
{
    Q_UNUSED(arguments);
    setSessionMessenger(messenger);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    if (registerAppFonts())
        QApplication::setFont(QFont(QString::fromLatin1(appFontFamily), 11));
    auto *services = new Services;
    try {
        services->client = std::make_unique<PortalClient>(&services->vault, &services->settings);
    } catch (const PortalFailure &) {
        // Without a secure server address nothing is shown.
        return nullptr;
    }
    return new PlaceholderPage(services->client.get());
}

} // namespace korvath

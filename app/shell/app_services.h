#pragma once

#include "core/state/app_settings.h"
#include "core/state/async_preference_store.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/native_biometric_token_store.h"
#include "core/state/native_session_vault.h"
#include "core/state/native_theme_preference_store.h"
#include "core/net/portal_client.h"

#include <memory>

namespace korvath {

// The long-lived objects of a run, built once in this order and kept for the whole run: the
// token store, the session vault, the preference store, the theme store, the settings, the
// client. Nothing is awaited while building.
class AppServices
{
public:
    // Throws PortalFailure when the server address is not a bare https origin.
    AppServices();

    // Starts the background services (notifications, installation tracking, the update check)
    // without waiting for them.
    void startBackgroundServices();

    NativeBiometricTokenStore tokenStore;
    NativeSessionVault nativeVault;
    BiometricSessionVault vault{&nativeVault, &tokenStore};
    AsyncPreferenceStore preferences;
    NativeThemePreferenceStore themeStore{preferences};
    AppSettings settings{&themeStore, &vault};
    std::unique_ptr<PortalClient> client;
};

} // namespace korvath

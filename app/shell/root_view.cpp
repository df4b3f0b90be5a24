#include "shell/root_view.h"

#include "shell/app_bootstrap.h"
#include "core/kit/app_fonts.h"
#include "core/state/app_lifecycle.h"
#include "core/state/desktop_appearance.h"
#include "core/state/heap_release.h"
#include "shell/app_services.h"
#include "core/state/motion.h"
#include "core/net/portal_failure.h"
#include "core/channel/session_channel.h"
#include "core/kit/theme.h"

#include <QGuiApplication>
#include <QLocale>

namespace korvath {

QWidget *createRootView(const QStringList &arguments, BinaryMessenger *messenger)
{
    Q_UNUSED(arguments);
    setProcessHeapSettings();
    setSessionMessenger(messenger);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    registerFirstFrameFonts();
    Motion::followDesktop();
    DesktopAppearance::followDesktop();
    // The bootstrap screen follows the system's appearance until the settings are loaded; its
    // first frame goes out before the style sheet, which the bootstrap then applies.
    ThemeController::holdStyleSheet();
    ThemeController::instance();
    AppServices *services = nullptr;
    try {
        services = new AppServices;
    } catch (const PortalFailure &) {
        // Without a secure server address nothing is shown.
        return nullptr;
    }
    services->startBackgroundServices();
    AppLifecycle::instance().followApplication();
    return new AppBootstrap(&services->settings, services->client.get());
}

} // namespace korvath

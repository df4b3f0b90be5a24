#include "core/root_view.h"

#include "core/app_bootstrap.h"
#include "core/app_fonts.h"
#include "core/app_lifecycle.h"
#include "core/app_services.h"
#include "core/motion.h"
#include "core/portal_failure.h"
#include "core/session_channel.h"
#include "core/theme.h"

#include <QGuiApplication>
#include <QLocale>

namespace korvath {

QWidget *createRootView(const QStringList &arguments, BinaryMessenger *messenger)
{
    Q_UNUSED(arguments);
    setSessionMessenger(messenger);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();
    Motion::followDesktop();
    // The bootstrap screen follows the system's appearance until the settings are loaded.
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

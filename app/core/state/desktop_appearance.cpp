#include "core/state/desktop_appearance.h"

#include "core/state/desktop_motion.h"

namespace korvath {

DesktopAppearance &DesktopAppearance::instance()
{
    static DesktopAppearance appearance;
    return appearance;
}

void DesktopAppearance::setDesktopPrefersDark(std::optional<bool> dark)
{
    if (m_prefersDark == dark)
        return;
    m_prefersDark = dark;
    Q_EMIT changed();
}

void DesktopAppearance::followDesktop()
{
    if (qEnvironmentVariableIsSet("KORVATH_DARK"))
        return;
    static bool following = false;
    if (following)
        return;
    following = true;
    (new DesktopColorScheme(QDBusConnection::sessionBus(), &instance()))->start();
}

} // namespace korvath

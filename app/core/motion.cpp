#include "core/motion.h"

#include "core/desktop_motion.h"

namespace korvath {

Motion::Motion() : m_reduced(qEnvironmentVariableIntValue("KORVATH_REDUCE_MOTION") == 1) {}

Motion &Motion::instance()
{
    static Motion motion;
    return motion;
}

void Motion::followDesktop()
{
    if (qEnvironmentVariableIsSet("KORVATH_REDUCE_MOTION"))
        return;
    static DesktopMotion *desktop = [] {
        auto *follower = new DesktopMotion(QDBusConnection::sessionBus(), &instance());
        follower->start();
        return follower;
    }();
    Q_UNUSED(desktop);
}

void Motion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged(reduced);
}

} // namespace korvath

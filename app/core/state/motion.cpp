/*
 * Holds the process-wide reduce-motion flag, seeded from the environment and later changed through
 * setReduced(), which signals real changes only.
 */
#include "core/state/motion.h"

#include "core/state/desktop_motion.h"

namespace korvath {

Motion::Motion() : m_reduced(qEnvironmentVariableIntValue("KORVATH_REDUCE_MOTION") == 1) {}

Motion &Motion::instance()
{
    static Motion motion;
    return motion;
}

void Motion::followDesktop()
{
    // Being set is enough, whatever the value: with 0, motion stays on and the desktop is ignored.
    if (qEnvironmentVariableIsSet("KORVATH_REDUCE_MOTION"))
        return;
    static bool following = false;
    if (following)
        return;
    following = true;
    (new DesktopMotion(QDBusConnection::sessionBus(), &instance()))->start();
}

void Motion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged(reduced);
}

} // namespace korvath

#include "core/motion.h"

namespace korvath {

Motion::Motion() : m_reduced(qEnvironmentVariableIntValue("KORVATH_REDUCE_MOTION") == 1) {}

Motion &Motion::instance()
{
    static Motion motion;
    return motion;
}

void Motion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged(reduced);
}

} // namespace korvath

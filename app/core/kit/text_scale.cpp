/*
 * Keeps one process-wide text scale; zero, negative and NaN factors fall back to 1.0.
 */
#include "core/kit/text_scale.h"

namespace korvath {

namespace {
qreal appliedTextScale = 1.0;
}

qreal textScaleFactor()
{
    return appliedTextScale;
}

void setTextScaleFactor(qreal factor)
{
    appliedTextScale = factor > 0 ? factor : 1.0;
}

} // namespace korvath

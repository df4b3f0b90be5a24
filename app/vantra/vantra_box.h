#pragma once

#include "core/kit/rounded_surface.h"

namespace korvath {

// The rounded surface the short-news pages group a block in: 16 corners, a one-pixel border in
// the primary colour at the given strength.
SurfaceLook vantraBoxLook(qreal borderAlpha);

} // namespace korvath

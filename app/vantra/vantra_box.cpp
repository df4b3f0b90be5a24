#include "vantra/vantra_box.h"

namespace korvath {

SurfaceLook vantraBoxLook(qreal borderAlpha)
{
    return {.fill = [](const Theme &theme) { return theme.colors.surface; },
            .outline =
                [borderAlpha](const Theme &theme) {
                    QColor border = theme.colors.primary;
                    border.setAlphaF(borderAlpha);
                    return border;
                },
            .radius = 16};
}

} // namespace korvath

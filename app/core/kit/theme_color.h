#pragma once

#include "core/kit/theme.h"

#include <QColor>

#include <functional>

namespace korvath {

// A colour taken from the active theme, read again whenever the theme changes.
using ThemeColor = std::function<QColor(const Theme &)>;

inline ThemeColor fixedColor(QColor color)
{
    return [color](const Theme &) { return color; };
}

} // namespace korvath

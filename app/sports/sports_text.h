#pragma once

#include "core/kit/theme_color.h"

#include <QFont>
#include <QString>

namespace korvath {

class TextBlock;

// A line of the match and squad panes: the body style at the given size and weight, in a theme
// colour.
TextBlock *sportsText(const QString &text, qreal size, QFont::Weight weight, ThemeColor color, qreal lineHeight = 1.6);

} // namespace korvath

#pragma once

#include <QColor>
#include <QHash>
#include <QList>

namespace korvath {

// The relative luminance of a colour as the accessibility guidelines reckon it (sRGB, alpha
// ignored): 0 for black, 1 for white.
qreal relativeLuminance(const QColor &color);
// The contrast ratio of two colours by those guidelines: 1 for the same colour, 21 for black on
// white.
qreal contrastRatio(const QColor &a, const QColor &b);

// What an ink is to stand out from: a picture's pixels by colour (alpha ignored), with how many
// pixels show each.
using Ground = QHash<QRgb, qsizetype>;

// The ink that stands out from the ground: the first of the candidates that stands at least
// 4.5:1 from all but the least distinct twentieth of its pixels (a stray letter or the edge of an
// icon among them), else the candidate that stands out most from that ground. The first
// candidate without a ground.
QColor standOutInk(const Ground &ground, const QList<QColor> &candidates);

} // namespace korvath

#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

namespace korvath {

// Rounds the corners of a widget that paints a full-bleed background: an overlay paints the
// colour around it (the page colour unless given) outside the rounded outline, antialiased,
// and stays above the children.
// With topOnly the bottom corners stay square (a picture at the top of a card).
void roundCorners(QWidget *widget, int radius, ThemeColor outside = {}, ThemeColor border = {}, bool topOnly = false);

} // namespace korvath

#pragma once

#include <QtGlobal>

namespace korvath {

// The user's text scaling: the drawn size of a text of size 1. Layouts that must give way to
// larger text (one column instead of two, a label above its value) read it. The desktop
// offers no such setting, so it is 1.0 unless set (the gallery and tests set it).
qreal textScaleFactor();
void setTextScaleFactor(qreal factor);

} // namespace korvath

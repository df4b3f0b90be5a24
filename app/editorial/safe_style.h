#pragma once

#include <QString>
#include <QStringView>

namespace korvath {

// One piece of a style attribute (between ";"), as written: a colour or background colour
// (#hex of 3 to 8 digits, rgb()/rgba() of digits, dots, commas and spaces, or a word of Latin
// letters), a text alignment (left, right, center, justify) or a direction (rtl, ltr), with
// white space around the name, the colon and the value. Names and keywords in lower case.
bool styleDeclarationAllowed(QStringView piece);
// The pieces of a style that are allowed, joined with ";"; empty when none is.
QString safeStyle(QStringView style);

} // namespace korvath

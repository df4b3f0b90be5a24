#pragma once

#include <QString>

namespace korvath {

inline constexpr char appFontFamily[] = "Vazir";

// Registers the packaged Vazir faces. Answers false when a face is missing or does not
// carry the family name the interface asks for.
bool registerAppFonts();

} // namespace korvath

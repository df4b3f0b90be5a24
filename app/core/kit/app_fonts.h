#pragma once

#include <QString>

namespace korvath {

inline constexpr char appFontFamily[] = "Vazir";

// Registers the packaged Vazir faces. Answers false when a face is missing or does not
// carry the family name the interface asks for.
bool registerAppFonts();

// Registers only the faces the start-up's first frame draws with (regular, and medium for the
// loading label); registerAppFonts adds the others once that frame is out. Each face is read
// and parsed when registered, so the first frame waits for two of them instead of six.
bool registerFirstFrameFonts();

} // namespace korvath

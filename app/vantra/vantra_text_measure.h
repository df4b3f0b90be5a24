#pragma once

#include "core/kit/theme.h"

#include <QString>

namespace korvath {

// How the short-news strip gets the width of a word for its height estimate.
enum class VantraWordWidths {
    // Put together from shaped parts that are kept per font (see vantraTextHeight).
    Modelled,
    // Every word shaped whole, nothing kept: the reference that checks compare with.
    Shaped,
};

// The height of a text wrapped at word boundaries at a width in a style (the style's line height
// per line); a word wider than the line breaks anywhere, as the card's text does.
//
// Shaping every word of fifty long texts would take most of a second, so a modelled word width
// is put together from parts: each character in the joining form its neighbours give it (a lam
// with the alef after it as their one ligature, marks and zero-width non-joiners with the
// character before them), plus what shaping each pair of neighbours adds (kerning, ligatures).
// Every part, pair and word is measured once per font and kept; what is kept is what would be
// measured anew, so a height never depends on what was measured before. A word's width is its
// shaped width wherever the font's shaping reaches no further than two neighbours (so for the
// application's font); words of other scripts, and those with the ligature of lam, lam and heh,
// are shaped whole.
qreal vantraTextHeight(const QString &text, const TextStyle &style, qreal width,
                       VantraWordWidths widths = VantraWordWidths::Modelled);
// The width of one word (no spaces) as the height above reads it.
qreal vantraWordWidth(const QFont &font, QStringView word, VantraWordWidths widths = VantraWordWidths::Modelled);

} // namespace korvath

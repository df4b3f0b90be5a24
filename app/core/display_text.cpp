/*
 * Cuts text to at most maxChars UTF-16 units and adds an ellipsis beyond that limit; a limit of
 * zero or less gives an empty string.
 */
#include "core/display_text.h"

namespace korvath {

QString boundedDisplayText(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return {};
    if (text.size() <= maxChars)
        return text;
    // A cut between the halves of a surrogate pair moves back by one: limit 3 with the pair at
    // indexes 2 and 3 keeps two units.
    qsizetype cut = maxChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace korvath

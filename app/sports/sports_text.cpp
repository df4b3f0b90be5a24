/*
 * Makes the styled text blocks that the sports views share.
 */
#include "sports/sports_text.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"

namespace korvath {

TextBlock *sportsText(const QString &text, qreal size, QFont::Weight weight, ThemeColor color, qreal lineHeight)
{
    auto *block = new TextBlock(text);
    // Works on a copy of the theme's style, so whatever isn't overridden below keeps its
    // bodyMedium value.
    TextStyle style = currentTheme().bodyMedium;
    style.size = size;
    style.weight = weight;
    style.lineHeight = lineHeight;
    block->setTextStyle(style);
    block->setColor(std::move(color));
    return block;
}

} // namespace korvath

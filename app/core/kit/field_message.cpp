#include "core/kit/field_message.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"

namespace korvath {

TextBlock *fieldMessageLine(QWidget *parent)
{
    auto *line = new TextBlock(QString(), parent);
    TextStyle style = currentTheme().bodySmall;
    style.size = 12;
    line->setTextStyle(style);
    line->setColor([](const Theme &theme) { return theme.colors.error; });
    line->hide();
    return line;
}

} // namespace korvath

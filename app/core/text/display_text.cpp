#include "core/text/display_text.h"

#include <QTextDocument>

namespace korvath {

QString boundedDisplayText(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return {};
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString leftToRightIsolate(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace korvath

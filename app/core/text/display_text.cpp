/*
 * Prepares text for display: cuts it, escapes it for tooltips, and picks Persian or original
 * digits. leftToRightValue chooses the digits first and then wraps the result in the isolate.
 */
#include "core/text/display_text.h"

#include "core/text/persian_format.h"
#include "core/text/whole_characters.h"

#include <QTextDocument>

#include <algorithm>

namespace korvath {

QString boundedDisplayText(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return {};
    if (text.size() <= maxChars)
        return text;
    return wholeCharactersLeft(text, maxChars) + QChar(0x2026);
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString leftToRightIsolate(const QString &text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it; without the closing mark the
    // direction would run on into the text that follows.
    return QChar(0x2066) + text + QChar(0x2069);
}

bool isCodeText(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

bool isIdentifierKey(const QString &key)
{
    // Case matters: "actorId" matches, while "paid" and a bare "Id" do not.
    return key == QStringLiteral("id") || (key.size() > 2 && key.endsWith(QStringLiteral("Id")));
}

QString shownDigits(const QString &text)
{
    return isCodeText(text) ? text : persianDigits(text);
}

QString leftToRightValue(const QString &text)
{
    return leftToRightIsolate(shownDigits(text));
}

} // namespace korvath

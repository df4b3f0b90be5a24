#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Style attributes keep what safeStyle admits.
#include "editorial/safe_style.h"

namespace korvath {

// The sanitiser every HTML that the editor writes passes through. The fragment is parsed and
// written anew from an allow-list: p, br, strong, b, em, i, u, s, a, img, h2, h3, ul, ol, li,
// blockquote, hr, span and div are kept; scripts, styles, frames, forms and their controls,
// embedded objects and media, templates, SVG and MathML go with all they hold; every other
// element gives way to its content; comments go. Attributes: href and title on a; src, alt,
// title, width and height on img; dir, align and style on the block elements and span. A
// style keeps only its declarations that styleDeclarationAllowed admits, in their order; an
// href or src only what safeHtmlReference admits. The result parsed and sanitised again is
// the same text.
QString safeEditorHtml(const QString &html);
// The same without its shortcut for markup that is already settled (for checks).
QString safeEditorHtmlByParsing(const QString &html);
// The same read only from the parser's tree, without the quick stream (for checks).
QString safeEditorHtmlByTree(const QString &html);

// A link or picture address as stored, or none: spaces and control characters around it are
// trimmed; what remains may hold no backslash, space or control character and must be an
// https address with a host and no user information, a path beginning with exactly one "/",
// or a fragment ("#top").
std::optional<QString> safeHtmlReference(QStringView value);

// Whether the HTML holds content the editor's document cannot carry: a table, a frame, a
// video or audio element, or an embedded object (also inside template contents).
bool hasComplexHtml(const QString &html);

// Characters that do not survive being written as HTML and parsed again: control characters
// other than tab, line feed and form feed are left out of text; noncharacters (U+FDD0 to
// U+FDEF and the last two of every plane) are read as U+FFFD.
bool isDroppedHtmlControl(char32_t c);
bool isHtmlNoncharacter(char32_t c);

// Escaping for HTML text and for a double-quoted attribute value, appended as UTF-8; a
// no-break space is written as "&nbsp;"; the characters above are left out or replaced.
void appendHtmlText(QByteArray &out, QStringView text);
void appendHtmlAttributeValue(QByteArray &out, QStringView value);

} // namespace korvath

#pragma once

#include "editorial/editor_lines.h"

#include <QString>

namespace korvath {

// The editor's document read from stored HTML. Block elements (paragraphs, headings, list
// items, quotes, table cells and the like) make lines and a line break ends one; white space
// collapses as a browser shows it (a no-break space stays a space that does not collapse);
// pictures and rules stand on lines of their own. Headings become level 2 (h1, h2) or 3 (h3
// to h6); list items take the type of their list; the innermost heading, list item or quote
// decides a line's kind. Alignment and direction come from the nearest block that sets them
// (text-align, direction, align, dir). Bold, italic, underline, strike-through, colours and
// links come from their elements and from inline styles; a link or picture address that the
// sanitiser would refuse is not taken (a picture without one keeps an empty source), except a
// picture path without a scheme, which is made site-relative as the reader reads it. What the
// sanitiser removes with its content is not read. Bounded like the sanitiser.
EditorLines editorLinesFromHtml(const QString &html);

// The document as HTML that the sanitiser keeps as it is: a paragraph, heading or list item
// per line (a quote's lines inside one blockquote, a list's items inside one list), the
// alignment and direction as a style, inline formats as strong, em, u, s, a and a span for
// colours, pictures as img and rules as hr inside a div. Spaces that HTML would collapse
// (at either end of a line or after another space) are written as no-break spaces, so the
// HTML reads back as the same document.
QString editorHtmlFromLines(const EditorLines &lines);

} // namespace korvath

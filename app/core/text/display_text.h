#pragma once

#include <QString>

namespace korvath {

// A server text as a status view shows it: at most `maxChars` characters, a longer one cut
// (whole characters: wholeCharactersLeft) and ended with "…". Laying out a huge unbroken text at a
// narrow width would otherwise cost seconds on every resize.
QString boundedDisplayText(const QString &text, int maxChars = 1000);

// A server text as a tooltip: Qt shows a tooltip that looks like markup as rich text, so such
// a text is escaped (inside markup that keeps its line breaks) and reads as it was written.
QString plainToolTip(const QString &text);

// A left-to-right run (a version, a dialling code, a score) inside right-to-left text: wrapped
// in a left-to-right isolate, so "+98" and "1.0.58" keep their order and nothing around them
// moves.
QString leftToRightIsolate(const QString &text);

// Whether the text is code: it holds a Latin letter, as an id, a key or a version such as
// "v12" or "reports-3" does. Its digits belong to it and are shown as written.
bool isCodeText(const QString &text);

// Whether a member of a reply names an identifier ("id", "actorId"): its value is a name for
// a record, not a quantity, and is written without grouping.
bool isIdentifierKey(const QString &key);

// The digits of a shown text: ASCII digits become Persian, except in code (isCodeText), which
// keeps its own.
QString shownDigits(const QString &text);

// A version, build, id or code inside right-to-left text: shownDigits in a left-to-right
// isolate, so "1.0.58 / 59" reads "۱.۰.۵۸ / ۵۹" and "v12" stays "v12" (never "v۱۲", which
// reads as ۷۱۲), each in its own order.
QString leftToRightValue(const QString &text);

} // namespace korvath

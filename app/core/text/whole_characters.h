#pragma once

#include <QString>
#include <QStringView>

namespace korvath {

// The one way a text is cut to a length, whatever holds it (a field's limit, a prefilled value,
// a text shown at most so long): the cut keeps whole characters as the reader sees them (a
// letter with its marks, a surrogate pair, an emoji sequence, a flag) and never ends on a
// zero-width non-joiner, which would join the letter before it to nothing. A cut to a length
// reads only the characters around it, so a cut of a huge text costs what the cut costs.

// The place at or before `at` where a character ends.
qsizetype characterStart(QStringView text, qsizetype at);

// Where the first `units` UTF-16 units of the text end so cut: at most `units`.
qsizetype wholeCharactersEnd(QStringView text, qsizetype units);

// Where the first `count` characters (as the reader sees them) of the text end so cut.
qsizetype wholeCharactersEndByCount(QStringView text, qsizetype count);

// A cut at `at`, which ends a character, moved back before any non-joiner that would end it.
qsizetype withoutTrailingJoiner(QStringView text, qsizetype at);

// The text cut to at most `units` UTF-16 units, so.
QString wholeCharactersLeft(const QString &text, qsizetype units);

} // namespace korvath

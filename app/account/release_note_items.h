#pragma once

#include <QString>
#include <QStringList>

namespace korvath {

// A release's notes as list items: split at line breaks and semicolons (Persian or Latin),
// trimmed, one leading list marker ("-", "•", "●" or a number with "." or ")", each followed
// by white space) removed once, empty items dropped.
QStringList releaseNoteItems(const QString &notes);

} // namespace korvath

#pragma once

#include <QString>
#include <Qt>

namespace korvath {

// How every loading label is shown: trimmed, with one trailing run of ellipsis marks ("…", or
// three or more full stops, each optionally followed by blanks) removed, and trimmed again.
QString loadingLabel(const QString &label);

// Left to right when the first letter of the text that is Latin (A-Z, a-z) or Arabic-script is
// Latin; right to left when it is Arabic-script or when there is no such letter.
Qt::LayoutDirection loadingTextDirection(const QString &label);

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QString>

namespace korvath {

// Markup from outside, as UTF-8, cut where an HTML parser would stop being quick. The parser's
// work grows with the number of tags times the depth of the open elements, so the markup ends
// before the tag that would open more than `deepest` elements at once, or before tag number
// `mostTags` + 1. The depth is worked out the way the parser nests: void elements and
// elements whose end tag may be left out (p, li, td, …) add none, an end tag closes what it
// names only through elements that would close with it, and a nested link closes the one
// before. The scan is linear in the input; ordinary documents are never cut.
struct BoundedMarkup
{
    QByteArray utf8;
    bool cut = false;
};

BoundedMarkup boundMarkup(const QString &html, int deepest, int mostTags);

} // namespace korvath

#pragma once

#include "editorial/sanitised_markup.h"

#include <QByteArrayView>

#include <optional>

namespace korvath {

// The sanitiser's quick reading of a fragment: the markup (as HtmlFragment::preparedMarkup gives
// it) is tokenized and its tree built as the HTML parser builds it in the body context, but the
// sanitised result is written as the elements open and close instead of from a tree. It knows
// the markup that documents, word processors and the editor write: ordinary elements, lists,
// headings, formatting, tables, comments, style and other raw-text elements, the common
// character references. Whatever needs more of the parser (a node moved or placed before a
// table, foreign content, scripts, forms, selects, templates, an unusual reference) ends it with
// no result, and the caller reads the fragment with the parser; where it gives a result, that is
// what the parser's tree gives.
std::optional<SanitisedHtml> streamSanitisedHtml(QByteArrayView markup);

} // namespace korvath

#pragma once

#include <QList>
#include <QString>

namespace korvath {

// One piece of an article body as the article page shows it.
struct ArticleBodyBlock
{
    // Cut: the body was too large or too deeply nested to read whole and ends here.
    enum class Kind { Video, Picture, Text, Cut };

    Kind kind = Kind::Text;
    // The video id, the picture's "src" as written, or the text.
    QString value;
    // The picture's "alt" text.
    QString alt;
    // Text of an element whose tag name begins with "h" (h1…h6, header…).
    bool heading = false;

    bool operator==(const ArticleBodyBlock &other) const = default;
};

// The server's body HTML as the page's column of blocks. For every element directly under the
// body, in order: its video players (an embedded player of the outside video service, or an
// element marked "data-vesk-aparat"), then its pictures, then its whole text, trimmed, as one
// block. Scripts, styles, "ins" elements and every other iframe leave no trace; text standing
// directly in the body is not shown. Pure and linear in the input: markup past
// maxMarkupTags tags, or nested deeper than deepestMarkup open elements, is not read (no real
// article comes near either), and the blocks then end with one Cut block.
QList<ArticleBodyBlock> parseArticleBody(const QString &html);

inline constexpr int maxMarkupTags = 100000;
inline constexpr int deepestMarkup = 128;

} // namespace korvath

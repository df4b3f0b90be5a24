#pragma once

#include <QList>
#include <QString>

namespace korvath {

// One piece of an article body as the article page shows it.
struct ArticleBodyBlock
{
    enum class Kind { Video, Picture, Text };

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
// directly in the body is not shown. Pure and bounded: markup beyond maxMarkupTags tags is
// not read, so hostile nesting cannot stall the page.
QList<ArticleBodyBlock> parseArticleBody(const QString &html);

inline constexpr int maxMarkupTags = 10000;

} // namespace korvath

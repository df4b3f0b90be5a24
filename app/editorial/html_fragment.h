#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <gumbo.h>

#include <memory>
#include <optional>

namespace korvath {

// Limits on what the HTML parser is given. Its work grows with the number of tags times the
// depth of open elements, and with the square of one tag's attributes, so hostile markup
// (tens of thousands of unclosed elements, a tag with a million attributes) would stall it
// for minutes; ordinary documents stay far inside these.
inline constexpr int kHtmlMaxNesting = 256;
inline constexpr int kHtmlMaxAttributes = 64;
inline constexpr int kHtmlMaxTags = 400'000;

// The markup as the parser may take it: start tags that would open an element beyond
// kHtmlMaxNesting, or come after kHtmlMaxTags tags, are left out (their content stays), and
// attributes past kHtmlMaxAttributes in one tag are dropped. A noscript element goes whole, read
// as a browser that runs scripts reads it: its content is text up to the first "</noscript".
// The scan follows the tokenizer's rules for comments, quoted attribute values and raw-text
// elements closely enough for the bound; other markup within the limits is returned unchanged.
QByteArray boundedHtmlMarkup(QByteArrayView utf8);
QByteArray boundedHtmlMarkup(const QByteArray &utf8); // shares the input when it stays

// Valid UTF-8 markup as the parser is given it: changed as the parser's input stream changes it
// (a carriage return read as a line feed; a control character other than white space, and a
// noncharacter, read as U+FFFD), then bounded. What the sanitiser's two readings of a fragment
// see is then the same.
QByteArray preparedHtmlMarkup(const QByteArray &utf8);

// One HTML fragment parsed by gumbo in the body context, its tree kept in an arena of the
// thread that goes at once with the fragment (so a fragment lives and dies on one thread).
class HtmlFragment
{
public:
    explicit HtmlFragment(const QString &html);
    // Markup as preparedHtmlMarkup gives it.
    struct Prepared
    {
    };
    HtmlFragment(QByteArrayView markup, Prepared);
    ~HtmlFragment();
    HtmlFragment(const HtmlFragment &) = delete;
    HtmlFragment &operator=(const HtmlFragment &) = delete;

    // The element whose children are the fragment's top-level nodes; null when parsing failed.
    const GumboNode *root() const;

private:
    struct Arena;
    static Arena *threadArena();

    Arena *m_arena = nullptr;
    std::unique_ptr<Arena> m_ownArena;
    GumboOutput *m_output = nullptr;
};

// Reading gumbo's tree.
const GumboVector &htmlChildren(const GumboNode *node);
bool isHtmlElement(const GumboNode *node); // an element or a template
// Scripts and styles, frames, forms and their controls, embedded objects and media, and
// whatever holds script or foreign content: what the sanitiser and the editor drop together
// with everything inside.
bool isDroppedWholeHtmlTag(GumboTag tag);
std::optional<QByteArrayView> htmlAttribute(const GumboNode *element, const char *name);
QString htmlText(const GumboNode *node); // the text of a text, white-space or CDATA node
// UTF-8 as text, a leading byte-order mark kept as the character it is.
QString htmlUtf8Text(QByteArrayView utf8);

} // namespace korvath

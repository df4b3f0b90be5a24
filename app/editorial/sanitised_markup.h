#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <gumbo.h>

#include <optional>
#include <vector>

// How the editor's sanitiser writes what it keeps: shared by its readings of a fragment (the
// parser's tree and the quick stream) and by its check for markup that is already settled.
namespace korvath {

enum class SanitiserTreatment {
    Keep,   // written with its allowed attributes
    Drop,   // goes with everything inside
    Unwrap, // gives way to its content
};

SanitiserTreatment sanitiserTreatment(GumboTag tag, GumboNamespaceEnum tagNamespace = GUMBO_NAMESPACE_HTML);

enum class SanitiserAttributeRule { Plain, Reference, Style };

// How an attribute of a kept element is written, or none when it goes.
std::optional<SanitiserAttributeRule> sanitiserAttributeRule(GumboTag tag, QByteArrayView name);

// The kept elements that have no end tag: br, img, hr.
bool isVoidKeptTag(GumboTag tag);

// The code point of a UTF-8 sequence at p (valid, as the parser writes it) and its length.
char32_t decodeHtmlUtf8(const unsigned char *p, const unsigned char *end, int &length);

// UTF-8 text (valid, as the parser writes it) escaped for HTML text or for a double-quoted
// attribute value.
void appendEscapedHtmlUtf8(QByteArray &out, QByteArrayView utf8, bool attribute);

// Writes one attribute of a kept element (name lower case, value as the parser decoded it) when
// its rule keeps it: a reference only as safeHtmlReference admits it, a style only with the
// declarations safeStyle keeps.
void appendKeptHtmlAttribute(QByteArray &out, GumboTag tag, QByteArrayView name, QByteArrayView value);

// The kept elements open around the next node of what the sanitiser writes, and whether the
// parser, reading a start tag there, would close one of them first (a link in a link, a block
// in a paragraph, a list item in a list item, a heading right in a heading).
class KeptHtmlElements
{
public:
    bool wouldReopen(GumboTag tag) const;
    void push(GumboTag tag);
    void pop();
    bool empty() const { return m_tags.empty(); }
    GumboTag top() const { return m_tags.back(); }

private:
    std::vector<GumboTag> m_tags;
    int m_links = 0;
    int m_paragraphs = 0;
};

// What one reading of a fragment wrote.
struct SanitisedHtml
{
    QByteArray html;
    // The result holds what the parser does not read back the same way, left by an element that
    // gave way to its content or built by the parser itself: it is read and sanitised again
    // until it settles.
    bool unsettled = false;
};

// The sanitiser's reading of a fragment from the parser's tree (the markup as
// preparedHtmlMarkup gives it).
SanitisedHtml treeSanitisedHtml(QByteArrayView markup);

} // namespace korvath

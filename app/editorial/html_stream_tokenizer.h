#pragma once

#include "editorial/html_stream_fallback.h"

#include <QByteArray>
#include <QByteArrayView>

#include <gumbo.h>

#include <vector>

namespace korvath {

inline bool isStreamSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f';
}

inline bool isStreamLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char streamLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// What the tokenizer read next.
struct HtmlStreamToken
{
    enum Kind {
        End,        // the markup is read
        Characters, // text, its references decoded
        StartTag,
        EndTag,
        Comment, // a comment, a doctype or a bogus comment: nothing to build, but a token
    };

    Kind kind = End;
    GumboTag tag = GUMBO_TAG_UNKNOWN; // of a start or end tag
};

// The quick stream's reading of markup into tokens, as the HTML tokenizer reads it in the data
// state: text with the common character references, tags with their attributes, comments. What
// it does not know (a NUL, an unusual reference, a tag cut off by the end) ends the stream with
// StreamNeedsParser.
class HtmlStreamTokenizer
{
public:
    explicit HtmlStreamTokenizer(QByteArrayView markup) : m_p(markup.data()), m_end(markup.data() + markup.size()) {}

    HtmlStreamToken next();
    // The text of the characters just read, valid until the next token is read.
    QByteArrayView characters() const { return m_characters; }

    // The attributes of the tag just read, in their order; a repeated name is dropped.
    qsizetype attributeCount() const { return qsizetype(m_attributes.size()); }
    QByteArrayView attributeName(qsizetype i) const
    {
        const Span &span = m_attributes[size_t(i)];
        return bytesOf(span.nameStart, span.nameSize);
    }
    QByteArrayView attributeValue(qsizetype i) const
    {
        const Span &span = m_attributes[size_t(i)];
        return bytesOf(span.valueStart, span.valueSize);
    }

    // After the start tag of a raw-text element: its content, up to its end tag, which is read
    // too (its attributes replace the start tag's). False when the content runs to the end.
    bool skipRawText();

private:
    struct Span
    {
        qsizetype nameStart = 0;
        qsizetype nameSize = 0;
        qsizetype valueStart = 0;
        qsizetype valueSize = 0;
    };

    HtmlStreamToken text();
    void characterReference(QByteArray &out);
    HtmlStreamToken markup();
    static GumboTag tagOf(const QByteArray &name) { return gumbo_tagn_enum(name.constData(), unsigned(name.size())); }
    void readTagName();
    void skipSpaces();
    void readAttributes();
    QByteArrayView bytesOf(qsizetype start, qsizetype size) const
    {
        return QByteArrayView(m_attributeBytes.constData() + start, size);
    }
    void declaration();
    void comment();
    void skipBogusComment(const char *from);

    const char *m_p;
    const char *m_end;
    QByteArray m_name;
    QByteArray m_attributeBytes;
    std::vector<Span> m_attributes;
    QByteArray m_reference;
    QByteArrayView m_characters;
};

// Run for every token: defined here so that the reader's loop keeps them in one piece.

inline HtmlStreamToken HtmlStreamTokenizer::next()
{
    while (m_p < m_end) {
        if (*m_p != '<')
            return text();
        if (const HtmlStreamToken token = markup(); token.kind != HtmlStreamToken::End)
            return token;
    }
    return {};
}

// A run of text up to the next '<' or '&', or the reference at '&'.
inline HtmlStreamToken HtmlStreamTokenizer::text()
{
    if (*m_p == '&') {
        m_reference.resize(0); // keeps the buffer, unlike clear()
        characterReference(m_reference);
        m_characters = m_reference;
        return {HtmlStreamToken::Characters, GUMBO_TAG_UNKNOWN};
    }
    const char *start = m_p;
    while (m_p < m_end && *m_p != '<' && *m_p != '&') {
        if (*m_p == '\0')
            needParser();
        ++m_p;
    }
    m_characters = QByteArrayView(start, m_p - start);
    return {HtmlStreamToken::Characters, GUMBO_TAG_UNKNOWN};
}

// The token at '<'; End when it gives none ("</>").
inline HtmlStreamToken HtmlStreamTokenizer::markup()
{
    if (m_end - m_p < 2) {
        ++m_p;
        m_characters = "<";
        return {HtmlStreamToken::Characters, GUMBO_TAG_UNKNOWN};
    }
    const char next = m_p[1];
    if (isStreamLetter(next)) {
        ++m_p;
        readTagName();
        readAttributes();
        return {HtmlStreamToken::StartTag, tagOf(m_name)};
    }
    if (next == '/') {
        if (m_end - m_p < 3)
            needParser();
        const char after = m_p[2];
        if (isStreamLetter(after)) {
            m_p += 2;
            readTagName();
            readAttributes();
            return {HtmlStreamToken::EndTag, tagOf(m_name)};
        }
        if (after == '>') {
            m_p += 3;
            return {};
        }
        skipBogusComment(m_p + 2);
        return {HtmlStreamToken::Comment, GUMBO_TAG_UNKNOWN};
    }
    if (next == '!') {
        declaration();
        return {HtmlStreamToken::Comment, GUMBO_TAG_UNKNOWN};
    }
    if (next == '?') {
        skipBogusComment(m_p + 1);
        return {HtmlStreamToken::Comment, GUMBO_TAG_UNKNOWN};
    }
    ++m_p;
    m_characters = "<";
    return {HtmlStreamToken::Characters, GUMBO_TAG_UNKNOWN};
}

inline void HtmlStreamTokenizer::readTagName()
{
    m_name.resize(0);
    while (m_p < m_end && !isStreamSpace(*m_p) && *m_p != '/' && *m_p != '>') {
        if (*m_p == '\0')
            needParser();
        m_name.append(streamLower(*m_p));
        ++m_p;
    }
    if (m_p >= m_end)
        needParser();
}

inline void HtmlStreamTokenizer::declaration()
{
    const QByteArrayView rest(m_p, m_end - m_p);
    if (rest.startsWith("<!--")) {
        comment();
        return;
    }
    // A doctype ends at its first '>' whatever it holds; here it is ignored. Outside SVG
    // and MathML a CDATA section is a bogus comment like any other "<!".
    skipBogusComment(m_p + 2);
}

} // namespace korvath

#include "editorial/html_stream_sanitiser.h"

#include "editorial/html_fragment.h"
#include "editorial/safe_html.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvath {

namespace {

// Thrown where the markup needs more of the parser than the stream knows.
struct StreamNeedsParser
{
};

[[noreturn]] void needParser()
{
    throw StreamNeedsParser{};
}

bool isStreamSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f';
}

bool isStreamLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isStreamAlphanumeric(char c)
{
    return isStreamLetter(c) || (c >= '0' && c <= '9');
}

char streamLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

void appendStreamUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6))).append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12))).append(char(0x80 | ((c >> 6) & 0x3F))).append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)))
            .append(char(0x80 | ((c >> 12) & 0x3F)))
            .append(char(0x80 | ((c >> 6) & 0x3F)))
            .append(char(0x80 | (c & 0x3F)));
    }
}

struct StreamEntity
{
    std::string_view name;
    char32_t code;
};

// The named references documents commonly carry, with their semicolon.
constexpr StreamEntity kStreamEntities[] = {
    {"amp", 0x26},     {"lt", 0x3C},      {"gt", 0x3E},      {"quot", 0x22},    {"apos", 0x27},
    {"nbsp", 0xA0},    {"zwnj", 0x200C},  {"zwj", 0x200D},   {"lrm", 0x200E},   {"rlm", 0x200F},
    {"shy", 0xAD},     {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},  {"middot", 0xB7},
    {"times", 0xD7},   {"divide", 0xF7},  {"deg", 0xB0},     {"euro", 0x20AC},  {"ensp", 0x2002},
    {"emsp", 0x2003},  {"thinsp", 0x2009},
};

// The names the parser also reads without their semicolon (and, in an attribute value, leaves
// alone before "=", a letter or a digit): a reference that begins with one of them is left to it.
constexpr std::string_view kStreamLegacyEntities[] = {
    "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "COPY", "Ccedil", "ETH", "Eacute",
    "Ecirc", "Egrave", "Euml", "GT", "Iacute", "Icirc", "Igrave", "Iuml", "LT", "Ntilde", "Oacute", "Ocirc",
    "Ograve", "Oslash", "Otilde", "Ouml", "QUOT", "REG", "THORN", "Uacute", "Ucirc", "Ugrave", "Uuml", "Yacute",
    "aacute", "acirc", "acute", "aelig", "agrave", "amp", "aring", "atilde", "auml", "brvbar", "ccedil", "cedil",
    "cent", "copy", "curren", "deg", "divide", "eacute", "ecirc", "egrave", "eth", "euml", "frac12", "frac14",
    "frac34", "gt", "iacute", "icirc", "iexcl", "igrave", "iquest", "iuml", "laquo", "lt", "macr", "micro",
    "middot", "nbsp", "not", "ntilde", "oacute", "ocirc", "ograve", "ordf", "ordm", "oslash", "otilde", "ouml",
    "para", "plusmn", "pound", "quot", "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3", "szlig", "thorn",
    "times", "uacute", "ucirc", "ugrave", "uml", "uuml", "yacute", "yen", "yuml",
};

bool isSpecialStreamTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_APPLET: case GUMBO_TAG_AREA: case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_BODY: case GUMBO_TAG_BR: case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_CAPTION: case GUMBO_TAG_CENTER: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_MENUITEM: case GUMBO_TAG_DD: case GUMBO_TAG_DETAILS: case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV: case GUMBO_TAG_DL: case GUMBO_TAG_DT: case GUMBO_TAG_EMBED: case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER: case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_HEAD: case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP: case GUMBO_TAG_HR: case GUMBO_TAG_HTML: case GUMBO_TAG_IFRAME: case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT: case GUMBO_TAG_ISINDEX: case GUMBO_TAG_LI: case GUMBO_TAG_LINK:
    case GUMBO_TAG_LISTING: case GUMBO_TAG_MARQUEE: case GUMBO_TAG_MENU: case GUMBO_TAG_META:
    case GUMBO_TAG_NAV: case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_OBJECT: case GUMBO_TAG_OL: case GUMBO_TAG_P: case GUMBO_TAG_PARAM: case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE: case GUMBO_TAG_SCRIPT: case GUMBO_TAG_SECTION: case GUMBO_TAG_SELECT:
    case GUMBO_TAG_STYLE: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_TD:
    case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD: case GUMBO_TAG_TITLE: case GUMBO_TAG_TR: case GUMBO_TAG_UL: case GUMBO_TAG_WBR:
    case GUMBO_TAG_XMP:
        return true;
    default:
        return false;
    }
}

bool isStreamHeadingTag(GumboTag tag)
{
    return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6;
}

// Blocks whose start tag closes an open paragraph and whose end tag closes them when in scope.
bool isStreamBlockTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER: case GUMBO_TAG_DETAILS: case GUMBO_TAG_DIR: case GUMBO_TAG_DIV: case GUMBO_TAG_DL:
    case GUMBO_TAG_FIELDSET: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP: case GUMBO_TAG_MENU: case GUMBO_TAG_NAV: case GUMBO_TAG_OL:
    case GUMBO_TAG_P: case GUMBO_TAG_SECTION: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_UL:
        return true;
    default:
        return false;
    }
}

bool isStreamFormattingTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_B: case GUMBO_TAG_BIG: case GUMBO_TAG_CODE: case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT: case GUMBO_TAG_I: case GUMBO_TAG_S: case GUMBO_TAG_SMALL: case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG: case GUMBO_TAG_TT: case GUMBO_TAG_U:
        return true;
    default:
        return false;
    }
}

// Elements with nothing special about them: inserted where they stand, closed by their end tag
// or with what holds them.
bool isOrdinaryStreamTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_UNKNOWN: case GUMBO_TAG_SPAN: case GUMBO_TAG_CITE: case GUMBO_TAG_Q: case GUMBO_TAG_DFN:
    case GUMBO_TAG_ABBR: case GUMBO_TAG_DATA: case GUMBO_TAG_TIME: case GUMBO_TAG_VAR: case GUMBO_TAG_SAMP:
    case GUMBO_TAG_KBD: case GUMBO_TAG_SUB: case GUMBO_TAG_SUP: case GUMBO_TAG_MARK: case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO: case GUMBO_TAG_INS: case GUMBO_TAG_DEL: case GUMBO_TAG_VIDEO: case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS: case GUMBO_TAG_MAP: case GUMBO_TAG_LABEL: case GUMBO_TAG_OUTPUT:
    case GUMBO_TAG_PROGRESS: case GUMBO_TAG_METER: case GUMBO_TAG_ACRONYM: case GUMBO_TAG_BLINK:
    case GUMBO_TAG_SPACER: case GUMBO_TAG_LEGEND: case GUMBO_TAG_RUBY:
        return true;
    default:
        return false;
    }
}

// End tags that, in the body, only close a matching element up the stack (or nothing).
bool closesLikeAnyOther(GumboTag tag)
{
    if (isOrdinaryStreamTag(tag))
        return true;
    switch (tag) {
    case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TR:
    case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_STYLE: case GUMBO_TAG_TITLE: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_IMG:
    case GUMBO_TAG_IMAGE: case GUMBO_TAG_HR: case GUMBO_TAG_INPUT: case GUMBO_TAG_META: case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND: case GUMBO_TAG_AREA:
    case GUMBO_TAG_EMBED: case GUMBO_TAG_WBR: case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK: case GUMBO_TAG_HEAD: case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET:
        return true;
    default:
        return false;
    }
}

enum class StreamScope { Default, Button, List, Table };

bool boundsStreamScope(StreamScope scope, GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_TABLE:
        return true;
    case GUMBO_TAG_APPLET: case GUMBO_TAG_CAPTION: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
    case GUMBO_TAG_MARQUEE: case GUMBO_TAG_OBJECT:
        return scope != StreamScope::Table;
    case GUMBO_TAG_BUTTON:
        return scope == StreamScope::Button;
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
        return scope == StreamScope::List;
    default:
        return false;
    }
}

enum class StreamMode { Body, Table, TableBody, Row, Cell };

struct StreamElement
{
    GumboTag tag;
    quint32 id;
    bool dropped; // goes with everything in it
    bool written; // its start tag was written and its end tag follows
};

struct StreamAttribute
{
    QByteArray name;
    QByteArray value;
};

// An entry of the list of active formatting elements; a marker has no tag.
struct StreamFormatting
{
    GumboTag tag;
    quint32 id;
    std::vector<StreamAttribute> attributes;

    bool isMarker() const { return tag == GUMBO_TAG_LAST; }
};

struct StreamAttributeView
{
    QByteArrayView name;
    QByteArrayView value;
};

class HtmlStream
{
public:
    explicit HtmlStream(QByteArrayView markup) : m_p(markup.data()), m_end(markup.data() + markup.size())
    {
        m_result.html.reserve(markup.size());
    }

    SanitisedHtml run()
    {
        m_stack.push_back({GUMBO_TAG_HTML, newId(), false, false});
        while (m_p < m_end) {
            if (*m_p == '<')
                markup();
            else
                text();
        }
        while (m_stack.size() > 1)
            pop();
        return std::move(m_result);
    }

private:
    // --- Tokenizing ---------------------------------------------------------------------------

    void text()
    {
        const char *start = m_p;
        while (m_p < m_end && *m_p != '<' && *m_p != '&') {
            if (*m_p == '\0')
                needParser();
            ++m_p;
        }
        if (m_p > start)
            characters(QByteArrayView(start, m_p - start));
        if (m_p < m_end && *m_p == '&') {
            m_reference.resize(0); // keeps the buffer, unlike clear()
            characterReference(m_reference);
            characters(m_reference);
        }
    }

    // A reference at '&', decoded into out (a '&' that starts none as itself; a name that is not
    // a reference reads the same in text and in an attribute value).
    void characterReference(QByteArray &out)
    {
        const char *q = m_p + 1;
        if (q < m_end && *q == '#') {
            ++q;
            const bool hex = q < m_end && (*q == 'x' || *q == 'X');
            if (hex)
                ++q;
            char32_t value = 0;
            int digits = 0;
            for (; q < m_end; ++q, ++digits) {
                const char c = *q;
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    break;
                if (digits == 7)
                    needParser();
                value = value * (hex ? 16 : 10) + char32_t(digit);
            }
            if (digits == 0) {
                out.append('&');
                ++m_p;
                return;
            }
            if (q < m_end && *q == ';')
                ++q;
            // Only what stands for itself; the parser maps the rest (controls, the C1 range,
            // surrogates, noncharacters) by its own rules.
            const bool plain = value == '\t' || value == '\n' || value == '\f' || (value >= 0x20 && value < 0x7F)
                || (value >= 0xA0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)
                    && !isHtmlNoncharacter(value));
            if (!plain)
                needParser();
            appendStreamUtf8(out, value);
            m_p = q;
            return;
        }
        const char *nameEnd = q;
        while (nameEnd < m_end && isStreamAlphanumeric(*nameEnd))
            ++nameEnd;
        const std::string_view name(q, size_t(nameEnd - q));
        if (name.empty()) {
            out.append('&');
            ++m_p;
            return;
        }
        if (nameEnd < m_end && *nameEnd == ';') {
            for (const StreamEntity &entity : kStreamEntities) {
                if (entity.name == name) {
                    appendStreamUtf8(out, entity.code);
                    m_p = nameEnd + 1;
                    return;
                }
            }
            needParser();
        }
        for (std::string_view legacy : kStreamLegacyEntities) {
            if (name.substr(0, legacy.size()) == legacy)
                needParser();
        }
        out.append('&');
        ++m_p;
    }

    void markup()
    {
        if (m_end - m_p < 2) {
            ++m_p;
            characters("<");
            return;
        }
        const char next = m_p[1];
        if (isStreamLetter(next)) {
            ++m_p;
            readTagName();
            readAttributes();
            startTag(tagOf(m_name));
        } else if (next == '/') {
            if (m_end - m_p < 3)
                needParser();
            const char after = m_p[2];
            if (isStreamLetter(after)) {
                m_p += 2;
                readTagName();
                readAttributes();
                endTag(tagOf(m_name));
            } else if (after == '>') {
                m_p += 3;
            } else {
                skipBogusComment(m_p + 2);
            }
        } else if (next == '!') {
            declaration();
        } else if (next == '?') {
            skipBogusComment(m_p + 1);
        } else {
            ++m_p;
            characters("<");
        }
    }

    static GumboTag tagOf(const QByteArray &name) { return gumbo_tagn_enum(name.constData(), unsigned(name.size())); }

    void readTagName()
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

    void skipSpaces()
    {
        while (m_p < m_end && isStreamSpace(*m_p))
            ++m_p;
        if (m_p >= m_end)
            needParser();
    }

    // The attributes up to the tag's '>', as the tokenizer reads them: a repeated name is dropped.
    void readAttributes()
    {
        m_attributeBytes.resize(0);
        m_attributes.clear();
        for (;;) {
            skipSpaces();
            const char c = *m_p;
            if (c == '>') {
                ++m_p;
                return;
            }
            if (c == '/') {
                ++m_p;
                if (m_p >= m_end)
                    needParser();
                if (*m_p == '>') {
                    ++m_p;
                    return;
                }
                continue;
            }
            Span span;
            span.nameStart = m_attributeBytes.size();
            // The first character belongs to the name whatever it is ('=' included).
            do {
                if (*m_p == '\0')
                    needParser();
                m_attributeBytes.append(streamLower(*m_p));
                ++m_p;
            } while (m_p < m_end && !isStreamSpace(*m_p) && *m_p != '/' && *m_p != '>' && *m_p != '=');
            span.nameSize = m_attributeBytes.size() - span.nameStart;
            skipSpaces();
            span.valueStart = m_attributeBytes.size();
            if (*m_p == '=') {
                ++m_p;
                skipSpaces();
                const char quote = *m_p;
                if (quote == '"' || quote == '\'') {
                    ++m_p;
                    while (true) {
                        const char *run = m_p;
                        while (m_p < m_end && *m_p != quote && *m_p != '&' && *m_p != '\0')
                            ++m_p;
                        m_attributeBytes.append(run, m_p - run);
                        if (m_p >= m_end || *m_p == '\0')
                            needParser();
                        if (*m_p == quote)
                            break;
                        characterReference(m_attributeBytes);
                    }
                    ++m_p;
                } else if (quote != '>') {
                    while (m_p < m_end && !isStreamSpace(*m_p) && *m_p != '>') {
                        if (*m_p == '\0')
                            needParser();
                        if (*m_p == '&')
                            characterReference(m_attributeBytes);
                        else
                            m_attributeBytes.append(*m_p++);
                    }
                    if (m_p >= m_end)
                        needParser();
                }
            }
            span.valueSize = m_attributeBytes.size() - span.valueStart;
            const QByteArrayView name = bytesOf(span.nameStart, span.nameSize);
            const bool repeated = std::any_of(m_attributes.begin(), m_attributes.end(), [&](const Span &earlier) {
                return bytesOf(earlier.nameStart, earlier.nameSize) == name;
            });
            if (!repeated)
                m_attributes.push_back(span);
        }
    }

    QByteArrayView bytesOf(qsizetype start, qsizetype size) const
    {
        return QByteArrayView(m_attributeBytes.constData() + start, size);
    }

    void declaration()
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

    // From "<!--": the comment ends at the first "-->" or "--!>"; "<!-->" and "<!--->" are
    // empty comments; without an end it runs to the end of the input.
    void comment()
    {
        m_ignoreLinefeed = false;
        const std::string_view rest(m_p + 4, size_t(m_end - m_p - 4));
        if (rest.substr(0, 1) == ">") {
            m_p += 5;
            return;
        }
        if (rest.substr(0, 2) == "->") {
            m_p += 6;
            return;
        }
        const size_t close = rest.find("-->");
        const size_t bang = rest.substr(0, close).find("--!>");
        if (close == std::string_view::npos && bang == std::string_view::npos) {
            m_p = m_end;
        } else if (bang < close) {
            m_p += 4 + bang + 4;
        } else {
            m_p += 4 + close + 3;
        }
    }

    void skipBogusComment(const char *from)
    {
        m_ignoreLinefeed = false;
        const void *close = std::memchr(from, '>', size_t(m_end - from));
        m_p = close ? static_cast<const char *>(close) + 1 : m_end;
    }

    // The content of a raw-text element, dropped with it, up to its end tag.
    void rawTextElement(GumboTag tag)
    {
        open(tag);
        const QByteArray name = m_name;
        const char *from = m_p;
        while (true) {
            const QByteArrayView rest(from, m_end - from);
            const qsizetype at = rest.indexOf("</");
            if (at < 0) {
                m_p = m_end;
                return; // closed with everything at the end
            }
            const char *close = from + at;
            const char *after = close + 2 + name.size();
            bool matches = after <= m_end;
            for (qsizetype i = 0; matches && i < name.size(); ++i)
                matches = streamLower(close[2 + i]) == name[i];
            if (matches && (after == m_end || isStreamSpace(*after) || *after == '/' || *after == '>')) {
                m_p = close + 2;
                readTagName();
                readAttributes();
                pop();
                return;
            }
            from = close + 2;
        }
    }

    // --- Building -----------------------------------------------------------------------------

    quint32 newId()
    {
        m_isOpen.push_back(false);
        return quint32(m_isOpen.size() - 1);
    }

    bool isOpen(quint32 id) const { return m_isOpen[id]; }

    // Inserts an element with the current tag's attributes at the current node; a void one is
    // closed at once.
    quint32 open(GumboTag tag, bool isVoid = false)
    {
        m_views.clear();
        for (const Span &span : m_attributes)
            m_views.push_back({bytesOf(span.nameStart, span.nameSize), bytesOf(span.valueStart, span.valueSize)});
        return insert(tag, isVoid);
    }

    quint32 openBare(GumboTag tag, bool isVoid = false)
    {
        m_views.clear();
        return insert(tag, isVoid);
    }

    quint32 insert(GumboTag tag, bool isVoid)
    {
        StreamElement element{tag, newId(), false, false};
        const SanitiserTreatment treatment = sanitiserTreatment(tag);
        if (m_dropping == 0 && treatment == SanitiserTreatment::Keep) {
            if (m_kept.wouldReopen(tag))
                m_result.unsettled = true;
            QByteArray &out = m_result.html;
            out.append('<').append(gumbo_normalized_tagname(tag));
            for (const StreamAttributeView &attribute : m_views) {
                if (sanitiserAttributeRule(tag, attribute.name) == SanitiserAttributeRule::Style)
                    appendStyle(attribute.value);
                else
                    appendKeptHtmlAttribute(out, tag, attribute.name, attribute.value);
            }
            out.append('>');
            if (!isVoidKeptTag(tag)) {
                m_kept.push(tag);
                element.written = true;
            }
        }
        if (isVoid)
            return element.id;
        if (treatment == SanitiserTreatment::Drop) {
            element.dropped = true;
            ++m_dropping;
        }
        m_stack.push_back(element);
        m_isOpen[element.id] = true;
        return element.id;
    }

    // A pasted document repeats a few styles many times.
    void appendStyle(QByteArrayView value)
    {
        auto found = m_styles.constFind(QByteArray::fromRawData(value.data(), value.size()));
        if (found == m_styles.constEnd()) {
            QByteArray written;
            appendKeptHtmlAttribute(written, GUMBO_TAG_SPAN, "style", value);
            if (m_styles.size() > 256)
                m_styles.clear();
            found = m_styles.insert(value.toByteArray(), written);
        }
        m_result.html.append(*found);
    }

    void pop()
    {
        const StreamElement element = m_stack.back();
        m_stack.pop_back();
        m_isOpen[element.id] = false;
        if (element.written) {
            m_result.html.append("</").append(gumbo_normalized_tagname(element.tag)).append('>');
            m_kept.pop();
        }
        if (element.dropped)
            --m_dropping;
    }

    GumboTag current() const { return m_stack.back().tag; }

    void popUntil(GumboTag tag)
    {
        while (current() != tag)
            pop();
        pop();
    }

    bool inScope(GumboTag tag, StreamScope scope) const
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (it->tag == tag)
                return true;
            if (boundsStreamScope(scope, it->tag))
                return false;
        }
        return false;
    }

    bool headingInScope() const
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            if (isStreamHeadingTag(it->tag))
                return true;
            if (boundsStreamScope(StreamScope::Default, it->tag))
                return false;
        }
        return false;
    }

    void generateImpliedEndTags(GumboTag except = GUMBO_TAG_LAST)
    {
        for (;;) {
            const GumboTag tag = current();
            const bool implied = tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT || tag == GUMBO_TAG_LI || tag == GUMBO_TAG_P;
            if (!implied || tag == except)
                return;
            pop();
        }
    }

    void closeImplicitly(GumboTag tag)
    {
        generateImpliedEndTags(tag);
        popUntil(tag);
    }

    void closeParagraph()
    {
        if (inScope(GUMBO_TAG_P, StreamScope::Button))
            closeImplicitly(GUMBO_TAG_P);
    }

    void closeListItem(bool listItem)
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
            const GumboTag tag = it->tag;
            if (listItem ? tag == GUMBO_TAG_LI : (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT)) {
                closeImplicitly(tag);
                return;
            }
            if (isSpecialStreamTag(tag) && tag != GUMBO_TAG_ADDRESS && tag != GUMBO_TAG_DIV && tag != GUMBO_TAG_P)
                return;
        }
    }

    void reconstructFormatting()
    {
        if (m_formatting.empty())
            return;
        qsizetype i = qsizetype(m_formatting.size()) - 1;
        if (m_formatting[size_t(i)].isMarker() || isOpen(m_formatting[size_t(i)].id))
            return;
        do {
            if (i == 0) {
                i = -1;
                break;
            }
            --i;
        } while (!m_formatting[size_t(i)].isMarker() && !isOpen(m_formatting[size_t(i)].id));
        for (++i; i < qsizetype(m_formatting.size()); ++i) {
            StreamFormatting &entry = m_formatting[size_t(i)];
            m_views.clear();
            for (const StreamAttribute &attribute : entry.attributes)
                m_views.push_back({attribute.name, attribute.value});
            entry.id = insert(entry.tag, false);
        }
    }

    static bool sameAttributes(const std::vector<StreamAttribute> &a, const std::vector<StreamAttribute> &b)
    {
        if (a.size() != b.size())
            return false;
        return std::all_of(a.begin(), a.end(), [&](const StreamAttribute &attribute) {
            return std::any_of(b.begin(), b.end(), [&](const StreamAttribute &other) {
                return other.name == attribute.name && other.value == attribute.value;
            });
        });
    }

    void addFormatting(GumboTag tag, quint32 id)
    {
        StreamFormatting entry{tag, id, {}};
        for (const Span &span : m_attributes)
            entry.attributes.push_back({bytesOf(span.nameStart, span.nameSize).toByteArray(),
                                        bytesOf(span.valueStart, span.valueSize).toByteArray()});
        // At most three identical elements after the last marker; the earliest goes.
        int identical = 0;
        size_t earliest = 0;
        for (size_t i = m_formatting.size(); i > 0; --i) {
            const StreamFormatting &other = m_formatting[i - 1];
            if (other.isMarker())
                break;
            if (other.tag == tag && sameAttributes(other.attributes, entry.attributes)) {
                ++identical;
                earliest = i - 1;
            }
        }
        if (identical >= 3)
            m_formatting.erase(m_formatting.begin() + qsizetype(earliest));
        m_formatting.push_back(std::move(entry));
    }

    void clearFormattingToMarker()
    {
        while (!m_formatting.empty()) {
            const bool marker = m_formatting.back().isMarker();
            m_formatting.pop_back();
            if (marker)
                return;
        }
    }

    // The end tag of a formatting element: only when what it closes has no block inside.
    void closeFormatting(GumboTag tag)
    {
        size_t found = m_formatting.size();
        for (size_t i = m_formatting.size(); i > 0; --i) {
            const StreamFormatting &entry = m_formatting[i - 1];
            if (entry.isMarker())
                break;
            if (entry.tag == tag) {
                found = i - 1;
                break;
            }
        }
        if (found == m_formatting.size())
            needParser();
        const quint32 id = m_formatting[found].id;
        if (!isOpen(id)) {
            m_formatting.erase(m_formatting.begin() + qsizetype(found));
            return;
        }
        if (!inScope(tag, StreamScope::Default))
            return;
        size_t at = m_stack.size();
        while (m_stack[at - 1].id != id)
            --at;
        for (size_t j = at - 1; j < m_stack.size(); ++j) {
            if (isSpecialStreamTag(m_stack[j].tag))
                needParser(); // the adoption agency would move nodes
        }
        while (m_stack.back().id != id)
            pop();
        pop();
        m_formatting.erase(m_formatting.begin() + qsizetype(found));
    }

    void closeAnyOther(GumboTag tag)
    {
        for (size_t i = m_stack.size(); i > 0; --i) {
            const StreamElement &element = m_stack[i - 1];
            if (element.tag == tag) {
                const quint32 id = element.id;
                generateImpliedEndTags(tag);
                while (m_stack.back().id != id)
                    pop();
                pop();
                return;
            }
            if (isSpecialStreamTag(element.tag))
                return;
        }
    }

    void resetMode()
    {
        for (size_t i = m_stack.size(); i > 0; --i) {
            const bool last = i == 1;
            switch (m_stack[i - 1].tag) {
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                m_mode = last ? StreamMode::Body : StreamMode::Cell;
                return;
            case GUMBO_TAG_TR:
                m_mode = StreamMode::Row;
                return;
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TFOOT:
                m_mode = StreamMode::TableBody;
                return;
            case GUMBO_TAG_TABLE:
                m_mode = StreamMode::Table;
                return;
            case GUMBO_TAG_CAPTION:
            case GUMBO_TAG_COLGROUP:
            case GUMBO_TAG_SELECT:
            case GUMBO_TAG_FRAMESET:
            case GUMBO_TAG_TEMPLATE:
                needParser();
            default:
                if (last) {
                    m_mode = StreamMode::Body;
                    return;
                }
            }
        }
    }

    void clearStackBackTo(std::initializer_list<GumboTag> tags)
    {
        while (current() != GUMBO_TAG_HTML && std::find(tags.begin(), tags.end(), current()) == tags.end())
            pop();
    }

    // --- Tokens -------------------------------------------------------------------------------

    void characters(QByteArrayView text)
    {
        if (m_ignoreLinefeed) {
            m_ignoreLinefeed = false;
            if (text.startsWith('\n'))
                text = text.sliced(1);
        }
        if (text.isEmpty())
            return;
        if (m_mode == StreamMode::Table || m_mode == StreamMode::TableBody || m_mode == StreamMode::Row) {
            // White space stays where it is; anything else would move before the table.
            if (!std::all_of(text.begin(), text.end(), isStreamSpace))
                needParser();
        } else {
            reconstructFormatting();
        }
        if (m_dropping == 0)
            appendEscapedHtmlUtf8(m_result.html, text, false);
    }

    void startTag(GumboTag tag)
    {
        m_ignoreLinefeed = false;
        while (!startTagIn(tag)) {
        }
    }

    void endTag(GumboTag tag)
    {
        m_ignoreLinefeed = false;
        while (!endTagIn(tag)) {
        }
    }

    // False when the tag is to be read again in the mode it switched to.
    bool startTagIn(GumboTag tag)
    {
        switch (m_mode) {
        case StreamMode::Body:
            startTagInBody(tag);
            return true;
        case StreamMode::Cell:
            switch (tag) {
            case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TBODY:
            case GUMBO_TAG_TD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TH: case GUMBO_TAG_THEAD: case GUMBO_TAG_TR:
                if (!inScope(GUMBO_TAG_TD, StreamScope::Table) && !inScope(GUMBO_TAG_TH, StreamScope::Table))
                    return true;
                closeCell();
                return false;
            default:
                startTagInBody(tag);
                return true;
            }
        case StreamMode::Row:
            switch (tag) {
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                clearStackBackTo({GUMBO_TAG_TR});
                open(tag);
                m_mode = StreamMode::Cell;
                m_formatting.push_back({GUMBO_TAG_LAST, 0, {}});
                return true;
            case GUMBO_TAG_CAPTION: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT:
            case GUMBO_TAG_THEAD: case GUMBO_TAG_TR:
                if (!inScope(GUMBO_TAG_TR, StreamScope::Table))
                    return true;
                clearStackBackTo({GUMBO_TAG_TR});
                pop();
                m_mode = StreamMode::TableBody;
                return false;
            default:
                return startTagInTable(tag);
            }
        case StreamMode::TableBody:
            switch (tag) {
            case GUMBO_TAG_TR:
                clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                open(tag);
                m_mode = StreamMode::Row;
                return true;
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                openBare(GUMBO_TAG_TR);
                m_mode = StreamMode::Row;
                return false;
            case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TBODY:
            case GUMBO_TAG_TFOOT: case GUMBO_TAG_THEAD:
                if (!tableBodyInScope())
                    return true;
                clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                pop();
                m_mode = StreamMode::Table;
                return false;
            default:
                return startTagInTable(tag);
            }
        case StreamMode::Table:
            return startTagInTable(tag);
        }
        return true;
    }

    bool tableBodyInScope() const
    {
        return inScope(GUMBO_TAG_TBODY, StreamScope::Table) || inScope(GUMBO_TAG_THEAD, StreamScope::Table)
            || inScope(GUMBO_TAG_TFOOT, StreamScope::Table);
    }

    bool startTagInTable(GumboTag tag)
    {
        switch (tag) {
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_THEAD:
            clearStackBackTo({GUMBO_TAG_TABLE});
            open(tag);
            m_mode = StreamMode::TableBody;
            return true;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_TR:
            clearStackBackTo({GUMBO_TAG_TABLE});
            openBare(GUMBO_TAG_TBODY);
            m_mode = StreamMode::TableBody;
            return false;
        case GUMBO_TAG_STYLE:
            rawTextElement(tag);
            return true;
        default:
            // Captions and column groups, a table in a table, scripts, forms, and whatever the
            // parser moves before the table.
            needParser();
        }
    }

    void closeCell()
    {
        closeCellOf(inScope(GUMBO_TAG_TD, StreamScope::Table) ? GUMBO_TAG_TD : GUMBO_TAG_TH);
    }

    void closeCellOf(GumboTag tag)
    {
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        m_mode = StreamMode::Row;
    }

    void startTagInBody(GumboTag tag)
    {
        switch (tag) {
        case GUMBO_TAG_HTML: case GUMBO_TAG_BODY: case GUMBO_TAG_FRAMESET: case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_FRAME: case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TBODY: case GUMBO_TAG_TD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TH: case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TR:
            return; // ignored in a fragment's body
        case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND: case GUMBO_TAG_MENUITEM:
        case GUMBO_TAG_LINK: case GUMBO_TAG_META: case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_TRACK:
            open(tag, true);
            return;
        case GUMBO_TAG_STYLE: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_TITLE: case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
            rawTextElement(tag);
            return;
        case GUMBO_TAG_XMP:
            closeParagraph();
            reconstructFormatting();
            rawTextElement(tag);
            return;
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            closeParagraph();
            if (isStreamHeadingTag(current()))
                pop();
            open(tag);
            return;
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
            closeParagraph();
            open(tag);
            m_ignoreLinefeed = true;
            return;
        case GUMBO_TAG_LI:
            closeListItem(true);
            closeParagraph();
            open(tag);
            return;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
            closeListItem(false);
            closeParagraph();
            open(tag);
            return;
        case GUMBO_TAG_A:
            for (auto it = m_formatting.rbegin(); it != m_formatting.rend() && !it->isMarker(); ++it) {
                if (it->tag == GUMBO_TAG_A)
                    needParser(); // a link in a link: the adoption agency
            }
            reconstructFormatting();
            addFormatting(tag, open(tag));
            return;
        case GUMBO_TAG_TABLE:
            closeParagraph();
            open(tag);
            m_mode = StreamMode::Table;
            return;
        case GUMBO_TAG_AREA: case GUMBO_TAG_BR: case GUMBO_TAG_EMBED: case GUMBO_TAG_IMG: case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_WBR: case GUMBO_TAG_INPUT:
            reconstructFormatting();
            open(tag, true);
            return;
        case GUMBO_TAG_IMAGE:
            reconstructFormatting();
            open(GUMBO_TAG_IMG, true);
            return;
        case GUMBO_TAG_HR:
            closeParagraph();
            open(tag, true);
            return;
        default:
            break;
        }
        if (isStreamBlockTag(tag)) {
            closeParagraph();
            open(tag);
        } else if (isStreamFormattingTag(tag)) {
            reconstructFormatting();
            addFormatting(tag, open(tag));
        } else if (isOrdinaryStreamTag(tag)) {
            reconstructFormatting();
            open(tag);
        } else {
            // Scripts, noscript, templates, forms and their controls, buttons, selects, ruby
            // annotations, nobr, objects, applets, marquees, SVG and MathML, main, plaintext.
            needParser();
        }
    }

    bool endTagIn(GumboTag tag)
    {
        switch (m_mode) {
        case StreamMode::Body:
            endTagInBody(tag);
            return true;
        case StreamMode::Cell:
            switch (tag) {
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                if (inScope(tag, StreamScope::Table))
                    closeCellOf(tag);
                return true;
            case GUMBO_TAG_BODY: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
            case GUMBO_TAG_HTML:
                return true;
            case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TR:
                if (!inScope(tag, StreamScope::Table))
                    return true;
                closeCell();
                return false;
            default:
                endTagInBody(tag);
                return true;
            }
        case StreamMode::Row:
            switch (tag) {
            case GUMBO_TAG_TR:
            case GUMBO_TAG_TABLE:
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_TFOOT:
            case GUMBO_TAG_THEAD: {
                const GumboTag closing = tag == GUMBO_TAG_TABLE ? GUMBO_TAG_TR : tag;
                if (!inScope(closing, StreamScope::Table))
                    return true;
                clearStackBackTo({GUMBO_TAG_TR});
                pop();
                m_mode = StreamMode::TableBody;
                return tag == GUMBO_TAG_TR;
            }
            case GUMBO_TAG_BODY: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
            case GUMBO_TAG_HTML: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
                return true;
            default:
                endTagInTable(tag);
                return true;
            }
        case StreamMode::TableBody:
            switch (tag) {
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_TFOOT:
            case GUMBO_TAG_THEAD:
                if (!inScope(tag, StreamScope::Table))
                    return true;
                clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                pop();
                m_mode = StreamMode::Table;
                return true;
            case GUMBO_TAG_TABLE:
                if (!tableBodyInScope())
                    return true;
                clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                pop();
                m_mode = StreamMode::Table;
                return false;
            case GUMBO_TAG_BODY: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_TR:
            case GUMBO_TAG_COLGROUP: case GUMBO_TAG_HTML: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
                return true;
            default:
                endTagInTable(tag);
                return true;
            }
        case StreamMode::Table:
            endTagInTable(tag);
            return true;
        }
        return true;
    }

    void endTagInTable(GumboTag tag)
    {
        switch (tag) {
        case GUMBO_TAG_TABLE:
            if (!inScope(GUMBO_TAG_TABLE, StreamScope::Table))
                return;
            popUntil(GUMBO_TAG_TABLE);
            resetMode();
            return;
        case GUMBO_TAG_BODY: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
        case GUMBO_TAG_HTML: case GUMBO_TAG_TBODY: case GUMBO_TAG_TD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TH:
        case GUMBO_TAG_THEAD: case GUMBO_TAG_TR:
            return;
        default:
            needParser(); // read with the body's rules, placed before the table
        }
    }

    void endTagInBody(GumboTag tag)
    {
        switch (tag) {
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_HTML:
            return; // a fragment has no body element to close
        case GUMBO_TAG_BUTTON: case GUMBO_TAG_LISTING: case GUMBO_TAG_PRE:
            if (inScope(tag, StreamScope::Default))
                closeImplicitly(tag);
            return;
        case GUMBO_TAG_P:
            // Read as a start tag first (which reconstructs no formatting), then closed.
            if (!inScope(GUMBO_TAG_P, StreamScope::Button))
                openBare(GUMBO_TAG_P);
            closeImplicitly(GUMBO_TAG_P);
            return;
        case GUMBO_TAG_LI:
            if (inScope(tag, StreamScope::List))
                closeImplicitly(tag);
            return;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
            if (inScope(tag, StreamScope::Default))
                closeImplicitly(tag);
            return;
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            if (!headingInScope())
                return;
            generateImpliedEndTags();
            while (!isStreamHeadingTag(current()))
                pop();
            pop();
            return;
        case GUMBO_TAG_BR:
            reconstructFormatting();
            openBare(GUMBO_TAG_BR, true);
            return;
        default:
            break;
        }
        if (isStreamBlockTag(tag)) {
            if (inScope(tag, StreamScope::Default))
                closeImplicitly(tag);
        } else if (isStreamFormattingTag(tag)) {
            closeFormatting(tag);
        } else if (closesLikeAnyOther(tag)) {
            closeAnyOther(tag);
        } else {
            needParser();
        }
    }

    struct Span
    {
        qsizetype nameStart = 0;
        qsizetype nameSize = 0;
        qsizetype valueStart = 0;
        qsizetype valueSize = 0;
    };

    const char *m_p;
    const char *m_end;
    QByteArray m_name;
    QByteArray m_attributeBytes;
    std::vector<Span> m_attributes;
    std::vector<StreamAttributeView> m_views;
    QByteArray m_reference;

    SanitisedHtml m_result;
    StreamMode m_mode = StreamMode::Body;
    std::vector<StreamElement> m_stack;
    std::vector<bool> m_isOpen;
    std::vector<StreamFormatting> m_formatting;
    KeptHtmlElements m_kept;
    int m_dropping = 0;
    bool m_ignoreLinefeed = false;
    QHash<QByteArray, QByteArray> m_styles;
};

} // namespace

std::optional<SanitisedHtml> streamSanitisedHtml(QByteArrayView markup)
{
    try {
        return HtmlStream(markup).run();
    } catch (const StreamNeedsParser &) {
        return std::nullopt;
    }
}

} // namespace korvath

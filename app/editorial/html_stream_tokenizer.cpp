/*
 * Reads the longer constructs of the markup for the tokenizer: character references, attributes,
 * comments and the content of raw-text elements. Each method starts at m_p and leaves it just past
 * what it consumed, which is where the next token begins. Names and decoded values of one tag
 * share a single byte buffer that the next tag overwrites. Input outside the supported subset goes
 * to needParser(), and the code after such a call relies on it not returning.
 */
#include "editorial/html_stream_tokenizer.h"

#include "editorial/safe_html.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvath {

namespace {

bool isStreamAlphanumeric(char c)
{
    return isStreamLetter(c) || (c >= '0' && c <= '9');
}

// Writes one to four bytes by the size of the code: 0xA0 becomes C2 A0 and 0x2014 becomes E2 80
// 94. Nothing is checked here, so callers pass only table codes or values already found plain.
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

// The name is held without '&' and ';' and is compared with its case.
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

} // namespace

// A reference at '&', decoded into out (a '&' that starts none as itself; a name that is not
// a reference reads the same in text and in an attribute value).
void HtmlStreamTokenizer::characterReference(QByteArray &out)
{
    // q looks ahead while m_p stays on the '&', so each way out decides how much of the input is
    // consumed.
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
            // Seven digits at most, leading zeros included, so the value cannot overflow 32 bits:
            // the largest is 0xFFFFFFF. An eighth digit goes to the parser even when the number is
            // small, as in "&#00000065;".
            if (digits == 7)
                needParser();
            value = value * (hex ? 16 : 10) + char32_t(digit);
        }
        // "&#" or "&#x" with no digit after it gives only the '&'; the characters behind it are
        // then read as ordinary text.
        if (digits == 0) {
            out.append('&');
            ++m_p;
            return;
        }
        // The semicolon is optional after a number: "&#65 " gives A and leaves the space to be
        // read.
        if (q < m_end && *q == ';')
            ++q;
        // Only what stands for itself; the parser maps the rest (controls, the C1 range,
        // surrogates, noncharacters) by its own rules.
        const bool plain = value == '\t' || value == '\n' || value == '\f' || (value >= 0x20 && value < 0x7F)
            || (value >= 0xA0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)
                && !isHtmlNoncharacter(value));
        // For example 150 is 0x96, which lies between 0x7F and 0x9F, so it is left to the parser.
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
        // An unlisted name may still be a reference the parser knows, so it is not taken as
        // literal text.
        needParser();
    }
    // Without a semicolon a legacy name counts even as a prefix: "&notit" begins with "not" and
    // goes to the parser. "&foo" matches none, so its '&' is literal and "foo" follows as text.
    for (std::string_view legacy : kStreamLegacyEntities) {
        if (name.substr(0, legacy.size()) == legacy)
            needParser();
    }
    out.append('&');
    ++m_p;
}

// Inline: it runs around every attribute.
inline void HtmlStreamTokenizer::skipSpaces()
{
    while (m_p < m_end && isStreamSpace(*m_p))
        ++m_p;
    // On return *m_p can be read; readAttributes depends on this and does not test for the end
    // again. A tag cut off by the end of the input stops here.
    if (m_p >= m_end)
        needParser();
}

// The attributes up to the tag's '>', as the tokenizer reads them: a repeated name is dropped.
void HtmlStreamTokenizer::readAttributes()
{
    // The previous tag's names and values are lost here, so views of them must not be kept across
    // tags.
    m_attributeBytes.resize(0);
    m_attributes.clear();
    for (;;) {
        skipSpaces();
        const char c = *m_p;
        if (c == '>') {
            ++m_p;
            return;
        }
        // A '/' before '>' ends the tag just as '>' does, and nothing records it; anywhere else it
        // only separates attributes.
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
        // Offsets are stored instead of pointers because the buffer may move as it grows.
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
        // Without an '=' the value stays empty, and the character at m_p starts the next attribute
        // or ends the tag.
        span.valueStart = m_attributeBytes.size();
        if (*m_p == '=') {
            ++m_p;
            skipSpaces();
            const char quote = *m_p;
            if (quote == '"' || quote == '\'') {
                ++m_p;
                while (true) {
                    const char *run = m_p;
                    // Plain stretches are copied whole; the scan stops only at the closing quote,
                    // a reference, a NUL or the end.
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
        // Names are already in lower case, so HREF and href count as the same and the first one
        // wins. The bytes of a dropped attribute stay in the buffer with no span pointing to them.
        const bool repeated = std::any_of(m_attributes.begin(), m_attributes.end(), [&](const Span &earlier) {
            return bytesOf(earlier.nameStart, earlier.nameSize) == name;
        });
        if (!repeated)
            m_attributes.push_back(span);
    }
}

// From "<!--": the comment ends at the first "-->" or "--!>"; "<!-->" and "<!--->" are
// empty comments; without an end it runs to the end of the input.
void HtmlStreamTokenizer::comment()
{
    // The caller has matched the four opening characters, so this length cannot be negative.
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
    // Searched only in front of the "-->", so the earlier ending wins. If the text after the
    // opening is "a--!>b-->", close is 6 and bang is 1, and m_p moves by 4 + 1 + 4 = 9, to the b.
    const size_t bang = rest.substr(0, close).find("--!>");
    if (close == std::string_view::npos && bang == std::string_view::npos) {
        m_p = m_end;
    } else if (bang < close) {
        m_p += 4 + bang + 4;
    } else {
        m_p += 4 + close + 3;
    }
}

void HtmlStreamTokenizer::skipBogusComment(const char *from)
{
    // With no '>' left, the rest of the input belongs to the comment.
    const void *close = std::memchr(from, '>', size_t(m_end - from));
    m_p = close ? static_cast<const char *>(close) + 1 : m_end;
}

bool HtmlStreamTokenizer::skipRawText()
{
    // The name is that of the tag read last, so this must run before another tag is read. The
    // content is skipped without giving a token or decoding references.
    const QByteArray name = m_name;
    const char *from = m_p;
    while (true) {
        const QByteArrayView rest(from, m_end - from);
        const qsizetype at = rest.indexOf("</");
        if (at < 0) {
            m_p = m_end;
            return false; // the element closes with everything at the end
        }
        const char *close = from + at;
        const char *after = close + 2 + name.size();
        // The length is tested first, so the comparison does not read beyond the input.
        bool matches = after <= m_end;
        for (qsizetype i = 0; matches && i < name.size(); ++i)
            matches = streamLower(close[2 + i]) == name[i];
        // The name must end here, so "</styles" does not close a style element. A name ending
        // exactly at the end of the input also matches, and readTagName then calls needParser().
        if (matches && (after == m_end || isStreamSpace(*after) || *after == '/' || *after == '>')) {
            m_p = close + 2;
            readTagName();
            readAttributes();
            return true;
        }
        // Not the end tag: the search goes on behind this "</".
        from = close + 2;
    }
}

} // namespace korvath

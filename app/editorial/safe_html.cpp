#include "editorial/safe_html.h"

#include "editorial/html_fragment.h"

#include <QUrl>

#include <array>
#include <cstring>
#include <vector>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

enum class SanitiserTreatment { Keep, Drop, Unwrap };

SanitiserTreatment sanitiserTreatment(const GumboNode *element)
{
    // Nothing of SVG or MathML is kept; their roots are dropped below, this is the backstop.
    if (element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || isDroppedWholeHtmlTag(element->v.element.tag))
        return SanitiserTreatment::Drop;
    switch (element->v.element.tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_B:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_I:
    case GUMBO_TAG_U:
    case GUMBO_TAG_S:
    case GUMBO_TAG_A:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_DIV:
        return SanitiserTreatment::Keep;
    default:
        return SanitiserTreatment::Unwrap;
    }
}

enum class AttributeRule { Plain, Reference, Style };

// How an attribute of a kept element is written, or none when it goes.
std::optional<AttributeRule> attributeRule(GumboTag tag, const char *name)
{
    auto is = [name](const char *candidate) { return std::strcmp(name, candidate) == 0; };
    switch (tag) {
    case GUMBO_TAG_A:
        if (is("href"))
            return AttributeRule::Reference;
        if (is("title"))
            return AttributeRule::Plain;
        return std::nullopt;
    case GUMBO_TAG_IMG:
        if (is("src"))
            return AttributeRule::Reference;
        if (is("alt") || is("title") || is("width") || is("height"))
            return AttributeRule::Plain;
        return std::nullopt;
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_SPAN:
        if (is("style"))
            return AttributeRule::Style;
        if (is("dir") || is("align"))
            return AttributeRule::Plain;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isVoidKept(GumboTag tag)
{
    return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_HR;
}

// The code point of a UTF-8 sequence at p (valid UTF-8, as the parser writes it) and its length.
char32_t decodeUtf8(const unsigned char *p, const unsigned char *end, int &length)
{
    const unsigned char lead = p[0];
    auto continuation = [&](int i) { return p + i < end ? char32_t(p[i] & 0x3F) : char32_t(0); };
    if (lead < 0xE0) {
        length = 2;
        return (char32_t(lead & 0x1F) << 6) | continuation(1);
    }
    if (lead < 0xF0) {
        length = 3;
        return (char32_t(lead & 0x0F) << 12) | (continuation(1) << 6) | continuation(2);
    }
    length = 4;
    return (char32_t(lead & 0x07) << 18) | (continuation(1) << 12) | (continuation(2) << 6) | continuation(3);
}

void appendEscapedUtf8(QByteArray &out, const char *text, qsizetype size, bool attribute)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(text);
    const auto *end = begin + size;
    const unsigned char *run = begin;
    for (const unsigned char *p = begin; p < end;) {
        const unsigned char byte = *p;
        const char *replacement = nullptr;
        int length = 1;
        if (byte < 0x80) {
            switch (byte) {
            case '&':
                replacement = "&amp;";
                break;
            case '<':
                if (!attribute)
                    replacement = "&lt;";
                break;
            case '>':
                if (!attribute)
                    replacement = "&gt;";
                break;
            case '"':
                if (attribute)
                    replacement = "&quot;";
                break;
            default:
                if (isDroppedHtmlControl(byte))
                    replacement = "";
                break;
            }
        } else if (byte >= 0xC2) {
            const char32_t c = decodeUtf8(p, end, length);
            if (c == 0x00A0)
                replacement = "&nbsp;";
            else if (isDroppedHtmlControl(c))
                replacement = "";
            else if (isHtmlNoncharacter(c))
                replacement = "\xEF\xBF\xBD";
        }
        if (replacement) {
            out.append(reinterpret_cast<const char *>(run), qsizetype(p - run));
            out.append(replacement);
            run = p + length;
        }
        p += length;
    }
    out.append(reinterpret_cast<const char *>(run), qsizetype(end - run));
}

void appendEscapedUtf8(QByteArray &out, const char *text, bool attribute)
{
    if (text)
        appendEscapedUtf8(out, text, qsizetype(std::strlen(text)), attribute);
}

bool isReferenceControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

struct SanitisedMarkup
{
    QByteArray html;
    // The result holds what the parser does not read back the same way (a link in a link, a
    // block in a paragraph, a list item in a list item, a heading right in a heading), left by
    // an element that gave way to its content or built by the parser itself: it is parsed and
    // sanitised again until it settles.
    bool unsettled = false;
};

bool isParagraphCloser(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_HR:
        return true;
    default:
        return false;
    }
}

// Whether the parser, reading the element's start tag with these elements open, would close
// one of them first.
bool reopensDifferently(GumboTag tag, const std::vector<GumboTag> &open, int openLinks, int openParagraphs)
{
    if (tag == GUMBO_TAG_A && openLinks > 0)
        return true;
    if (isParagraphCloser(tag) && openParagraphs > 0)
        return true;
    if ((tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3) && !open.empty()
        && (open.back() == GUMBO_TAG_H2 || open.back() == GUMBO_TAG_H3))
        return true;
    if (tag == GUMBO_TAG_LI) {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (*it == GUMBO_TAG_LI)
                return true;
            if (*it == GUMBO_TAG_UL || *it == GUMBO_TAG_OL || *it == GUMBO_TAG_BLOCKQUOTE || *it == GUMBO_TAG_H2
                || *it == GUMBO_TAG_H3)
                return false;
        }
    }
    return false;
}

void writeStartTag(QByteArray &out, const GumboNode *element)
{
    const GumboTag tag = element->v.element.tag;
    out.append('<');
    out.append(gumbo_normalized_tagname(tag));
    const GumboVector &attributes = element->v.element.attributes;
    for (unsigned int i = 0; i < attributes.length; ++i) {
        const auto *attribute = static_cast<const GumboAttribute *>(attributes.data[i]);
        const std::optional<AttributeRule> rule = attributeRule(tag, attribute->name);
        if (!rule)
            continue;
        const char *raw = attribute->value ? attribute->value : "";
        switch (*rule) {
        case AttributeRule::Plain:
            out.append(' ').append(attribute->name).append("=\"");
            appendEscapedUtf8(out, raw, true);
            out.append('"');
            break;
        case AttributeRule::Reference: {
            const std::optional<QString> safe = safeHtmlReference(htmlUtf8Text(raw));
            if (!safe)
                break;
            out.append(' ').append(attribute->name).append("=\"");
            appendHtmlAttributeValue(out, *safe);
            out.append('"');
            break;
        }
        case AttributeRule::Style: {
            const QString style = safeStyle(htmlUtf8Text(raw));
            if (style.isEmpty())
                break;
            out.append(" style=\"");
            appendHtmlAttributeValue(out, style);
            out.append('"');
            break;
        }
        }
    }
    out.append('>');
}

SanitisedMarkup sanitisedMarkup(const QString &html)
{
    SanitisedMarkup result;
    const HtmlFragment fragment(html);
    const GumboNode *root = fragment.root();
    if (!root)
        return result;
    result.html.reserve(html.size());

    struct Frame
    {
        const GumboVector *children;
        unsigned int next;
        const GumboNode *closes; // the kept element whose end tag follows its children
    };
    std::vector<Frame> frames;
    std::vector<GumboTag> open; // the kept elements open around the next node
    int openLinks = 0;
    int openParagraphs = 0;
    frames.push_back({&htmlChildren(root), 0, nullptr});
    while (!frames.empty()) {
        Frame &frame = frames.back();
        if (frame.next >= frame.children->length) {
            if (frame.closes) {
                const GumboTag tag = frame.closes->v.element.tag;
                result.html.append("</").append(gumbo_normalized_tagname(tag)).append('>');
                open.pop_back();
                openLinks -= tag == GUMBO_TAG_A;
                openParagraphs -= tag == GUMBO_TAG_P;
            }
            frames.pop_back();
            continue;
        }
        const auto *node = static_cast<const GumboNode *>(frame.children->data[frame.next++]);
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            appendEscapedUtf8(result.html, node->v.text.text, false);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            switch (sanitiserTreatment(node)) {
            case SanitiserTreatment::Drop:
                break;
            case SanitiserTreatment::Keep: {
                const GumboTag tag = node->v.element.tag;
                if (reopensDifferently(tag, open, openLinks, openParagraphs))
                    result.unsettled = true;
                writeStartTag(result.html, node);
                if (!isVoidKept(tag)) {
                    frames.push_back({&node->v.element.children, 0, node});
                    open.push_back(tag);
                    openLinks += tag == GUMBO_TAG_A;
                    openParagraphs += tag == GUMBO_TAG_P;
                }
                break;
            }
            case SanitiserTreatment::Unwrap:
                // What the element held now stands in its place; if that puts a kept element
                // where the parser would not, the check above marks it.
                frames.push_back({&node->v.element.children, 0, nullptr});
                break;
            }
            break;
        default:
            break; // comments and the document node
        }
    }
    return result;
}

// The text of the fragment alone, for markup that never settles (never seen in practice).
QByteArray textOnly(const QString &html)
{
    QByteArray out;
    const HtmlFragment fragment(html);
    if (!fragment.root())
        return out;
    std::vector<const GumboNode *> pending{fragment.root()};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            appendEscapedUtf8(out, node->v.text.text, false);
            continue;
        }
        if (!isHtmlElement(node) || sanitiserTreatment(node) == SanitiserTreatment::Drop)
            continue;
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
    }
    return out;
}

// How the settled-markup check treats a byte of text: an ASCII character written as it is, the
// lead of a two- or three-byte sequence that can be none of the characters the sanitiser
// changes, or anything that needs a closer look.
enum class ByteClass : unsigned char { Plain, SafeTwo, SafeThree, Other };

ByteClass byteClass(unsigned char c)
{
    static const auto table = [] {
        std::array<ByteClass, 256> classes{};
        for (int b = 0; b < 256; ++b) {
            ByteClass kind = ByteClass::Other;
            if (b < 0x80)
                kind = (b == '<' || b == '&' || b == '>' || isDroppedHtmlControl(char32_t(b))) ? ByteClass::Other : ByteClass::Plain;
            else if (b >= 0xC3 && b <= 0xDF)
                kind = ByteClass::SafeTwo;
            else if (b >= 0xE0 && b <= 0xEE)
                kind = ByteClass::SafeThree;
            classes[std::size_t(b)] = kind;
        }
        return classes;
    }();
    return table[c];
}

// Whether markup is already what the sanitiser writes, so that it would come back unchanged:
// only kept elements, written as the sanitiser writes them (lower case, attributes quoted with
// double quotes, no self-closing slash, end tags for all but br, img and hr, properly
// nested), with only the attributes and values it keeps, text escaped as it escapes it, no
// comment, and nothing the parser would rearrange. Anything else goes the long way.
class SettledMarkup
{
public:
    explicit SettledMarkup(QByteArrayView utf8)
        : m_p(reinterpret_cast<const unsigned char *>(utf8.data())), m_end(m_p + utf8.size())
    {
    }

    bool check()
    {
        while (m_p < m_end) {
            // Runs of ordinary text first, a byte class at a time.
            while (m_p < m_end) {
                const ByteClass kind = byteClass(*m_p);
                if (kind == ByteClass::Plain) {
                    ++m_p;
                } else if (kind == ByteClass::SafeTwo && m_end - m_p >= 2) {
                    m_p += 2;
                } else if (kind == ByteClass::SafeThree && m_end - m_p >= 3) {
                    m_p += 3;
                } else {
                    break;
                }
            }
            if (m_p >= m_end)
                break;
            const unsigned char c = *m_p;
            if (c == '<') {
                if (!(m_p + 1 < m_end && m_p[1] == '/' ? endTag() : startTag()))
                    return false;
            } else if (c == '&') {
                if (!entity(false))
                    return false;
            } else if (!textCharacter()) {
                return false;
            }
        }
        return m_open.empty();
    }

private:
    bool name(QByteArrayView &out)
    {
        const unsigned char *start = m_p;
        while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= '0' && *m_p <= '9')))
            ++m_p;
        out = QByteArrayView(reinterpret_cast<const char *>(start), m_p - start);
        return !out.isEmpty();
    }

    static GumboTag tagOf(QByteArrayView name)
    {
        return gumbo_tagn_enum(name.data(), unsigned(name.size()));
    }

    bool endTag()
    {
        m_p += 2;
        QByteArrayView tagName;
        if (!name(tagName) || m_p >= m_end || *m_p != '>' || m_open.empty() || tagOf(tagName) != m_open.back())
            return false;
        ++m_p;
        const GumboTag tag = m_open.back();
        m_open.pop_back();
        m_links -= tag == GUMBO_TAG_A;
        m_paragraphs -= tag == GUMBO_TAG_P;
        return true;
    }

    bool startTag()
    {
        ++m_p;
        QByteArrayView tagName;
        if (!name(tagName))
            return false;
        const GumboTag tag = tagOf(tagName);
        switch (tag) {
        case GUMBO_TAG_P: case GUMBO_TAG_BR: case GUMBO_TAG_STRONG: case GUMBO_TAG_B: case GUMBO_TAG_EM:
        case GUMBO_TAG_I: case GUMBO_TAG_U: case GUMBO_TAG_S: case GUMBO_TAG_A: case GUMBO_TAG_IMG:
        case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_LI:
        case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_HR: case GUMBO_TAG_SPAN: case GUMBO_TAG_DIV:
            break;
        default:
            return false;
        }
        std::vector<QByteArrayView> seen;
        while (m_p < m_end && *m_p == ' ') {
            ++m_p;
            QByteArrayView attributeName;
            if (!name(attributeName) || m_end - m_p < 2 || m_p[0] != '=' || m_p[1] != '"')
                return false;
            m_p += 2;
            for (QByteArrayView earlier : seen) {
                if (earlier == attributeName)
                    return false;
            }
            seen.push_back(attributeName);
            const QByteArray nameText = attributeName.toByteArray();
            const std::optional<AttributeRule> rule = attributeRule(tag, nameText.constData());
            if (!rule || !attributeValue(*rule))
                return false;
        }
        if (m_p >= m_end || *m_p != '>')
            return false;
        ++m_p;
        if (reopensDifferently(tag, m_open, m_links, m_paragraphs))
            return false;
        if (!isVoidKept(tag)) {
            m_open.push_back(tag);
            m_links += tag == GUMBO_TAG_A;
            m_paragraphs += tag == GUMBO_TAG_P;
        }
        return true;
    }

    // A double-quoted value up to its closing quote, read as the parser reads it and held to
    // the attribute's rule.
    bool attributeValue(AttributeRule rule)
    {
        const unsigned char *start = m_p;
        bool references = false;
        while (true) {
            if (m_p >= m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"')
                break;
            if (c == '&') {
                if (!entity(true))
                    return false;
                references = true;
                continue;
            }
            if (!textCharacter(true))
                return false;
        }
        const QByteArrayView written(reinterpret_cast<const char *>(start), m_p - start);
        ++m_p;
        if (rule == AttributeRule::Plain)
            return true;
        QString value = QString::fromUtf8(written);
        if (references) {
            value.replace(u"&quot;"_s, u"\""_s);
            value.replace(u"&nbsp;"_s, QString(QChar(0x00A0)));
            value.replace(u"&amp;"_s, u"&"_s);
        }
        if (rule == AttributeRule::Reference)
            return safeHtmlReference(value) == value;
        return !value.isEmpty() && safeStyle(value) == value;
    }

    // One of the references the sanitiser writes: &amp; &lt; &gt; &nbsp; in text, &amp;
    // &quot; &nbsp; in attribute values.
    bool entity(bool attribute)
    {
        const QByteArrayView rest(reinterpret_cast<const char *>(m_p), m_end - m_p);
        for (const char *written : {"&amp;", "&nbsp;", "&lt;", "&gt;", "&quot;"}) {
            const QByteArrayView candidate(written);
            const bool fits = attribute ? candidate != "&lt;" && candidate != "&gt;" : candidate != "&quot;";
            if (fits && rest.startsWith(candidate)) {
                m_p += candidate.size();
                return true;
            }
        }
        return false;
    }

    // A character the sanitiser writes as it is: no '>' in text, no no-break space (written as
    // a reference), no control character it leaves out, no noncharacter.
    bool textCharacter(bool attribute = false)
    {
        const unsigned char c = *m_p;
        if (c < 0x80) {
            if ((c == '>' && !attribute) || isDroppedHtmlControl(c))
                return false;
            ++m_p;
            return true;
        }
        // Most of Persian text: two-byte letters and three-byte marks that can be none of the
        // characters above.
        if (c >= 0xC3 && c <= 0xDF) {
            if (m_end - m_p < 2)
                return false;
            m_p += 2;
            return true;
        }
        if (c >= 0xE0 && c <= 0xEE) {
            if (m_end - m_p < 3)
                return false;
            m_p += 3;
            return true;
        }
        if (c < 0xC2)
            return false;
        int length = 0;
        const char32_t code = decodeUtf8(m_p, m_end, length);
        if (m_end - m_p < length || code == 0x00A0 || isDroppedHtmlControl(code) || isHtmlNoncharacter(code))
            return false;
        m_p += length;
        return true;
    }

    const unsigned char *m_p;
    const unsigned char *m_end;
    std::vector<GumboTag> m_open;
    int m_links = 0;
    int m_paragraphs = 0;
};

} // namespace

QString safeEditorHtml(const QString &html)
{
    // What the editor writes is already settled: it comes back as it is, without parsing.
    if (html.isValidUtf16() && SettledMarkup(html.toUtf8()).check())
        return html;
    return safeEditorHtmlByParsing(html);
}

QString safeEditorHtmlByParsing(const QString &html)
{
    SanitisedMarkup pass = sanitisedMarkup(html);
    // Markup that the parser rearranges settles after one more pass; a few are allowed.
    for (int round = 0; pass.unsettled && round < 4; ++round)
        pass = sanitisedMarkup(htmlUtf8Text(pass.html));
    if (pass.unsettled)
        return htmlUtf8Text(textOnly(htmlUtf8Text(pass.html)));
    return htmlUtf8Text(pass.html);
}

std::optional<QString> safeHtmlReference(QStringView value)
{
    qsizetype start = 0;
    qsizetype end = value.size();
    auto trimmable = [](QChar c) { return c == u' ' || c.unicode() < 0x20; };
    while (start < end && trimmable(value[start]))
        ++start;
    while (end > start && trimmable(value[end - 1]))
        --end;
    const QStringView trimmed = value.sliced(start, end - start);
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c == u'\\' || c.isSpace() || isReferenceControl(c))
            return std::nullopt;
    }
    if (trimmed.startsWith(u'#'))
        return trimmed.toString();
    if (trimmed.startsWith(u'/'))
        return trimmed.size() > 1 && trimmed[1] == u'/' ? std::nullopt : std::optional<QString>(trimmed.toString());
    if (!trimmed.startsWith(u"https://", Qt::CaseInsensitive))
        return std::nullopt;
    // User information, even empty, is refused as written, before any parsing tidies it away.
    const QStringView afterScheme = trimmed.sliced(8);
    qsizetype authorityEnd = 0;
    while (authorityEnd < afterScheme.size() && afterScheme[authorityEnd] != u'/' && afterScheme[authorityEnd] != u'?'
           && afterScheme[authorityEnd] != u'#')
        ++authorityEnd;
    if (afterScheme.first(authorityEnd).contains(u'@'))
        return std::nullopt;
    const QUrl url(trimmed.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return trimmed.toString();
}

bool isDroppedHtmlControl(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\f') || (c >= 0x7F && c <= 0x9F);
}

bool isHtmlNoncharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool hasComplexHtml(const QString &html)
{
    const HtmlFragment fragment(html);
    if (!fragment.root())
        return false;
    std::vector<const GumboNode *> pending{fragment.root()};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (!isHtmlElement(node))
            continue;
        if (node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            switch (node->v.element.tag) {
            case GUMBO_TAG_TABLE:
            case GUMBO_TAG_IFRAME:
            case GUMBO_TAG_VIDEO:
            case GUMBO_TAG_AUDIO:
            case GUMBO_TAG_OBJECT:
            case GUMBO_TAG_EMBED:
                return true;
            default:
                break;
            }
        }
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i)
            pending.push_back(static_cast<const GumboNode *>(children.data[i]));
    }
    return false;
}

void appendHtmlText(QByteArray &out, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    appendEscapedUtf8(out, utf8.constData(), utf8.size(), false);
}

void appendHtmlAttributeValue(QByteArray &out, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    appendEscapedUtf8(out, utf8.constData(), utf8.size(), true);
}

} // namespace korvath

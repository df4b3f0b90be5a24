#include "editorial/safe_html.h"

#include "editorial/html_fragment.h"
#include "editorial/html_stream_sanitiser.h"
#include "editorial/sanitised_markup.h"

#include <QUrl>

#include <array>
#include <cstring>
#include <vector>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

bool isReferenceControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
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
            if (node->v.text.text)
                appendEscapedHtmlUtf8(out, node->v.text.text, false);
            continue;
        }
        if (!isHtmlElement(node) || sanitiserTreatment(node->v.element.tag, node->v.element.tag_namespace) == SanitiserTreatment::Drop)
            continue;
        const GumboVector &children = node->v.element.children;
        for (unsigned int i = children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
    }
    return out;
}

enum class SanitiserReading { StreamFirst, TreeOnly };

SanitisedHtml readSanitised(QByteArrayView markup, SanitiserReading reading)
{
    if (reading == SanitiserReading::StreamFirst) {
        if (std::optional<SanitisedHtml> streamed = streamSanitisedHtml(markup))
            return std::move(*streamed);
    }
    return treeSanitisedHtml(markup);
}

QString sanitisedHtml(const QByteArray &markup, SanitiserReading reading)
{
    SanitisedHtml pass = readSanitised(markup, reading);
    // Markup that the parser rearranges settles after one more pass; a few are allowed.
    for (int round = 0; pass.unsettled && round < 4; ++round)
        pass = readSanitised(preparedHtmlMarkup(pass.html), reading);
    if (pass.unsettled)
        return htmlUtf8Text(textOnly(htmlUtf8Text(pass.html)));
    return htmlUtf8Text(pass.html);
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
        if (!name(tagName) || m_p >= m_end || *m_p != '>' || m_open.empty() || tagOf(tagName) != m_open.top())
            return false;
        ++m_p;
        m_open.pop();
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
            const std::optional<SanitiserAttributeRule> rule = sanitiserAttributeRule(tag, attributeName);
            if (!rule || !attributeValue(*rule))
                return false;
        }
        if (m_p >= m_end || *m_p != '>')
            return false;
        ++m_p;
        if (m_open.wouldReopen(tag))
            return false;
        if (!isVoidKeptTag(tag))
            m_open.push(tag);
        return true;
    }

    // A double-quoted value up to its closing quote, read as the parser reads it and held to
    // the attribute's rule.
    bool attributeValue(SanitiserAttributeRule rule)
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
        if (rule == SanitiserAttributeRule::Plain)
            return true;
        QString value = QString::fromUtf8(written);
        if (references) {
            value.replace(u"&quot;"_s, u"\""_s);
            value.replace(u"&nbsp;"_s, QString(QChar(0x00A0)));
            value.replace(u"&amp;"_s, u"&"_s);
        }
        if (rule == SanitiserAttributeRule::Reference)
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
        const char32_t code = decodeHtmlUtf8(m_p, m_end, length);
        if (m_end - m_p < length || code == 0x00A0 || isDroppedHtmlControl(code) || isHtmlNoncharacter(code))
            return false;
        m_p += length;
        return true;
    }

    const unsigned char *m_p;
    const unsigned char *m_end;
    KeptHtmlElements m_open;
};

} // namespace

QString safeEditorHtml(const QString &html)
{
    if (!html.isValidUtf16())
        return safeEditorHtmlByParsing(html);
    // What the editor writes is already settled: it comes back as it is, without parsing.
    const QByteArray utf8 = html.toUtf8();
    if (SettledMarkup(utf8).check())
        return html;
    return sanitisedHtml(preparedHtmlMarkup(utf8), SanitiserReading::StreamFirst);
}

QString safeEditorHtmlByParsing(const QString &html)
{
    return sanitisedHtml(preparedHtmlMarkup(html.toUtf8()), SanitiserReading::StreamFirst);
}

QString safeEditorHtmlByTree(const QString &html)
{
    return sanitisedHtml(preparedHtmlMarkup(html.toUtf8()), SanitiserReading::TreeOnly);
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
    appendEscapedHtmlUtf8(out, utf8, false);
}

void appendHtmlAttributeValue(QByteArray &out, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    appendEscapedHtmlUtf8(out, utf8, true);
}

} // namespace korvath

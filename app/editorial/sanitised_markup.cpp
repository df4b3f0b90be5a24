/*
 * Writes the part of a parsed HTML fragment that the sanitiser keeps, as UTF-8 markup.
 * treeSanitisedHtml walks the Gumbo tree and asks sanitiserTreatment whether an element is
 * written, dropped with its content or replaced by its content. Attributes go through
 * appendKeptHtmlAttribute, where sanitiserAttributeRule picks plain escaping, a reference check or
 * the style filter; text goes straight to appendEscapedHtmlUtf8. KeptHtmlElements mirrors the
 * start tags written and not yet closed, so that a new tag can be checked for nesting the parser
 * would undo, which sets `unsettled`.
 */
#include "editorial/sanitised_markup.h"

#include "editorial/html_fragment.h"
#include "editorial/safe_html.h"

#include <vector>

namespace korvath {

// The lead byte must belong to a sequence of two to four bytes; an ASCII byte would be read as a
// two-byte one. A continuation byte past `end` counts as zero bits. E2 80 8C gives (0x2 << 12) |
// (0x00 << 6) | 0x0C = 0x200C with `length` 3.
char32_t decodeHtmlUtf8(const unsigned char *p, const unsigned char *end, int &length)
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

namespace {

SanitiserTreatment sanitiserTreatmentOf(const GumboNode *element)
{
    return sanitiserTreatment(element->v.element.tag, element->v.element.tag_namespace);
}

// Start tags at which the HTML parser closes an open p, limited to the tags that are kept. A tag
// newly added to the kept ones that does the same belongs here too, or wouldReopen() misses it.
bool closesKeptParagraph(GumboTag tag)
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

} // namespace

// The drop test comes before the list because the default only unwraps, which would let the
// content of a dropped element through. An unlisted tag loses its own tags and attributes, while
// its children are still judged one by one.
SanitiserTreatment sanitiserTreatment(GumboTag tag, GumboNamespaceEnum tagNamespace)
{
    // Nothing of SVG or MathML is kept; their roots are dropped below, this is the backstop.
    if (tagNamespace != GUMBO_NAMESPACE_HTML || isDroppedWholeHtmlTag(tag))
        return SanitiserTreatment::Drop;
    switch (tag) {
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

// Names are compared exactly, so they must come in lower case. Kept tags outside these groups,
// such as br, strong or em, reach the default and are written without attributes.
std::optional<SanitiserAttributeRule> sanitiserAttributeRule(GumboTag tag, QByteArrayView name)
{
    switch (tag) {
    case GUMBO_TAG_A:
        if (name == "href")
            return SanitiserAttributeRule::Reference;
        if (name == "title")
            return SanitiserAttributeRule::Plain;
        return std::nullopt;
    case GUMBO_TAG_IMG:
        if (name == "src")
            return SanitiserAttributeRule::Reference;
        if (name == "alt" || name == "title" || name == "width" || name == "height")
            return SanitiserAttributeRule::Plain;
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
        if (name == "style")
            return SanitiserAttributeRule::Style;
        if (name == "dir" || name == "align")
            return SanitiserAttributeRule::Plain;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool isVoidKeptTag(GumboTag tag)
{
    return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_HR;
}

// Unchanged bytes are not copied one at a time: `run` marks where the pending stretch starts, and
// it is flushed when something is replaced and once at the end. For "a<b" as text, "a" is flushed,
// "&lt;" follows, `run` moves to "b" and the last append writes it.
void appendEscapedHtmlUtf8(QByteArray &out, QByteArrayView utf8, bool attribute)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = begin + utf8.size();
    const unsigned char *run = begin;
    auto continues = [&](const unsigned char *p, int count) {
        // There must be `count` bytes after the lead, hence "<=": with two bytes left and a count
        // of 2 the sequence is cut short and fails.
        if (end - p <= count)
            return false;
        for (int k = 1; k <= count; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
        }
        return true;
    };
    for (const unsigned char *p = begin; p < end;) {
        const unsigned char byte = *p;
        // Most of Persian text: two-byte letters and three-byte marks, none of which changes.
        if (byte >= 0xC3 && byte <= 0xDF && continues(p, 1)) {
            p += 2;
            continue;
        }
        // C2 and EF are left out of these shortcuts because they lead characters that may need
        // replacing: C2 A0 is the no-break space, and EF BF BE is the noncharacter U+FFFE.
        if (byte >= 0xE0 && byte <= 0xEE && continues(p, 2)) {
            p += 3;
            continue;
        }
        // Null keeps the bytes as they are, while an empty string removes them; `length` is how
        // far to move on in either case.
        const char *replacement = nullptr;
        int length = 1;
        if (byte < 0x80) {
            switch (byte) {
            case '&':
                replacement = "&amp;";
                break;
            case '<':
                // Angle brackets stay as they are in an attribute value, since inside double
                // quotes only the quote itself ends it.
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
        } else {
            // C0, C1 and F5 to FF never occur in UTF-8 and a stray continuation byte starts
            // nothing, so they expect 0. `length` then stays 1 and reading resumes at the very
            // next byte.
            const int expected = byte >= 0xC2 && byte <= 0xDF ? 1 : byte >= 0xE0 && byte <= 0xEF ? 2 : byte >= 0xF0 && byte <= 0xF4 ? 3 : 0;
            if (expected == 0 || !continues(p, expected)) {
                // Not UTF-8 (the parser writes such bytes for an out-of-range reference): the
                // bytes after it are read on their own.
                replacement = "\xEF\xBF\xBD";
            } else {
                const char32_t c = decodeHtmlUtf8(p, end, length);
                if (c == 0x00A0)
                    replacement = "&nbsp;";
                else if (isDroppedHtmlControl(c))
                    replacement = "";
                else if (isHtmlNoncharacter(c) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
                    replacement = "\xEF\xBF\xBD";
            }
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

void appendKeptHtmlAttribute(QByteArray &out, GumboTag tag, QByteArrayView name, QByteArrayView value)
{
    const std::optional<SanitiserAttributeRule> rule = sanitiserAttributeRule(tag, name);
    if (!rule)
        return;
    switch (*rule) {
    case SanitiserAttributeRule::Plain:
        out.append(' ').append(name).append("=\"");
        appendEscapedHtmlUtf8(out, value, true);
        out.append('"');
        break;
    case SanitiserAttributeRule::Reference: {
        const std::optional<QString> safe = safeHtmlReference(htmlUtf8Text(value));
        if (!safe)
            break;
        out.append(' ').append(name).append("=\"");
        // What goes out is the text safeHtmlReference returned, not the raw value, so that what
        // was admitted is what is written.
        appendHtmlAttributeValue(out, *safe);
        out.append('"');
        break;
    }
    case SanitiserAttributeRule::Style: {
        const QString style = safeStyle(htmlUtf8Text(value));
        // With no declaration left the attribute goes altogether, rather than being written empty.
        if (style.isEmpty())
            break;
        out.append(" style=\"");
        appendHtmlAttributeValue(out, style);
        out.append('"');
        break;
    }
    }
}

// To be asked before push(tag), because a link or paragraph already counted would report itself.
bool KeptHtmlElements::wouldReopen(GumboTag tag) const
{
    if (tag == GUMBO_TAG_A && m_links > 0)
        return true;
    if (closesKeptParagraph(tag) && m_paragraphs > 0)
        return true;
    // Only the innermost element counts: in h2 > span > h3 the parser leaves the h2 open.
    if ((tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3) && !m_tags.empty()
        && (m_tags.back() == GUMBO_TAG_H2 || m_tags.back() == GUMBO_TAG_H3))
        return true;
    if (tag == GUMBO_TAG_LI) {
        // Walks outwards as the parser does: a list, quote or heading on the way shields the outer
        // li, while p, div and inline elements do not. So li > div > li reports true and li > ul >
        // li false.
        for (auto it = m_tags.rbegin(); it != m_tags.rend(); ++it) {
            if (*it == GUMBO_TAG_LI)
                return true;
            if (*it == GUMBO_TAG_UL || *it == GUMBO_TAG_OL || *it == GUMBO_TAG_BLOCKQUOTE || *it == GUMBO_TAG_H2
                || *it == GUMBO_TAG_H3)
                return false;
        }
    }
    return false;
}

void KeptHtmlElements::push(GumboTag tag)
{
    m_tags.push_back(tag);
    // The comparison adds one or nothing, and pop() takes the same back, so both counts match the
    // tags held in m_tags without a search.
    m_links += tag == GUMBO_TAG_A;
    m_paragraphs += tag == GUMBO_TAG_P;
}

// Needs an open element, as back() and pop_back() have no meaning on an empty vector.
void KeptHtmlElements::pop()
{
    const GumboTag tag = m_tags.back();
    m_tags.pop_back();
    m_links -= tag == GUMBO_TAG_A;
    m_paragraphs -= tag == GUMBO_TAG_P;
}

SanitisedHtml treeSanitisedHtml(QByteArrayView markup)
{
    SanitisedHtml result;
    const HtmlFragment fragment(markup, HtmlFragment::Prepared{});
    const GumboNode *root = fragment.root();
    if (!root)
        return result;
    result.html.reserve(markup.size());

    struct Frame
    {
        const GumboVector *children;
        unsigned int next;
        const GumboNode *closes; // the kept element whose end tag follows its children
    };
    // An explicit stack, so that deeply nested markup does not use up the call stack. The first
    // frame has no `closes`, which keeps the root itself out of the result.
    std::vector<Frame> frames;
    KeptHtmlElements open; // the kept elements open around the next node
    frames.push_back({&htmlChildren(root), 0, nullptr});
    while (!frames.empty()) {
        Frame &frame = frames.back();
        if (frame.next >= frame.children->length) {
            if (frame.closes) {
                result.html.append("</").append(gumbo_normalized_tagname(frame.closes->v.element.tag)).append('>');
                open.pop();
            }
            frames.pop_back();
            continue;
        }
        // `next` moves on here because a push below may reallocate the vector, after which `frame`
        // can no longer be used.
        const auto *node = static_cast<const GumboNode *>(frame.children->data[frame.next++]);
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (node->v.text.text)
                appendEscapedHtmlUtf8(result.html, node->v.text.text, false);
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            switch (sanitiserTreatmentOf(node)) {
            case SanitiserTreatment::Drop:
                break;
            case SanitiserTreatment::Keep: {
                const GumboTag tag = node->v.element.tag;
                // Void tags are checked as well: an hr inside an open p also makes the parser
                // close that p.
                if (open.wouldReopen(tag))
                    result.unsettled = true;
                result.html.append('<').append(gumbo_normalized_tagname(tag));
                const GumboVector &attributes = node->v.element.attributes;
                for (unsigned int i = 0; i < attributes.length; ++i) {
                    const auto *attribute = static_cast<const GumboAttribute *>(attributes.data[i]);
                    appendKeptHtmlAttribute(result.html, tag, attribute->name, attribute->value ? attribute->value : "");
                }
                result.html.append('>');
                // A void element gets neither a frame nor a push, so no end tag is written for it.
                // This keeps `open` paired with the frames: each one with `closes` set has one
                // entry there.
                if (!isVoidKeptTag(tag)) {
                    frames.push_back({&node->v.element.children, 0, node});
                    open.push(tag);
                }
                break;
            }
            // `open` is not told of an unwrapped element, so its children are checked against the
            // kept elements further out: a p that lands directly in another p this way sets
            // `unsettled`.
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

} // namespace korvath

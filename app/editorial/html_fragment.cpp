#include "editorial/html_fragment.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace korvath {

namespace {

bool isMarkupSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAsciiTagLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool oneOfNames(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Elements that never hold children.
bool isVoidTag(std::string_view name)
{
    return oneOfNames(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                             "input", "keygen", "link", "menuitem", "meta", "param", "source", "track", "wbr"});
}

// Elements the parser closes by itself when a sibling starts; they never deepen the tree on
// their own (what nests them, a list or a table, is counted).
bool closesItself(std::string_view name)
{
    return oneOfNames(name, {"p", "li", "dd", "dt", "option", "optgroup", "tr", "td", "th", "thead", "tbody", "tfoot",
                             "colgroup", "caption", "rb", "rp", "rt", "rtc"});
}

// Elements whose content is text up to their end tag (outside SVG and MathML).
bool isRawTextTag(std::string_view name)
{
    return oneOfNames(name, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"});
}

// The bounded scan of boundedHtmlMarkup. It copies the input only once something has to go.
class MarkupBounder
{
public:
    explicit MarkupBounder(QByteArrayView input) : m_in(input.data(), size_t(input.size())) {}

    // The bounded markup, or none when the input is within the limits as it is.
    std::optional<QByteArray> run()
    {
        size_t i = 0;
        const size_t n = m_in.size();
        while (i < n) {
            const void *found = std::memchr(m_in.data() + i, '<', n - i);
            if (!found)
                break;
            const size_t open = size_t(static_cast<const char *>(found) - m_in.data());
            if (open + 1 >= n)
                break;
            const char next = m_in[open + 1];
            if (next == '!') {
                i = skipDeclaration(open);
            } else if (next == '?') {
                i = skipTo(open + 2, '>');
            } else if (next == '/') {
                if (open + 2 < n && isAsciiTagLetter(m_in[open + 2]))
                    i = endTag(open);
                else
                    i = skipTo(open + 2, '>');
            } else if (isAsciiTagLetter(next)) {
                i = startTag(open);
            } else {
                i = open + 1;
            }
        }
        if (m_out.isNull())
            return std::nullopt;
        copyUpTo(n);
        return m_out;
    }

private:
    // Position just after the next `c` at or after `from`, or the end.
    size_t skipTo(size_t from, char c) const
    {
        if (from >= m_in.size())
            return m_in.size();
        const void *found = std::memchr(m_in.data() + from, c, m_in.size() - from);
        return found ? size_t(static_cast<const char *>(found) - m_in.data()) + 1 : m_in.size();
    }

    size_t skipDeclaration(size_t open) const
    {
        if (m_in.compare(open, 4, "<!--") == 0) {
            // "<!-->" and "<!--->" end at once.
            const size_t body = open + 4;
            if (body < m_in.size() && m_in[body] == '>')
                return body + 1;
            if (m_in.compare(body, 2, "->") == 0)
                return body + 2;
            const size_t end = m_in.find("-->", body);
            return end == std::string_view::npos ? m_in.size() : end + 3;
        }
        return skipTo(open + 2, '>');
    }

    struct Tag
    {
        std::string name;
        size_t end = 0;             // just after '>', or the input's end
        bool complete = false;      // a '>' was found
        bool selfClosing = false;
        size_t keptAttributesEnd = 0; // where the attributes to keep end (0: all kept)
        size_t closing = 0;         // where "/>" or ">" begins
        // Attributes (from name to value) whose name came before in the tag: the tokenizer drops
        // them, and the parser, recording no errors, then runs the next attribute's name into
        // the dropped one's; they are left out here first.
        std::vector<std::pair<size_t, size_t>> repeated;
    };

    // Whether two attribute names are the same once read by the tokenizer (lower case).
    bool sameAttributeName(size_t a, size_t aLength, size_t b, size_t bLength) const
    {
        if (aLength != bLength)
            return false;
        for (size_t k = 0; k < aLength; ++k) {
            if (asciiLower(m_in[a + k]) != asciiLower(m_in[b + k]))
                return false;
        }
        return true;
    }

    // Reads a tag from its '<' as the tokenizer does: name, then attributes with quoted or bare
    // values, up to '>'.
    Tag readTag(size_t nameStart) const
    {
        Tag tag;
        const size_t n = m_in.size();
        size_t i = nameStart;
        while (i < n && !isMarkupSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>') {
            if (tag.name.size() < 32)
                tag.name.push_back(asciiLower(m_in[i]));
            ++i;
        }
        int attributes = 0;
        std::vector<std::pair<size_t, size_t>> names; // of the attributes kept so far
        while (i < n) {
            const char c = m_in[i];
            if (isMarkupSpace(c)) {
                ++i;
                continue;
            }
            if (c == '>') {
                tag.closing = i;
                tag.end = i + 1;
                tag.complete = true;
                return tag;
            }
            if (c == '/') {
                if (i + 1 < n && m_in[i + 1] == '>') {
                    tag.closing = i;
                    tag.end = i + 2;
                    tag.complete = true;
                    tag.selfClosing = true;
                    return tag;
                }
                ++i;
                continue;
            }
            // An attribute: the name (a leading '=' belongs to it), then an optional value.
            if (attributes == kHtmlMaxAttributes && tag.keptAttributesEnd == 0)
                tag.keptAttributesEnd = i;
            ++attributes;
            const size_t attributeStart = i;
            ++i;
            while (i < n && !isMarkupSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>' && m_in[i] != '=')
                ++i;
            const size_t nameLength = i - attributeStart;
            bool repeated = false;
            if (attributes <= kHtmlMaxAttributes) {
                for (const auto &[start, length] : names)
                    repeated = repeated || sameAttributeName(start, length, attributeStart, nameLength);
                if (!repeated)
                    names.emplace_back(attributeStart, nameLength);
            }
            size_t after = i;
            while (after < n && isMarkupSpace(m_in[after]))
                ++after;
            if (after < n && m_in[after] == '=') {
                i = after + 1;
                while (i < n && isMarkupSpace(m_in[i]))
                    ++i;
                if (i < n && (m_in[i] == '"' || m_in[i] == '\'')) {
                    const char quote = m_in[i];
                    const size_t close = m_in.find(quote, i + 1);
                    i = close == std::string_view::npos ? n : close + 1;
                } else {
                    while (i < n && !isMarkupSpace(m_in[i]) && m_in[i] != '>')
                        ++i;
                }
            }
            if (repeated)
                tag.repeated.emplace_back(attributeStart, i);
        }
        tag.end = n;
        return tag;
    }

    size_t startTag(size_t open)
    {
        Tag tag = readTag(open + 1);
        // A tag cut off by the end of the input is dropped by the parser itself.
        if (!tag.complete)
            return m_in.size();
        ++m_tags;
        const bool foreign = m_foreign > 0;
        if (!foreign && tag.name == "noscript" && !isOpen("select")) {
            // A browser runs scripts, so it reads noscript's content as text up to the first
            // "</noscript" (even one inside what looks like an attribute value) and shows none
            // of it; nothing of it is kept here either. Read as markup instead, an unclosed
            // tag in it would swallow everything after it.
            const size_t end = skipRawText(tag.end, tag.name, false);
            omit(open, end);
            return end;
        }
        if (!foreign && tag.name == "plaintext") {
            trimAttributes(tag);
            return m_in.size();
        }
        if (!foreign && isRawTextTag(tag.name)) {
            trimAttributes(tag);
            return skipRawText(tag.end, tag.name);
        }
        const bool opens = !isVoidTag(tag.name) && !closesItself(tag.name) && !(foreign && tag.selfClosing);
        if (m_tags > kHtmlMaxTags || (opens && m_open.size() >= size_t(kHtmlMaxNesting))) {
            omit(open, tag.end);
            return tag.end;
        }
        trimAttributes(tag);
        if (opens) {
            m_open.push_back(tag.name);
            if (tag.name == "svg" || tag.name == "math")
                ++m_foreign;
        }
        return tag.end;
    }

    size_t endTag(size_t open)
    {
        Tag tag = readTag(open + 2);
        if (!tag.complete)
            return m_in.size();
        ++m_tags;
        if (m_tags > kHtmlMaxTags) {
            omit(open, tag.end);
            return tag.end;
        }
        trimAttributes(tag);
        for (size_t k = m_open.size(); k > 0; --k) {
            if (m_open[k - 1] != tag.name)
                continue;
            while (m_open.size() >= k) {
                if (m_open.back() == "svg" || m_open.back() == "math")
                    --m_foreign;
                m_open.pop_back();
            }
            break;
        }
        return tag.end;
    }

    bool isOpen(std::string_view name) const
    {
        return std::find(m_open.begin(), m_open.end(), name) != m_open.end();
    }

    // From just after a raw-text start tag to just after its end tag (whose attributes past
    // the limit are left out when the tag stays).
    size_t skipRawText(size_t from, const std::string &name, bool endTagStays = true)
    {
        const size_t n = m_in.size();
        size_t i = from;
        while (i < n) {
            const size_t close = m_in.find("</", i);
            if (close == std::string_view::npos)
                return n;
            size_t k = 0;
            while (k < name.size() && close + 2 + k < n && asciiLower(m_in[close + 2 + k]) == name[k])
                ++k;
            const size_t after = close + 2 + k;
            if (k == name.size() && (after >= n || isMarkupSpace(m_in[after]) || m_in[after] == '/' || m_in[after] == '>')) {
                Tag tag = readTag(close + 2);
                if (!tag.complete)
                    return n;
                if (endTagStays)
                    trimAttributes(tag);
                return tag.end;
            }
            i = close + 2;
        }
        return n;
    }

    // Leaves out repeated attributes and those past the limit, keeping the tag's ending.
    void trimAttributes(const Tag &tag)
    {
        for (const auto &[start, end] : tag.repeated) {
            // A space in its place, so that a '/' before it stays what it was.
            copyUpTo(start);
            m_out.append(' ');
            m_copied = end;
        }
        if (tag.keptAttributesEnd == 0)
            return;
        copyUpTo(tag.keptAttributesEnd);
        m_copied = tag.closing;
    }

    void copyUpTo(size_t position)
    {
        if (m_out.isNull()) {
            m_out.reserve(qsizetype(m_in.size()));
            m_out.append(""); // no longer null
        }
        if (position > m_copied)
            m_out.append(m_in.data() + m_copied, qsizetype(position - m_copied));
        m_copied = qMax(m_copied, position);
    }

    void omit(size_t from, size_t to)
    {
        copyUpTo(from);
        m_copied = qMax(m_copied, to);
    }

    std::string_view m_in;
    QByteArray m_out;
    size_t m_copied = 0;
    std::vector<std::string> m_open;
    int m_foreign = 0;
    int m_tags = 0;
};

} // namespace

QByteArray boundedHtmlMarkup(QByteArrayView utf8)
{
    std::optional<QByteArray> bounded = MarkupBounder(utf8).run();
    return bounded ? *std::move(bounded) : utf8.toByteArray();
}

QByteArray boundedHtmlMarkup(const QByteArray &utf8)
{
    std::optional<QByteArray> bounded = MarkupBounder(utf8).run();
    return bounded ? *std::move(bounded) : utf8;
}

// gumbo makes a great many small allocations and frees them one by one; here they all go at
// once with the fragment (the library's own release recurses through the tree). Nothing freed is
// handed out again during a parse: the library reads some memory after freeing it. The chunks
// stay with the thread from one fragment to the next, up to kKeptChunks, so that a parse works in
// memory that is already mapped, whatever the process allocated before. Every block is handed out
// zeroed: a fragment's document never meets a doctype, so the library reads its quirks mode
// without setting it, and zero (no quirks) keeps "<p>a<table>" parsing the same way every time.
struct HtmlFragment::Arena
{
    static constexpr size_t chunkBytes = 1 << 20;
    static constexpr size_t kKeptChunks = 8;

    ~Arena()
    {
        reset();
        for (char *chunk : chunks)
            std::free(chunk);
    }

    void *allocate(size_t size)
    {
        size = (size + 15) & ~size_t(15);
        if (size > chunkBytes / 4) {
            // Large blocks get a block of their own, freed with the fragment.
            auto *block = static_cast<char *>(std::calloc(1, size));
            if (!block)
                std::abort();
            large.push_back(block);
            return block;
        }
        if (used + size > chunkBytes) {
            ++current;
            used = 0;
        }
        if (current == chunks.size()) {
            auto *chunk = static_cast<char *>(std::malloc(chunkBytes));
            if (!chunk)
                std::abort();
            chunks.push_back(chunk);
        }
        void *block = chunks[current] + used;
        used += size;
        return std::memset(block, 0, size);
    }

    // Everything handed out is forgotten; the chunks stay for the next parse, up to the limit.
    void reset()
    {
        for (char *block : large)
            std::free(block);
        large.clear();
        while (chunks.size() > kKeptChunks) {
            std::free(chunks.back());
            chunks.pop_back();
        }
        current = 0;
        used = 0;
    }

    static void *allocateFor(void *arena, size_t size) { return static_cast<Arena *>(arena)->allocate(size); }
    static void release(void *, void *) {}

    std::vector<char *> chunks;
    size_t current = 0; // the chunk being carved
    size_t used = 0;
    std::vector<char *> large;
    bool inUse = false;
};

// The thread's arena, lent to one fragment at a time.
HtmlFragment::Arena *HtmlFragment::threadArena()
{
    thread_local Arena arena;
    return &arena;
}

namespace {

// What the parser's input stream changes in valid UTF-8 at position i: a carriage return (with
// the line feed after it) becomes a line feed; a control character other than tab, line feed,
// form feed and carriage return, and a noncharacter, becomes U+FFFD. Returns the length of the
// sequence it replaces and the replacement, or 0 when the character stays.
qsizetype inputStreamChange(QByteArrayView utf8, qsizetype i, QByteArrayView &replacement)
{
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const qsizetype left = utf8.size() - i;
    auto at = [&](qsizetype k) { return static_cast<unsigned char>(utf8[i + k]); };
    if (byte == '\r') {
        replacement = "\n";
        return left >= 2 && at(1) == '\n' ? 2 : 1;
    }
    replacement = "\xEF\xBF\xBD";
    if ((byte >= 0x01 && byte <= 0x08) || byte == 0x0B || (byte >= 0x0E && byte <= 0x1F) || byte == 0x7F)
        return 1;
    if (byte == 0xC2 && left >= 2 && at(1) >= 0x80 && at(1) <= 0x9F)
        return 2; // U+0080 to U+009F
    if (byte == 0xEF && left >= 3 && ((at(1) == 0xB7 && at(2) >= 0x90 && at(2) <= 0xAF) || (at(1) == 0xBF && at(2) >= 0xBE)))
        return 3; // U+FDD0 to U+FDEF, U+FFFE, U+FFFF
    if (byte >= 0xF0 && left >= 4 && (at(1) & 0x0F) == 0x0F && at(2) == 0xBF && at(3) >= 0xBE)
        return 4; // the last two code points of planes 1 to 16
    return 0;
}

} // namespace

QByteArray preparedHtmlMarkup(const QByteArray &utf8)
{
    QByteArray changed;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Only these bytes can begin a change.
        if (byte >= 0x20 && byte != 0x7F && byte != 0xC2 && byte != 0xEF && byte < 0xF0) {
            ++i;
            continue;
        }
        QByteArrayView replacement;
        const qsizetype length = inputStreamChange(utf8, i, replacement);
        if (length == 0) {
            ++i;
            continue;
        }
        if (changed.isNull())
            changed.reserve(utf8.size());
        changed.append(utf8.constData() + copied, i - copied).append(replacement);
        i += length;
        copied = i;
    }
    if (changed.isNull())
        return boundedHtmlMarkup(utf8);
    changed.append(utf8.constData() + copied, utf8.size() - copied);
    return boundedHtmlMarkup(changed);
}

HtmlFragment::HtmlFragment(const QString &html) : HtmlFragment(preparedHtmlMarkup(html.toUtf8()), Prepared{}) {}

HtmlFragment::HtmlFragment(QByteArrayView markup, Prepared)
{
    m_arena = threadArena();
    if (m_arena->inUse) {
        // A fragment of this thread is still alive: this one gets an arena of its own.
        m_ownArena = std::make_unique<Arena>();
        m_arena = m_ownArena.get();
    }
    m_arena->inUse = true;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocateFor;
    options.deallocator = &Arena::release;
    options.userdata = m_arena;
    // Parse errors are of no use here; recording them only costs memory.
    options.max_errors = 0;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    m_output = gumbo_parse_with_options(&options, markup.data(), size_t(markup.size()));
}

HtmlFragment::~HtmlFragment()
{
    m_arena->reset();
    m_arena->inUse = false;
}

const GumboNode *HtmlFragment::root() const
{
    return m_output ? m_output->root : nullptr;
}

const GumboVector &htmlChildren(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_DOCUMENT)
        return node->v.document.children;
    return node->v.element.children;
}

bool isHtmlElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

std::optional<QByteArrayView> htmlAttribute(const GumboNode *element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element->v.element.attributes, name);
    if (!found || !found->value)
        return std::nullopt;
    return QByteArrayView(found->value, qsizetype(std::strlen(found->value)));
}

QString htmlText(const GumboNode *node)
{
    const char *text = node->v.text.text;
    return text ? htmlUtf8Text(QByteArrayView(text, qsizetype(std::strlen(text)))) : QString();
}

QString htmlUtf8Text(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

bool isDroppedWholeHtmlTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_ISINDEX:
        return true;
    default:
        return false;
    }
}

} // namespace korvath

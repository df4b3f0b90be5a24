/*
 * Parses article HTML with gumbo and flattens it into a list of blocks. parseArticleBody bounds
 * the input first, then hands each element directly under the body to renderTopLevel. That walks
 * the element's subtree, asks inspect what to do with each element, and gathers videos, pictures
 * and text apart so they can be appended in that order. Nodes are borrowed from the tree
 * ParsedDocument owns and die with it; the blocks hold their own strings.
 */
#include "news/article_body.h"

#include "news/aparat_links.h"
#include "news/markup_bound.h"

#include <gumbo.h>

#include <cstring>
#include <optional>
#include <vector>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// gumbo's tree and parse state, released together.
class ParsedDocument
{
public:
    explicit ParsedDocument(const QByteArray &utf8) : m_options(kGumboDefaultOptions)
    {
        // Parse errors are of no use here; recording them only costs memory.
        m_options.max_errors = 0;
        // The tree's original_tag pieces point into these bytes, so the buffer must outlive this
        // object unchanged; tagName reads them.
        m_output = gumbo_parse_with_options(&m_options, utf8.constData(), size_t(utf8.size()));
    }
    ~ParsedDocument()
    {
        if (m_output)
            gumbo_destroy_output(&m_options, m_output);
    }
    // A copy would destroy the same output a second time.
    ParsedDocument(const ParsedDocument &) = delete;
    ParsedDocument &operator=(const ParsedDocument &) = delete;

    const GumboNode *root() const { return m_output ? m_output->root : nullptr; }

private:
    GumboOptions m_options;
    GumboOutput *m_output = nullptr;
};

bool isElement(const GumboNode *node)
{
    // Template nodes keep their data in the same union member as ordinary elements, so v.element
    // may be read for both.
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Only for document, element and template nodes: for text the union holds other data.
const GumboVector &childrenOf(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_DOCUMENT)
        return node->v.document.children;
    return node->v.element.children;
}

// Absent and empty are kept apart, because inspect takes a "data-vesk-aparat" without a value as a
// marker too, with an empty id.
std::optional<QString> attribute(const GumboNode *element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element->v.element.attributes, name);
    if (!found)
        return std::nullopt;
    return QString::fromUtf8(found->value);
}

// The element's tag name in lower case, unknown tags included.
QString tagName(const GumboNode *element)
{
    const GumboTag tag = element->v.element.tag;
    if (tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(tag));
    GumboStringPiece original = element->v.element.original_tag;
    if (!original.data || original.length == 0)
        return {};
    // Narrows the piece from the whole tag to its name: "<X-Note id=1>" becomes "X-Note", which is
    // then lowered.
    gumbo_tag_from_original_text(&original);
    return QString::fromUtf8(original.data, qsizetype(original.length)).toLower();
}

// What the page makes of one element before it is shown.
enum class Treatment { Keep, Drop, Video };

struct Inspection
{
    // Decides how far the walk goes: Keep reads the children, Video and Drop do not.
    Treatment treatment = Treatment::Keep;
    QString video; // the id for Video; also the marker of a kept element
    bool marked = false;
};

// The iframe case returns before the marker attribute is read, so a frame with an unknown address
// is dropped even if it carries the marker.
Inspection inspect(const GumboNode *element)
{
    Inspection result;
    switch (element->v.element.tag) {
    case GUMBO_TAG_IFRAME: {
        // A player of the outside video service becomes a video; every other frame goes.
        const std::optional<QString> id = aparatIdFromEmbed(attribute(element, "src").value_or(QString()));
        if (!id) {
            result.treatment = Treatment::Drop;
            return result;
        }
        result.treatment = Treatment::Video;
        result.video = *id;
        result.marked = true;
        return result;
    }
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_INS:
        result.treatment = Treatment::Drop;
        return result;
    default:
        break;
    }
    if (const std::optional<QString> marker = attribute(element, "data-vesk-aparat")) {
        result.video = *marker;
        result.marked = true;
    }
    return result;
}

bool isPicture(const GumboNode *element)
{
    return element->v.element.tag == GUMBO_TAG_IMG;
}

void appendText(QByteArray &text, const GumboNode *node)
{
    if (node->v.text.text)
        text.append(node->v.text.text, qsizetype(std::strlen(node->v.text.text)));
}

// The text without the blanks around it: Unicode white space and the byte-order mark, which
// editors leave behind and which shows as nothing.
QString withoutSurroundingBlanks(const QString &text)
{
    auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

// The blocks of one element directly under the body. The walk keeps its own stack: the
// nesting of a document is not bounded by anything but its length.
void renderTopLevel(const GumboNode *element, QList<ArticleBodyBlock> &blocks)
{
    const Inspection self = inspect(element);
    if (self.treatment == Treatment::Drop)
        return;

    // Collected apart because the blocks are ordered by kind, not by position: a picture in the
    // middle of a paragraph comes before all of that paragraph's text.
    QStringList videos;
    QList<ArticleBodyBlock> pictures;
    QByteArray text;

    if (self.marked)
        videos.append(self.video);
    // The walk below starts at the children, so a picture standing directly under the body has to
    // be taken here.
    if (isPicture(element)) {
        pictures.append({ArticleBodyBlock::Kind::Picture, attribute(element, "src").value_or(QString()),
                         attribute(element, "alt").value_or(QString()), false});
    }

    // An iframe turned into a video is an empty element: nothing of it is read further.
    if (self.treatment == Treatment::Keep) {
        std::vector<const GumboNode *> pending;
        const GumboVector &top = childrenOf(element);
        // Pushed last to first, so that popping from the back gives document order: children a, b,
        // c go in as c, b, a and come out as a, b, c. Counting down to 1 keeps the unsigned index
        // from wrapping below zero.
        for (unsigned int i = top.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode *>(top.data[i - 1]));
        while (!pending.empty()) {
            const GumboNode *node = pending.back();
            pending.pop_back();
            switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            // White space between elements counts as text; without it "<b>one</b> <i>two</i>"
            // would read "onetwo".
            case GUMBO_NODE_WHITESPACE:
                appendText(text, node);
                continue;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE:
                break;
            // Comments and other remaining node types show nothing.
            default:
                continue;
            }
            const Inspection inner = inspect(node);
            if (inner.treatment == Treatment::Drop)
                continue;
            // A marked top-level element stands for the one video it names, so players and markers
            // inside it are not listed again.
            if (inner.marked && !self.marked)
                videos.append(inner.video);
            if (isPicture(node) && !isPicture(element)) {
                pictures.append({ArticleBodyBlock::Kind::Picture, attribute(node, "src").value_or(QString()),
                                 attribute(node, "alt").value_or(QString()), false});
            }
            if (inner.treatment == Treatment::Video)
                continue;
            const GumboVector &children = childrenOf(node);
            for (unsigned int i = children.length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
        }
    }

    for (const QString &video : std::as_const(videos))
        blocks.append({ArticleBodyBlock::Kind::Video, video, {}, false});
    blocks.append(pictures);
    // Decoded once, after all pieces are joined; an element holding only blanks gives no text
    // block.
    const QString shown = withoutSurroundingBlanks(QString::fromUtf8(text));
    if (!shown.isEmpty())
        blocks.append({ArticleBodyBlock::Kind::Text, shown, {}, tagName(element).startsWith(u'h')});
}

// gumbo supplies the html and body elements even for a bare fragment, so article markup without
// them is still found here. Null when there is no tree.
const GumboNode *bodyOf(const GumboNode *root)
{
    if (!root || root->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    const GumboVector &children = root->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            return child;
    }
    return nullptr;
}

} // namespace

QList<ArticleBodyBlock> parseArticleBody(const QString &html)
{
    QList<ArticleBodyBlock> blocks;
    // Bounded before parsing, so gumbo never sees markup past the limits.
    const BoundedMarkup markup = boundMarkup(html, deepestMarkup, maxMarkupTags);
    // Must come after markup: locals are destroyed in reverse order, so the tree goes before the
    // bytes it points into.
    const ParsedDocument document(markup.utf8);
    if (const GumboNode *body = bodyOf(document.root())) {
        const GumboVector &children = body->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
            const auto *child = static_cast<const GumboNode *>(children.data[i]);
            if (isElement(child))
                renderTopLevel(child, blocks);
        }
    }
    // Added last, and even when no other block was found, so a shortened body does not pass for a
    // complete one.
    if (markup.cut)
        blocks.append({ArticleBodyBlock::Kind::Cut, {}, {}, false});
    return blocks;
}

} // namespace korvath

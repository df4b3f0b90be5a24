#include "news/entry_message_markup.h"

#include "core/state/app_config.h"
#include "news/markup_bound.h"

#include <QHash>

#include <gumbo.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

bool markupIsElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

GumboTag markupTag(const GumboNode *node)
{
    return markupIsElement(node) ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
}

const GumboVector *markupChildren(const GumboNode *node)
{
    return markupIsElement(node) ? &node->v.element.children : nullptr;
}

const GumboNode *markupChild(const GumboVector *children, unsigned index)
{
    return static_cast<const GumboNode *>(children->data[index]);
}

QString markupAttribute(const GumboNode *node, const char *name)
{
    if (!markupIsElement(node))
        return QString();
    const GumboAttribute *attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

bool isMarkupBlockTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
        return true;
    default:
        return false;
    }
}

// Every element that has a block element among its descendants, found in one pass over the
// tree (without recursion), so that asking at every level of a deep nest stays linear.
QHash<const GumboNode *, bool> elementsWithBlocksBelow(const GumboNode *root)
{
    QHash<const GumboNode *, bool> found;
    struct Visit
    {
        const GumboNode *node;
        const GumboNode *parent;
        bool childrenDone;
    };
    QList<Visit> pending{{root, nullptr, false}};
    while (!pending.isEmpty()) {
        const Visit visit = pending.takeLast();
        if (!markupIsElement(visit.node))
            continue;
        if (!visit.childrenDone) {
            pending.append({visit.node, visit.parent, true});
            const GumboVector *children = markupChildren(visit.node);
            for (unsigned i = 0; i < children->length; ++i)
                pending.append({markupChild(children, i), visit.node, false});
            continue;
        }
        // Children are done: tell the parent when this node is a block or holds one.
        if (visit.parent && (isMarkupBlockTag(markupTag(visit.node)) || found.value(visit.node)))
            found.insert(visit.parent, true);
    }
    return found;
}

// The inherited state of a run of text.
struct RunStyle
{
    bool bold = false;
    bool italic = false;
    int link = -1;
};

class MarkupParagraphWriter
{
public:
    explicit MarkupParagraphWriter(EntryMessageBlock &paragraph) : m_paragraph(paragraph) {}

    void write(const GumboNode *node, RunStyle style, int depth)
    {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            EntryMessageRun run;
            run.text = QString::fromUtf8(node->v.text.text);
            run.bold = style.bold;
            run.italic = style.italic;
            run.link = style.link;
            m_paragraph.runs.append(run);
            return;
        }
        if (!markupIsElement(node))
            return; // comments and the like: an empty span
        const GumboTag tag = markupTag(node);
        if (tag == GUMBO_TAG_BR) {
            EntryMessageRun lineBreak;
            lineBreak.text = QString(QChar::LineSeparator);
            lineBreak.lineBreak = true;
            m_paragraph.runs.append(lineBreak);
            return;
        }
        if (tag == GUMBO_TAG_STRONG || tag == GUMBO_TAG_B || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3)
            style.bold = true;
        if (tag == GUMBO_TAG_EM || tag == GUMBO_TAG_I)
            style.italic = true;
        if (tag == GUMBO_TAG_A) {
            if (const std::optional<QUrl> address = safeEntryMessageLink(markupAttribute(node, "href"))) {
                m_paragraph.links.append(address->toString(QUrl::FullyEncoded));
                style.link = int(m_paragraph.links.size() - 1);
            }
        }
        if (depth >= entryMessageDeepestSpan)
            return;
        const GumboVector *children = markupChildren(node);
        for (unsigned i = 0; i < children->length; ++i)
            write(markupChild(children, i), style, depth + 1);
    }

private:
    EntryMessageBlock &m_paragraph;
};

class MarkupBlockBuilder
{
public:
    explicit MarkupBlockBuilder(const GumboNode *root) : m_withBlocks(elementsWithBlocksBelow(root)) {}

    // None for a node that would only show blank space (white space between tags, comments).
    std::optional<EntryMessageBlock> block(const GumboNode *node, int depth) const
    {
        if (node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_COMMENT)
            return std::nullopt;
        const GumboTag tag = markupTag(node);
        if (tag == GUMBO_TAG_IMG) {
            EntryMessageBlock picture;
            picture.kind = EntryMessageBlock::Kind::Picture;
            picture.source = markupAttribute(node, "src");
            picture.alt = markupAttribute(node, "alt");
            return picture;
        }
        // Lists and containers nest only so deep; below that their text is one paragraph.
        if (depth < entryMessageDeepestBlock) {
            if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL)
                return list(node, depth);
            if (markupIsElement(node) && m_withBlocks.value(node))
                return column(node, depth);
        }
        return paragraph(node);
    }

private:
    EntryMessageBlock list(const GumboNode *node, int depth) const
    {
        EntryMessageBlock list;
        list.kind = EntryMessageBlock::Kind::List;
        const GumboVector *children = markupChildren(node);
        for (unsigned i = 0; i < children->length; ++i) {
            const GumboNode *child = markupChild(children, i);
            if (!markupIsElement(child))
                continue;
            // An element child always gives a block.
            list.children.append(*block(child, depth + 1));
        }
        return list;
    }

    EntryMessageBlock column(const GumboNode *node, int depth) const
    {
        EntryMessageBlock column;
        column.kind = EntryMessageBlock::Kind::Column;
        const GumboVector *children = markupChildren(node);
        for (unsigned i = 0; i < children->length; ++i) {
            if (std::optional<EntryMessageBlock> content = block(markupChild(children, i), depth + 1))
                column.children.append(std::move(*content));
        }
        return column;
    }

    static EntryMessageBlock paragraph(const GumboNode *node)
    {
        EntryMessageBlock paragraph;
        MarkupParagraphWriter(paragraph).write(node, RunStyle(), 0);
        return paragraph;
    }

    QHash<const GumboNode *, bool> m_withBlocks;
};

} // namespace

QList<EntryMessageBlock> parseEntryMessage(const QString &html)
{
    QList<EntryMessageBlock> blocks;
    if (html.isEmpty())
        return blocks;
    // The parser itself slows down with the square of the nesting; hostile markup stops early.
    const QByteArray utf8 = boundMarkup(html, entryMessageDeepestMarkup, entryMessageMostTags).utf8;
    GumboOptions options = kGumboDefaultOptions;
    // A fragment's document never meets a doctype, so the library reads its quirks mode without
    // setting it: zeroed blocks make that no quirks, and "<p>a<table>" parses the same every time.
    options.allocator = [](void *, size_t size) { return std::calloc(1, size); };
    options.deallocator = [](void *, void *block) { std::free(block); };
    options.fragment_context = GUMBO_TAG_BODY;
    options.max_errors = 0;
    std::unique_ptr<GumboOutput, std::function<void(GumboOutput *)>> output(
        gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size())),
        [options](GumboOutput *parsed) { gumbo_destroy_output(&options, parsed); });
    if (!output || !output->root)
        return blocks;
    const GumboVector *children = markupChildren(output->root);
    if (!children)
        return blocks;
    const MarkupBlockBuilder builder(output->root);
    for (unsigned i = 0; i < children->length; ++i) {
        if (std::optional<EntryMessageBlock> block = builder.block(markupChild(children, i), 0))
            blocks.append(std::move(*block));
    }
    return blocks;
}

std::optional<QUrl> safeEntryMessageLink(const QString &reference)
{
    // An empty reference names nothing (resolved, it would be the site's front page).
    if (reference.trimmed().isEmpty())
        return std::nullopt;
    const QUrl parsed(reference, QUrl::TolerantMode);
    if (!parsed.isValid())
        return std::nullopt;
    QUrl base(AppConfig::current().publicSiteOrigin, QUrl::StrictMode);
    base.setScheme(u"https"_s);
    base.setPath(u"/"_s);
    base.setQuery(QString());
    base.setFragment(QString());
    const QUrl resolved = base.resolved(parsed);
    if (resolved.scheme() != u"https"_s || !resolved.userInfo().isEmpty())
        return std::nullopt;
    return resolved;
}

} // namespace korvath

// Stored HTML read into the editor's lines.
#include "editorial/editor_html.h"

#include "core/net/portal_links.h"
#include "editorial/html_fragment.h"
#include "editorial/safe_html.h"

#include <vector>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// What the walk does with an element: Drop skips it with its content, Break, Picture and Rule are
// handled on the spot without visiting children, and Block and Inline are descended into.
enum class ImportRole { Drop, Break, Picture, Rule, Block, Inline };

ImportRole importRole(const GumboNode *element)
{
    // Elements of other namespaces, such as SVG or MathML, are dropped here with everything inside
    // them.
    if (element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || isDroppedWholeHtmlTag(element->v.element.tag))
        return ImportRole::Drop;
    switch (element->v.element.tag) {
    case GUMBO_TAG_BR:
        return ImportRole::Break;
    case GUMBO_TAG_IMG:
        return ImportRole::Picture;
    case GUMBO_TAG_HR:
        return ImportRole::Rule;
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_LISTING:
        return ImportRole::Block;
    // An element not named above passes its text on as part of the current line.
    default:
        return ImportRole::Inline;
    }
}

struct CssDeclaration
{
    QString name;  // lower case
    QString value; // trimmed, without "!important"
};

// Splits at semicolons and then at the first colon, keeping the written order so that callers can
// let later declarations win. "Color: Red !important" becomes the name "color" and the value
// "Red"; the value keeps its case.
QList<CssDeclaration> cssDeclarations(QByteArrayView style)
{
    QList<CssDeclaration> declarations;
    const QString text = htmlUtf8Text(style);
    for (QStringView piece : QStringView(text).tokenize(u';')) {
        const qsizetype colon = piece.indexOf(u':');
        // Skips pieces with no colon and pieces with nothing before it, including the empty piece
        // after a final semicolon.
        if (colon <= 0)
            continue;
        QString value = piece.sliced(colon + 1).trimmed().toString();
        const qsizetype important = value.lastIndexOf(u"!important", -1, Qt::CaseInsensitive);
        if (important >= 0)
            value = value.first(important).trimmed();
        declarations.append({piece.first(colon).trimmed().toString().toLower(), value});
    }
    return declarations;
}

// A missing attribute gives an empty string, which the keyword checks below reject like any
// unknown value.
QString attributeText(const GumboNode *element, const char *name)
{
    const std::optional<QByteArrayView> value = htmlAttribute(element, name);
    return value ? htmlUtf8Text(*value) : QString();
}

// Nothing is returned for an unknown keyword, so the caller leaves the inherited alignment as it
// is.
std::optional<QString> alignmentKeyword(const QString &value)
{
    const QString lower = value.trimmed().toLower();
    if (lower == u"left"_s || lower == u"right"_s || lower == u"center"_s || lower == u"justify"_s)
        return lower;
    return std::nullopt;
}

std::optional<QString> directionKeyword(const QString &value)
{
    const QString lower = value.trimmed().toLower();
    if (lower == u"rtl"_s || lower == u"ltr"_s)
        return lower;
    return std::nullopt;
}

// The inline attributes in force inside an element.
QJsonObject inlineAttributesOf(const GumboNode *element, QJsonObject attributes)
{
    // The attributes arrive as a copy of the enclosing element's, so the outer set is untouched.
    // The tag is applied first and the style after it, so a strong element with
    // "font-weight:normal" ends up not bold.
    switch (element->v.element.tag) {
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
        attributes.insert(EditorKey::bold, true);
        break;
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
        attributes.insert(EditorKey::italic, true);
        break;
    case GUMBO_TAG_U:
    case GUMBO_TAG_INS:
        attributes.insert(EditorKey::underline, true);
        break;
    case GUMBO_TAG_S:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_DEL:
        attributes.insert(EditorKey::strike, true);
        break;
    case GUMBO_TAG_A:
        if (const std::optional<QByteArrayView> href = htmlAttribute(element, "href")) {
            // An address the sanitiser refuses adds no link, while the element's text is still
            // read.
            if (const std::optional<QString> link = safeHtmlReference(htmlUtf8Text(*href)))
                attributes.insert(EditorKey::link, *link);
        }
        break;
    case GUMBO_TAG_FONT:
        if (const std::optional<QByteArrayView> colour = htmlAttribute(element, "color")) {
            const QString value = editorColour(htmlUtf8Text(*colour));
            if (!value.isEmpty())
                attributes.insert(EditorKey::color, value);
        }
        break;
    default:
        break;
    }
    const std::optional<QByteArrayView> style = htmlAttribute(element, "style");
    if (!style)
        return attributes;
    // Applied in written order, so a later declaration overrides an earlier one.
    for (const CssDeclaration &declaration : cssDeclarations(*style)) {
        const QString value = declaration.value.toLower();
        if (declaration.name == u"color"_s || declaration.name == u"background-color"_s) {
            const QString colour = editorColour(value);
            if (!colour.isEmpty())
                attributes.insert(declaration.name == u"color"_s ? EditorKey::color : EditorKey::background, colour);
        } else if (declaration.name == u"font-weight"_s) {
            bool numeric = false;
            const int weight = value.toInt(&numeric);
            // Numbers from 600 up are bold; 400 or 500 takes off a bold set further out. Other
            // words, such as "inherit", change nothing.
            if (value == u"bold"_s || value == u"bolder"_s || (numeric && weight >= 600))
                attributes.insert(EditorKey::bold, true);
            else if (value == u"normal"_s || value == u"lighter"_s || numeric)
                attributes.remove(EditorKey::bold);
        } else if (declaration.name == u"font-style"_s) {
            if (value == u"italic"_s || value == u"oblique"_s)
                attributes.insert(EditorKey::italic, true);
            else if (value == u"normal"_s)
                attributes.remove(EditorKey::italic);
        } else if (declaration.name == u"text-decoration"_s || declaration.name == u"text-decoration-line"_s) {
            // The value may name several lines, so "underline line-through" sets both. "none"
            // counts only as the whole value and also removes what an outer element set.
            if (value.contains(u"underline"_s))
                attributes.insert(EditorKey::underline, true);
            if (value.contains(u"line-through"_s))
                attributes.insert(EditorKey::strike, true);
            if (value == u"none"_s) {
                attributes.remove(EditorKey::underline);
                attributes.remove(EditorKey::strike);
            }
        }
    }
    return attributes;
}

// What the blocks around a line say about it, resolved from the outermost inwards.
struct BlockContext
{
    // Copied onto each line that ends while this block is the innermost one.
    QJsonObject lineAttributes;
    QString enclosingList; // "bullet" or "ordered" inside ul or ol
    // The number of finished lines when the block was entered, by which leaveBlock() tells whether
    // the block has produced a line.
    qsizetype linesAtEntry = 0;
};

// Starts from the outer block's attributes and overlays the element's own. The align and dir
// attributes are read before the style, so the style wins where both are given. The line count is
// left at zero for enterBlock() to fill in.
BlockContext blockContextOf(const GumboNode *element, const BlockContext &outer)
{
    BlockContext context;
    context.lineAttributes = outer.lineAttributes;
    context.enclosingList = outer.enclosingList;
    if (const std::optional<QString> align = alignmentKeyword(attributeText(element, "align")))
        context.lineAttributes.insert(EditorKey::align, *align);
    if (const std::optional<QString> direction = directionKeyword(attributeText(element, "dir")))
        context.lineAttributes.insert(EditorKey::direction, *direction);
    if (const std::optional<QByteArrayView> style = htmlAttribute(element, "style")) {
        for (const CssDeclaration &declaration : cssDeclarations(*style)) {
            if (declaration.name == u"text-align"_s) {
                if (const std::optional<QString> align = alignmentKeyword(declaration.value))
                    context.lineAttributes.insert(EditorKey::align, *align);
            } else if (declaration.name == u"direction"_s) {
                if (const std::optional<QString> direction = directionKeyword(declaration.value))
                    context.lineAttributes.insert(EditorKey::direction, *direction);
            }
        }
    }
    // A line has one kind at most, so setting one removes the other two, while alignment and
    // direction stay. A quote inside a list item gives quote lines; a paragraph inside it sets no
    // kind and keeps the item's.
    auto setKind = [&context](QStringView key, const QJsonValue &value) {
        context.lineAttributes.remove(EditorKey::header);
        context.lineAttributes.remove(EditorKey::list);
        context.lineAttributes.remove(EditorKey::blockquote);
        context.lineAttributes.insert(key, value);
    };
    switch (element->v.element.tag) {
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
        setKind(EditorKey::header, 2);
        break;
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
        setKind(EditorKey::header, 3);
        break;
    case GUMBO_TAG_UL:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_DIR:
        // The list element only records its type; the line's kind is set by the item inside it.
        context.enclosingList = u"bullet"_s;
        break;
    case GUMBO_TAG_OL:
        context.enclosingList = u"ordered"_s;
        break;
    case GUMBO_TAG_LI:
        // An item outside any list is taken as a bullet.
        setKind(EditorKey::list, context.enclosingList.isEmpty() ? u"bullet"_s : context.enclosingList);
        break;
    case GUMBO_TAG_BLOCKQUOTE:
        setKind(EditorKey::blockquote, true);
        break;
    default:
        break;
    }
    return context;
}

// The no-break space is left out on purpose, because text() must keep it.
bool isCollapsibleSpace(char32_t u)
{
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x2028 || u == 0x2029;
}

// Turns the calls of the tree walk into finished lines. Text and embeds go into one pending line,
// which receives its attributes only when it ends, from the block then on top of the stack. Each
// enterBlock() and enterInline() needs its matching leave call, so that the bottom entries of both
// stacks remain and can be read outside any element.
class LineBuilder
{
public:
    LineBuilder() { m_blocks.push_back(BlockContext{}); }

    // Ends a pending line and guarantees at least one line, even for empty input. The lines are
    // moved out, so this is the last call on a builder.
    EditorLines finish()
    {
        if (hasContent())
            endLine();
        if (m_lines.isEmpty())
            m_lines.append(EditorLine{});
        return std::move(m_lines);
    }

    void text(const char *utf8)
    {
        if (!utf8 || !*utf8)
            return;
        const QString raw = htmlUtf8Text(utf8);
        QString kept;
        kept.reserve(raw.size());
        QString replacement;
        forEachCodePoint(raw, [&](char32_t c, QStringView written) {
            if (isCollapsibleSpace(c)) {
                // Both flags outlive the call, so spaces collapse across elements: "a " followed
                // by " b" in a neighbouring element gives "a b" with a single space.
                if (m_atLineStart || m_trailingCollapsible)
                    return;
                kept.append(u' ');
                m_trailingCollapsible = true;
                return;
            }
            // Stored as an ordinary space but treated as a visible character: a space after it is
            // kept, and endLine() does not trim it. This undoes what withKeptSpaces() writes.
            if (c == 0x00A0) {
                kept.append(u' ');
            } else if (editorCharacterKept(c, &replacement)) {
                kept.append(written);
            } else if (!replacement.isEmpty()) {
                kept.append(replacement);
            } else {
                // Leaves the flags alone, so spaces on either side of a dropped character still
                // collapse into one.
                return;
            }
            m_trailingCollapsible = false;
            m_atLineStart = false;
        });
        appendEditorText(m_line, kept, m_inline.back());
    }

    // Ends the line even when it is empty, so two breaks in a row leave an empty line between the
    // texts.
    void lineBreak() { endLine(); }

    // Ends the pending line before the embed and the embed's own line after it, so text around a
    // picture falls onto separate lines. Of the inline formats in force only the link is carried
    // over.
    void embed(const QJsonObject &embed, QJsonObject attributes, const BlockContext *own = nullptr)
    {
        if (hasContent())
            endLine();
        if (const QJsonValue link = m_inline.back().value(EditorKey::link); link.isString())
            attributes.insert(EditorKey::link, link);
        m_line.runs.append(EditorRun{{}, embed, attributes});
        endLine(own);
    }

    void enterBlock(const GumboNode *element)
    {
        // Text pending from the outer block must end before the new context is pushed, or it would
        // take the inner block's attributes. It also has to be finished before the lines are
        // counted below.
        if (hasContent())
            endLine();
        BlockContext context = blockContextOf(element, m_blocks.back());
        context.linesAtEntry = m_lines.size();
        m_blocks.push_back(std::move(context));
    }

    void leaveBlock()
    {
        // An empty block makes one empty line, but a block whose content already made lines adds
        // none: a div around an empty p gives one line, and so does a p holding "a" and a final
        // break.
        if (hasContent() || m_lines.size() == m_blocks.back().linesAtEntry)
            endLine();
        // Popped last, because endLine() reads the attributes from the top of the stack.
        m_blocks.pop_back();
    }

    // The context a childless element would have, worked out without entering it; used for a rule,
    // which may carry its own alignment.
    BlockContext contextFor(const GumboNode *element) const { return blockContextOf(element, m_blocks.back()); }

    void enterInline(const GumboNode *element) { m_inline.push_back(inlineAttributesOf(element, m_inline.back())); }
    void leaveInline() { m_inline.pop_back(); }

private:
    bool hasContent() const { return !m_line.runs.isEmpty(); }

    void endLine(const BlockContext *own = nullptr)
    {
        // Removes the one collapsible space left at the end, and the run too if nothing else was
        // in it. The flag tells it from a kept no-break space, which looks the same in the text:
        // "a " becomes "a", while "a" with a no-break space keeps its space.
        if (m_trailingCollapsible && !m_line.runs.isEmpty()) {
            EditorRun &last = m_line.runs.last();
            if (!last.isEmbed() && last.text.endsWith(u' ')) {
                last.text.chop(1);
                if (last.text.isEmpty())
                    m_line.runs.removeLast();
            }
        }
        m_line.attributes = (own ? *own : m_blocks.back()).lineAttributes;
        m_lines.append(std::move(m_line));
        m_line = EditorLine{};
        m_atLineStart = true;
        m_trailingCollapsible = false;
    }

    EditorLines m_lines;
    EditorLine m_line;
    // True until the line gets a character that is not a collapsible space; spaces before that are
    // dropped.
    bool m_atLineStart = true;
    // True when the last character kept is a collapsible space, so another one adds nothing.
    bool m_trailingCollapsible = false;
    std::vector<BlockContext> m_blocks;
    // Starts with one empty set, the formats of text outside any element.
    std::vector<QJsonObject> m_inline{QJsonObject{}};
};

// An attribute's text as writing it out and reading it back gives it.
QString attributeValueText(const QString &raw)
{
    QString kept;
    kept.reserve(raw.size());
    QString replacement;
    forEachCodePoint(raw, [&](char32_t c, QStringView written) {
        // White space is not collapsed here, unlike in text().
        if (editorCharacterKept(c, &replacement))
            kept.append(written);
        else
            kept.append(replacement);
    });
    return kept;
}

// A picture's address as the editor keeps it: as the sanitiser admits it, or a path without
// a scheme ("files/cms/a.jpg") made site-relative as the reader reads it, so that the first
// edit does not lose a picture the reader shows.
QString importedPictureSource(const QString &value)
{
    if (const std::optional<QString> safe = safeHtmlReference(value))
        return *safe;
    // The completed path goes through the sanitiser's check as well; if either step refuses it,
    // the source is empty.
    const std::optional<QString> path = contentImagePath(value.trimmed());
    return path ? safeHtmlReference(*path).value_or(QString()) : QString();
}

// Widths and heights stay text, as the exporter expects. A missing attribute is left out, while
// one that is present but empty is kept as an empty string.
QJsonObject pictureAttributes(const GumboNode *element)
{
    QJsonObject attributes;
    for (const auto &[name, key] : {std::pair{"alt", EditorKey::alt}, std::pair{"width", EditorKey::width},
                                    std::pair{"height", EditorKey::height}}) {
        if (const std::optional<QByteArrayView> value = htmlAttribute(element, name))
            attributes.insert(key, attributeValueText(htmlUtf8Text(*value)));
    }
    return attributes;
}

} // namespace

// Walks the parsed tree in document order with its own stack of frames, so nesting depth does not
// use up the call stack. Without a root the result is a single empty line.
EditorLines editorLinesFromHtml(const QString &html)
{
    LineBuilder builder;
    const HtmlFragment fragment(html);
    if (!fragment.root())
        return builder.finish();

    struct Frame
    {
        const GumboVector *children;
        // Index of the child to visit next, so the walk resumes there after a child's subtree is
        // done.
        unsigned int next;
        bool block;     // leaving it ends the block
        bool formatted; // leaving it ends the element's inline attributes
    };
    std::vector<Frame> frames;
    // The root's frame ends neither a block nor inline attributes, since nothing was entered for
    // it.
    frames.push_back({&htmlChildren(fragment.root()), 0, false, false});
    while (!frames.empty()) {
        Frame &frame = frames.back();
        if (frame.next >= frame.children->length) {
            // Copied before the pop, which leaves the reference dangling.
            const Frame done = frame;
            frames.pop_back();
            if (done.formatted)
                builder.leaveInline();
            if (done.block)
                builder.leaveBlock();
            continue;
        }
        // The index moves on before any frame is pushed, because a push may reallocate the vector
        // and invalidate the reference.
        const auto *node = static_cast<const GumboNode *>(frame.children->data[frame.next++]);
        // White space between elements counts too: it is the space between two words that are each
        // in an element of their own.
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            builder.text(node->v.text.text);
            continue;
        }
        if (!isHtmlElement(node))
            continue;
        switch (importRole(node)) {
        case ImportRole::Drop:
            break;
        case ImportRole::Break:
            builder.lineBreak();
            break;
        case ImportRole::Picture: {
            QString source;
            // A picture without src, or with a refused one, still makes a line with an empty
            // source.
            if (const std::optional<QByteArrayView> src = htmlAttribute(node, "src"))
                source = importedPictureSource(htmlUtf8Text(*src));
            builder.embed(QJsonObject{{EditorKey::image.toString(), source}}, pictureAttributes(node));
            break;
        }
        case ImportRole::Rule: {
            const BlockContext own = builder.contextFor(node);
            builder.embed(QJsonObject{{EditorKey::divider.toString(), u"hr"_s}}, {}, &own);
            break;
        }
        case ImportRole::Block:
            builder.enterBlock(node);
            // A block also carries inline formats, so the colour in a paragraph's style reaches
            // its text.
            builder.enterInline(node);
            frames.push_back({&node->v.element.children, 0, true, true});
            break;
        case ImportRole::Inline:
            builder.enterInline(node);
            frames.push_back({&node->v.element.children, 0, false, true});
            break;
        }
    }
    return builder.finish();
}

} // namespace korvath

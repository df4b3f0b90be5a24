/*
 * Builds the sanitised form of an HTML fragment in one pass over its markup, without a parse tree
 * from gumbo. The tokenizer yields one token at a time; the current mode decides how a tag is
 * read, and the tree keeps the open elements, the formatting to be reopened and the output. A tag
 * may be read several times, each reading closing or adding one table level and switching the
 * mode, before it is done with. Markup whose handling is not covered here throws StreamNeedsParser
 * from any depth, and the entry function turns that into an empty result.
 */
#include "editorial/html_stream_sanitiser.h"

#include "editorial/html_stream_fallback.h"
#include "editorial/html_stream_tags.h"
#include "editorial/html_stream_tokenizer.h"
#include "editorial/html_stream_tree.h"

#include <algorithm>
#include <vector>

namespace korvath {

namespace {

// Where the innermost open table structure puts the reader. Body and Cell share the body's rules
// for ordinary content; in Table, TableBody and Row text other than white space cannot stay in
// place. The mode must agree with the open elements, so code that pops or opens a table part sets
// it too.
enum class StreamMode { Body, Table, TableBody, Row, Cell };

// The tree construction of a fragment's body, token by token, with the insertion modes of the
// body and of its tables; what needs more of the parser ends it.
class HtmlStream
{
public:
    explicit HtmlStream(QByteArrayView markup) : m_tokens(markup), m_tree(markup.size()) {}

    // Runs to the end of the input and takes the result from the tree with finish(). The mode,
    // tokens and tree carry over from token to token and are not reset, so an object serves for
    // one run.
    SanitisedHtml run()
    {
        for (;;) {
            // The token gives the kind and the tag; text and attributes are asked of m_tokens,
            // which speaks of the current token. They must be used before next() is called again.
            const HtmlStreamToken token = m_tokens.next();
            switch (token.kind) {
            case HtmlStreamToken::End:
                return m_tree.finish();
            case HtmlStreamToken::Characters:
                characters(m_tokens.characters());
                break;
            case HtmlStreamToken::StartTag:
                startTag(token.tag);
                break;
            case HtmlStreamToken::EndTag:
                endTag(token.tag);
                break;
            case HtmlStreamToken::Comment:
                // A comment adds nothing to the tree, but it still ends the wait for a line feed:
                // in "<pre><!-- -->" followed by a line feed, the line feed is kept.
                m_ignoreLinefeed = false;
                break;
            }
        }
    }

private:
    // Inserts an element with the current tag's attributes at the current node; a void one is
    // closed at once.
    quint32 open(GumboTag tag, bool isVoid = false)
    {
        // Refilled for each element opened here, so the views of an earlier tag cannot leak into
        // this one. Elements implied by the markup go through openBare instead, as the current
        // attributes are not theirs.
        m_views.clear();
        for (qsizetype i = 0; i < m_tokens.attributeCount(); ++i)
            m_views.push_back({m_tokens.attributeName(i), m_tokens.attributeValue(i)});
        return m_tree.open(tag, m_views, isVoid);
    }

    // Opens the element and also records it in the list of active formatting, which lets the tree
    // open it again, with the same attributes, after a block has cut it short.
    void openFormatting(GumboTag tag)
    {
        // This must come first: it yields the id for the list entry and fills m_views, which the
        // next line passes on.
        const quint32 id = open(tag);
        m_tree.addFormatting(tag, id, m_views);
    }

    // The content of a raw-text element, dropped with it, up to its end tag.
    void rawTextElement(GumboTag tag)
    {
        open(tag);
        // The whole element is dealt with here, so the mode does not change and its content is not
        // passed to characters(). When skipRawText() gives false the element is left open.
        if (m_tokens.skipRawText())
            m_tree.pop();
    }

    // Finds the mode again after a table has closed. The mode outside the table was not saved, so
    // it is read off the open elements from the innermost outwards: with td and div open around
    // the closed table, div is passed over and td gives Cell.
    void resetMode()
    {
        for (size_t i = m_tree.depth(); i > 0; --i) {
            const bool last = i == 1;
            switch (m_tree.tagAt(i - 1)) {
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                // The outermost entry has nothing around it that could be a row, so even a cell
                // there is read as body.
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
                // Content inside these needs insertion modes that StreamMode has no value for.
                needParser();
            default:
                if (last) {
                    m_mode = StreamMode::Body;
                    return;
                }
            }
        }
    }

    // --- Tokens -------------------------------------------------------------------------------

    void characters(QByteArrayView text)
    {
        // One line feed directly after a pre or listing start tag is not content. Just the first
        // is taken: two line feeds and "x" become one line feed and "x".
        if (m_ignoreLinefeed) {
            m_ignoreLinefeed = false;
            if (text.startsWith('\n'))
                text = text.sliced(1);
        }
        // Text that was nothing but that line feed must stop here, or formatting would be reopened
        // around no text.
        if (text.isEmpty())
            return;
        if (m_mode == StreamMode::Table || m_mode == StreamMode::TableBody || m_mode == StreamMode::Row) {
            // White space stays where it is; anything else would move before the table.
            if (!std::all_of(text.begin(), text.end(), isStreamSpace))
                needParser();
        } else {
            // Formatting cut off by a block is reopened when text arrives: in "<p><b>x<div>y" the
            // div closes the paragraph along with b, and "y" gets a new b inside the div.
            m_tree.reconstructFormatting();
        }
        m_tree.appendText(text);
    }

    // Repeats the reading until a mode has settled the tag. A td directly in a table takes three
    // turns: Table adds a tbody, TableBody adds a tr, and Row opens the cell with its attributes.
    // The flag is cleared before the loop because a pre start tag sets it inside.
    void startTag(GumboTag tag)
    {
        m_ignoreLinefeed = false;
        while (!startTagIn(tag)) {
        }
    }

    // Repeats like startTag, from the inside out. A table end tag inside a cell takes four turns:
    // the cell, the row and the section close one by one, then Table closes the table itself.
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
                // Table scope ends at the nearest table, so a cell of an outer table does not
                // count. With no cell to close, the tag is ignored.
                if (!m_tree.inScope(GUMBO_TAG_TD, StreamScope::Table)
                    && !m_tree.inScope(GUMBO_TAG_TH, StreamScope::Table))
                    return true;
                // The end tag of a cell may be omitted: in "<td>a<td>b" the second td closes the
                // first, then is read again in Row, where it opens its own cell.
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
                // Whatever is still open above the row is popped, so that the cell becomes a
                // direct child of the tr.
                m_tree.clearStackBackTo({GUMBO_TAG_TR});
                open(tag);
                m_mode = StreamMode::Cell;
                // The marker fences off formatting begun inside the cell from what was active
                // outside. closeCellOf clears back to it, so each cell opened must have exactly
                // one.
                m_tree.addMarker();
                return true;
            case GUMBO_TAG_CAPTION: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT:
            case GUMBO_TAG_THEAD: case GUMBO_TAG_TR:
                if (!m_tree.inScope(GUMBO_TAG_TR, StreamScope::Table))
                    return true;
                // The row ends here without its end tag. A following tr is then read in TableBody,
                // which opens the next row beside this one.
                m_tree.clearStackBackTo({GUMBO_TAG_TR});
                m_tree.pop();
                m_mode = StreamMode::TableBody;
                return false;
            default:
                return startTagInTable(tag);
            }
        case StreamMode::TableBody:
            switch (tag) {
            case GUMBO_TAG_TR:
                m_tree.clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                open(tag);
                m_mode = StreamMode::Row;
                return true;
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                m_tree.clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                // The missing row is opened bare, since the attributes belong to the cell tag,
                // which is read again in Row.
                m_tree.openBare(GUMBO_TAG_TR);
                m_mode = StreamMode::Row;
                return false;
            case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_TBODY:
            case GUMBO_TAG_TFOOT: case GUMBO_TAG_THEAD:
                if (!tableBodyInScope())
                    return true;
                m_tree.clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                m_tree.pop();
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

    // True when a section of any of the three kinds is open in the nearest table; a thead can thus
    // be closed by a tbody start tag or by the table's end tag.
    bool tableBodyInScope() const
    {
        return m_tree.inScope(GUMBO_TAG_TBODY, StreamScope::Table)
            || m_tree.inScope(GUMBO_TAG_THEAD, StreamScope::Table)
            || m_tree.inScope(GUMBO_TAG_TFOOT, StreamScope::Table);
    }

    // Also the fallback for Row and TableBody, for tags those modes do not treat themselves. Gives
    // false after adding a tbody, so that TableBody reads the same tag next.
    bool startTagInTable(GumboTag tag)
    {
        switch (tag) {
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_THEAD:
            m_tree.clearStackBackTo({GUMBO_TAG_TABLE});
            open(tag);
            m_mode = StreamMode::TableBody;
            return true;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_TR:
            m_tree.clearStackBackTo({GUMBO_TAG_TABLE});
            m_tree.openBare(GUMBO_TAG_TBODY);
            m_mode = StreamMode::TableBody;
            return false;
        case GUMBO_TAG_STYLE:
            // A style element may stay inside a table, so it is opened at the current node and
            // does not send the fragment to the parser.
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
        // Entering a cell first clears the stack back to its tr, so the nearest table has one open
        // cell at most; if it is not a td, it is a th.
        closeCellOf(m_tree.inScope(GUMBO_TAG_TD, StreamScope::Table) ? GUMBO_TAG_TD : GUMBO_TAG_TH);
    }

    // Closes the cell with everything still open in it, such as an unclosed div, and forgets the
    // formatting begun there. In "<td><b>x<td>y" the "y" is therefore not bold.
    void closeCellOf(GumboTag tag)
    {
        m_tree.generateImpliedEndTags();
        m_tree.popUntil(tag);
        m_tree.clearFormattingToMarker();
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
            // Unlike br or img below, these do not reopen formatting first: they show no content
            // of their own.
            open(tag, true);
            return;
        case GUMBO_TAG_STYLE: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_TITLE: case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED:
            rawTextElement(tag);
            return;
        case GUMBO_TAG_XMP:
            m_tree.closeParagraph();
            m_tree.reconstructFormatting();
            rawTextElement(tag);
            return;
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            m_tree.closeParagraph();
            // Headings do not nest directly: in "<h1>a<h2>b" the h2 closes the h1. Just the
            // current node is looked at, so in "<h1><b>a<h2>b" the h1 stays open.
            if (isStreamHeadingTag(m_tree.current()))
                m_tree.pop();
            open(tag);
            return;
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
            m_tree.closeParagraph();
            open(tag);
            m_ignoreLinefeed = true;
            return;
        case GUMBO_TAG_LI:
            // The argument chooses between li and the dd/dt pair. The open item goes first; a
            // paragraph still open around the new item is closed after it.
            m_tree.closeListItem(true);
            m_tree.closeParagraph();
            open(tag);
            return;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
            m_tree.closeListItem(false);
            m_tree.closeParagraph();
            open(tag);
            return;
        case GUMBO_TAG_A:
            // The formatting list is asked, not the open elements: a link cut off by the end of
            // its paragraph is still listed and would be reopened. A link begun before the current
            // cell's marker does not count.
            if (m_tree.hasFormattingSinceMarker(GUMBO_TAG_A))
                needParser(); // a link in a link: the adoption agency
            m_tree.reconstructFormatting();
            openFormatting(tag);
            return;
        case GUMBO_TAG_TABLE:
            m_tree.closeParagraph();
            open(tag);
            m_mode = StreamMode::Table;
            return;
        case GUMBO_TAG_AREA: case GUMBO_TAG_BR: case GUMBO_TAG_EMBED: case GUMBO_TAG_IMG: case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_WBR: case GUMBO_TAG_INPUT:
            m_tree.reconstructFormatting();
            open(tag, true);
            return;
        case GUMBO_TAG_IMAGE:
            m_tree.reconstructFormatting();
            // The tag name image is read as img, with the attributes of the current tag.
            open(GUMBO_TAG_IMG, true);
            return;
        case GUMBO_TAG_HR:
            m_tree.closeParagraph();
            open(tag, true);
            return;
        default:
            break;
        }
        if (isStreamBlockTag(tag)) {
            m_tree.closeParagraph();
            open(tag);
        } else if (isStreamFormattingTag(tag)) {
            m_tree.reconstructFormatting();
            openFormatting(tag);
        } else if (isOrdinaryStreamTag(tag)) {
            m_tree.reconstructFormatting();
            open(tag);
        } else {
            // Scripts, noscript, templates, forms and their controls, buttons, selects, ruby
            // annotations, nobr, objects, applets, marquees, SVG and MathML, main, plaintext.
            needParser();
        }
    }

    // False has the same meaning as for start tags: one level was closed and the mode changed, so
    // the tag is to be read again.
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
                // The end tag must match the kind of the open cell; a th end tag inside a td is
                // ignored.
                if (m_tree.inScope(tag, StreamScope::Table))
                    closeCellOf(tag);
                return true;
            case GUMBO_TAG_BODY: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
            case GUMBO_TAG_HTML:
                return true;
            case GUMBO_TAG_TABLE: case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TR:
                if (!m_tree.inScope(tag, StreamScope::Table))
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
                // A table's end tag needs an open row to close; a section's end tag needs that
                // very section open, or the row stays open and the tag is ignored.
                const GumboTag closing = tag == GUMBO_TAG_TABLE ? GUMBO_TAG_TR : tag;
                if (!m_tree.inScope(closing, StreamScope::Table))
                    return true;
                m_tree.clearStackBackTo({GUMBO_TAG_TR});
                m_tree.pop();
                m_mode = StreamMode::TableBody;
                // The row's own end tag is finished now. The others have closed just the row and
                // still have their section or table to close.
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
                if (!m_tree.inScope(tag, StreamScope::Table))
                    return true;
                m_tree.clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                m_tree.pop();
                m_mode = StreamMode::Table;
                return true;
            case GUMBO_TAG_TABLE:
                if (!tableBodyInScope())
                    return true;
                m_tree.clearStackBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD});
                m_tree.pop();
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
            if (!m_tree.inScope(GUMBO_TAG_TABLE, StreamScope::Table))
                return;
            m_tree.popUntil(GUMBO_TAG_TABLE);
            // Needed because the table may have stood in a cell of another table, where reading
            // goes on in Cell, or in the body.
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
            if (m_tree.inScope(tag, StreamScope::Default))
                m_tree.closeImplicitly(tag);
            return;
        case GUMBO_TAG_P:
            // Read as a start tag first (which reconstructs no formatting), then closed.
            if (!m_tree.inScope(GUMBO_TAG_P, StreamScope::Button))
                m_tree.openBare(GUMBO_TAG_P);
            // A paragraph is certain to be in scope by now, so a stray end tag leaves an empty
            // paragraph behind.
            m_tree.closeImplicitly(GUMBO_TAG_P);
            return;
        case GUMBO_TAG_LI:
            if (m_tree.inScope(tag, StreamScope::List))
                m_tree.closeImplicitly(tag);
            return;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
            if (m_tree.inScope(tag, StreamScope::Default))
                m_tree.closeImplicitly(tag);
            return;
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            // The levels need not match: in "<h1>x</h3>" the h1 is closed. This check also ensures
            // that the loop below meets a heading before it runs out of elements.
            if (!m_tree.headingInScope())
                return;
            m_tree.generateImpliedEndTags();
            while (!isStreamHeadingTag(m_tree.current()))
                m_tree.pop();
            m_tree.pop();
            return;
        case GUMBO_TAG_BR:
            m_tree.reconstructFormatting();
            // An end tag named br is read as a line break, without attributes.
            m_tree.openBare(GUMBO_TAG_BR, true);
            return;
        default:
            break;
        }
        if (isStreamBlockTag(tag)) {
            if (m_tree.inScope(tag, StreamScope::Default))
                m_tree.closeImplicitly(tag);
        } else if (isStreamFormattingTag(tag)) {
            m_tree.closeFormatting(tag);
        } else if (closesLikeAnyOther(tag)) {
            m_tree.closeAnyOther(tag);
        } else {
            needParser();
        }
    }

    HtmlStreamTokenizer m_tokens;
    HtmlStreamTree m_tree;
    // The attributes of the element last opened by open(), kept as a member because openFormatting
    // reads them again.
    std::vector<StreamAttributeView> m_views;
    StreamMode m_mode = StreamMode::Body;
    // Set by pre and listing start tags, and cleared by the next token, whatever it holds.
    bool m_ignoreLinefeed = false;
};

} // namespace

// An empty result means that this reading gave up, not that the fragment is empty. Output built up
// to then goes with the temporary stream, so code at any depth may throw without undoing its work.
// Other exceptions pass through to the caller.
std::optional<SanitisedHtml> streamSanitisedHtml(QByteArrayView markup)
{
    try {
        return HtmlStream(markup).run();
    } catch (const StreamNeedsParser &) {
        return std::nullopt;
    }
}

} // namespace korvath

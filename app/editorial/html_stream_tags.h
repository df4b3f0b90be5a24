/*
 * Sorts element tags into groups and answers one yes-or-no question about each, keeping no state.
 * The groups overlap: a p or a div is both special and a block, while a heading is special without
 * being a block. The tree builder walks its stack of open elements from the innermost outwards and
 * asks these functions where to stop, so moving a tag between groups changes which elements an end
 * tag closes. The scope test at the end supplies the barriers for searches that look for one open
 * element.
 */
#pragma once

#include <gumbo.h>

// The kinds of element the quick stream's tree builder tells apart, as the HTML parser's tree
// construction names them in the body.
namespace korvath {

// Special elements stop searches up the stack. With a div open inside a span, an end tag for span
// meets the div first in closeAnyOther and closes nothing. In closeFormatting a special element
// inside the one being closed hands the fragment to the parser, and closeListItem stops at any of
// them but address, div and p.
inline bool isSpecialStreamTag(GumboTag tag)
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

inline bool isStreamHeadingTag(GumboTag tag)
{
    // Relies on the six heading values standing next to each other, in order, in gumbo's
    // enumeration.
    return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6;
}

// Blocks whose start tag closes an open paragraph and whose end tag closes them when in scope.
inline bool isStreamBlockTag(GumboTag tag)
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

inline bool isStreamFormattingTag(GumboTag tag)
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
inline bool isOrdinaryStreamTag(GumboTag tag)
{
    switch (tag) {
    // Names gumbo has no tag for arrive as GUMBO_TAG_UNKNOWN, so custom elements count as
    // ordinary.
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
inline bool closesLikeAnyOther(GumboTag tag)
{
    if (isOrdinaryStreamTag(tag))
        return true;
    switch (tag) {
    // Elements such as img belong here too: HtmlStreamTree::open leaves an element off the stack
    // when told it is void, so its end tag finds nothing of its own to close.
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

// Button and List add barriers to those of Default; Table keeps only html and table.
enum class StreamScope { Default, Button, List, Table };

// Searches test an element for a match before asking this, so a table can itself be found in table
// scope. The html root bounds every scope.
inline bool boundsStreamScope(StreamScope scope, GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_TABLE:
        return true;
    case GUMBO_TAG_APPLET: case GUMBO_TAG_CAPTION: case GUMBO_TAG_TD: case GUMBO_TAG_TH:
    case GUMBO_TAG_MARQUEE: case GUMBO_TAG_OBJECT:
        // With a p open around a table, a search for p from inside a td stops at the td, so a
        // block in the cell leaves the outer p open. Table scope looks through cells and captions
        // to reach the table.
        return scope != StreamScope::Table;
    case GUMBO_TAG_BUTTON:
        return scope == StreamScope::Button;
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
        // An inner ul hides an li of the list around it.
        return scope == StreamScope::List;
    default:
        return false;
    }
}

} // namespace korvath

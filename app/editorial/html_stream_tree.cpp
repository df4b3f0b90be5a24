/*
 * Keeps the open elements and writes the sanitised markup as they change: open() appends a start
 * tag, pop() the matching end tag, and the other closing methods work through pop(). Beside the
 * stack stands the list of active formatting elements, whose entries outlive their elements so
 * that reconstructFormatting() can open them again. Ids link the two, with m_isOpen telling
 * whether an entry's element is still on the stack. Output cannot be taken back, so a case that
 * would move nodes ends in needParser(). finish() comes last and closes what is left.
 */
#include "editorial/html_stream_tree.h"

#include "editorial/html_stream_fallback.h"

#include <algorithm>

namespace korvath {

HtmlStreamTree::HtmlStreamTree(qsizetype expectedSize)
{
    m_result.html.reserve(expectedSize);
    // The root writes no markup and stays at the bottom, giving the loops over the stack a place
    // to stop.
    m_stack.push_back({GUMBO_TAG_HTML, newId(), false, false});
}

// The helpers used only here are inline: they run for every element.
inline quint32 HtmlStreamTree::newId()
{
    // An id is an index into m_isOpen and is not used again, so a formatting entry cannot mistake
    // a later element with the same tag for its own.
    m_isOpen.push_back(false);
    return quint32(m_isOpen.size() - 1);
}

quint32 HtmlStreamTree::open(GumboTag tag, std::span<const StreamAttributeView> attributes, bool isVoid)
{
    Element element{tag, newId(), false, false};
    const SanitiserTreatment treatment = sanitiserTreatment(tag);
    // Inside a dropped element nothing is written. An element that is neither kept nor dropped
    // still goes on the stack, without markup, and kept elements within it are written as usual.
    if (m_dropping == 0 && treatment == SanitiserTreatment::Keep) {
        if (m_kept.wouldReopen(tag))
            m_result.unsettled = true;
        QByteArray &out = m_result.html;
        out.append('<').append(gumbo_normalized_tagname(tag));
        for (const StreamAttributeView &attribute : attributes) {
            if (sanitiserAttributeRule(tag, attribute.name) == SanitiserAttributeRule::Style)
                appendStyle(attribute.value);
            else
                appendKeptHtmlAttribute(out, tag, attribute.name, attribute.value);
        }
        out.append('>');
        // A void tag leaves written false, so no end tag follows.
        if (!isVoidKeptTag(tag)) {
            m_kept.push(tag);
            element.written = true;
        }
    }
    // Must come before the drop count is raised: a void element is not pushed, so no pop() would
    // lower it again.
    if (isVoid)
        return element.id;
    if (treatment == SanitiserTreatment::Drop) {
        element.dropped = true;
        // A count and not a flag, because dropped elements nest: with two open, closing the inner
        // one leaves 1 and output stays off.
        ++m_dropping;
    }
    m_stack.push_back(element);
    m_isOpen[element.id] = true;
    return element.id;
}

// A pasted document repeats a few styles many times.
inline void HtmlStreamTree::appendStyle(QByteArrayView value)
{
    // The lookup borrows the bytes; only an insertion copies them, since the cache outlives the
    // view.
    auto found = m_styles.constFind(QByteArray::fromRawData(value.data(), value.size()));
    if (found == m_styles.constEnd()) {
        QByteArray written;
        // The cache is keyed by the value alone and written as for a span, so it depends on the
        // result being the same for every tag.
        appendKeptHtmlAttribute(written, GUMBO_TAG_SPAN, "style", value);
        // Cleared before the insertion, so that found stays valid; the cache holds at most 257
        // styles.
        if (m_styles.size() > 256)
            m_styles.clear();
        found = m_styles.insert(value.toByteArray(), written);
    }
    m_result.html.append(*found);
}

// Undoes exactly what open() recorded in the element, which keeps m_kept and m_dropping in step
// with the stack.
void HtmlStreamTree::pop()
{
    const Element element = m_stack.back();
    m_stack.pop_back();
    m_isOpen[element.id] = false;
    if (element.written) {
        m_result.html.append("</").append(gumbo_normalized_tagname(element.tag)).append('>');
        m_kept.pop();
    }
    if (element.dropped)
        --m_dropping;
}

// With a button open inside a p, the p is in default scope but not in button scope.
bool HtmlStreamTree::inScope(GumboTag tag, StreamScope scope) const
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (it->tag == tag)
            return true;
        if (boundsStreamScope(scope, it->tag))
            return false;
    }
    return false;
}

// Any level counts: an open h1 is enough, whichever heading is being handled.
bool HtmlStreamTree::headingInScope() const
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (isStreamHeadingTag(it->tag))
            return true;
        if (boundsStreamScope(StreamScope::Default, it->tag))
            return false;
    }
    return false;
}

void HtmlStreamTree::generateImpliedEndTags(GumboTag except)
{
    for (;;) {
        const GumboTag tag = current();
        const bool implied = tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT || tag == GUMBO_TAG_LI || tag == GUMBO_TAG_P;
        // The exception stops the loop even if more could be closed: with ul, li, p open and li
        // excepted, only the p goes.
        if (!implied || tag == except)
            return;
        pop();
    }
}

void HtmlStreamTree::closeParagraph()
{
    if (inScope(GUMBO_TAG_P, StreamScope::Button))
        closeImplicitly(GUMBO_TAG_P);
}

// True looks for an li, false for a dd or dt. With ul, li, div open the search passes the div and
// closes the li; with ul, li, ul open the inner ul stops it, so the outer item stays open.
void HtmlStreamTree::closeListItem(bool listItem)
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        const GumboTag tag = it->tag;
        if (listItem ? tag == GUMBO_TAG_LI : (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT)) {
            closeImplicitly(tag);
            return;
        }
        if (isSpecialStreamTag(tag) && tag != GUMBO_TAG_ADDRESS && tag != GUMBO_TAG_DIV && tag != GUMBO_TAG_P)
            return;
    }
}

void HtmlStreamTree::reconstructFormatting()
{
    if (m_formatting.empty())
        return;
    qsizetype i = qsizetype(m_formatting.size()) - 1;
    // If the last entry is a marker or still open, there is nothing to reopen.
    if (m_formatting[size_t(i)].isMarker() || isOpen(m_formatting[size_t(i)].id))
        return;
    // Steps back to the nearest marker or open entry; the loop below then reopens all that follow,
    // oldest first. If a p holding b and i has closed, the entries b and i are both shut, i
    // reaches -1, and b is opened again before i.
    do {
        if (i == 0) {
            i = -1;
            break;
        }
        --i;
    } while (!m_formatting[size_t(i)].isMarker() && !isOpen(m_formatting[size_t(i)].id));
    for (++i; i < qsizetype(m_formatting.size()); ++i) {
        Formatting &entry = m_formatting[size_t(i)];
        m_views.clear();
        for (const Attribute &attribute : entry.attributes)
            m_views.push_back({attribute.name, attribute.value});
        // The entry takes the new id, so a later end tag finds the reopened element.
        entry.id = open(entry.tag, m_views, false);
    }
}

// Order does not matter. Equal counts and a one-way search suffice because the tokenizer drops
// repeated names.
inline bool HtmlStreamTree::sameAttributes(const std::vector<Attribute> &a, const std::vector<Attribute> &b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&](const Attribute &attribute) {
        return std::any_of(b.begin(), b.end(), [&](const Attribute &other) {
            return other.name == attribute.name && other.value == attribute.value;
        });
    });
}

void HtmlStreamTree::addFormatting(GumboTag tag, quint32 id, std::span<const StreamAttributeView> attributes)
{
    Formatting entry{tag, id, {}};
    // Copied, because the tokenizer reuses its buffer for the next tag.
    for (const StreamAttributeView &attribute : attributes)
        entry.attributes.push_back({attribute.name.toByteArray(), attribute.value.toByteArray()});
    // At most three identical elements after the last marker; the earliest goes.
    int identical = 0;
    size_t earliest = 0;
    for (size_t i = m_formatting.size(); i > 0; --i) {
        const Formatting &other = m_formatting[i - 1];
        if (other.isMarker())
            break;
        if (other.tag == tag && sameAttributes(other.attributes, entry.attributes)) {
            ++identical;
            earliest = i - 1;
        }
    }
    // A fourth identical b removes the first one's entry; its element stays open on the stack.
    if (identical >= 3)
        m_formatting.erase(m_formatting.begin() + qsizetype(earliest));
    m_formatting.push_back(std::move(entry));
}

void HtmlStreamTree::clearFormattingToMarker()
{
    // The marker goes too; without one the whole list is emptied.
    while (!m_formatting.empty()) {
        const bool marker = m_formatting.back().isMarker();
        m_formatting.pop_back();
        if (marker)
            return;
    }
}

// The end tag of a formatting element: only when what it closes has no block inside.
void HtmlStreamTree::closeFormatting(GumboTag tag)
{
    size_t found = m_formatting.size();
    for (size_t i = m_formatting.size(); i > 0; --i) {
        const Formatting &entry = m_formatting[i - 1];
        if (entry.isMarker())
            break;
        if (entry.tag == tag) {
            found = i - 1;
            break;
        }
    }
    if (found == m_formatting.size())
        needParser();
    const quint32 id = m_formatting[found].id;
    // The element was closed earlier along with something around it, so only its entry is left to
    // remove.
    if (!isOpen(id)) {
        m_formatting.erase(m_formatting.begin() + qsizetype(found));
        return;
    }
    if (!inScope(tag, StreamScope::Default))
        return;
    size_t at = m_stack.size();
    // Ends without a bounds test because an id marked open is on the stack.
    while (m_stack[at - 1].id != id)
        --at;
    for (size_t j = at - 1; j < m_stack.size(); ++j) {
        if (isSpecialStreamTag(m_stack[j].tag))
            needParser(); // the adoption agency would move nodes
    }
    // With b, i open, an end tag for b closes the i as well, but the i keeps its entry and is
    // reopened by the next reconstruction.
    while (m_stack.back().id != id)
        pop();
    pop();
    m_formatting.erase(m_formatting.begin() + qsizetype(found));
}

void HtmlStreamTree::closeAnyOther(GumboTag tag)
{
    for (size_t i = m_stack.size(); i > 0; --i) {
        const Element &element = m_stack[i - 1];
        if (element.tag == tag) {
            const quint32 id = element.id;
            generateImpliedEndTags(tag);
            while (m_stack.back().id != id)
                pop();
            pop();
            return;
        }
        // A special element in between makes the end tag do nothing.
        if (isSpecialStreamTag(element.tag))
            return;
    }
}

void HtmlStreamTree::clearStackBackTo(std::initializer_list<GumboTag> tags)
{
    // If none of the tags is open, everything above the root is closed.
    while (current() != GUMBO_TAG_HTML && std::find(tags.begin(), tags.end(), current()) == tags.end())
        pop();
}

bool HtmlStreamTree::hasFormattingSinceMarker(GumboTag tag) const
{
    // An entry counts even if its element has already been closed.
    for (auto it = m_formatting.rbegin(); it != m_formatting.rend() && !it->isMarker(); ++it) {
        if (it->tag == tag)
            return true;
    }
    return false;
}

SanitisedHtml HtmlStreamTree::finish()
{
    // Elements still open get their end tags here; the result is then moved out, so the tree is
    // spent.
    while (m_stack.size() > 1)
        pop();
    return std::move(m_result);
}

} // namespace korvath

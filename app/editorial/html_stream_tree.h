#pragma once

#include "editorial/html_stream_tags.h"
#include "editorial/sanitised_markup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <initializer_list>
#include <span>
#include <vector>

namespace korvath {

struct StreamAttributeView
{
    QByteArrayView name;
    QByteArrayView value;
};

// The quick stream's tree as the HTML parser holds it while it builds one: the stack of open
// elements and the list of active formatting elements. No node is kept: the sanitised markup is
// written as the elements open and close, and what a dropped element holds is not written.
class HtmlStreamTree
{
public:
    // Starts with the html element open; `expectedSize` is reserved for the markup written.
    explicit HtmlStreamTree(qsizetype expectedSize);

    // Inserts an element at the current node; a void one is closed at once. Returns its id.
    quint32 open(GumboTag tag, std::span<const StreamAttributeView> attributes, bool isVoid = false);
    quint32 openBare(GumboTag tag, bool isVoid = false) { return open(tag, {}, isVoid); }
    void pop();
    void popUntil(GumboTag tag)
    {
        while (current() != tag)
            pop();
        pop();
    }
    GumboTag current() const { return m_stack.back().tag; }
    // The open elements, from the html element (0) up.
    size_t depth() const { return m_stack.size(); }
    GumboTag tagAt(size_t index) const { return m_stack[index].tag; }

    bool inScope(GumboTag tag, StreamScope scope) const;
    bool headingInScope() const;
    void generateImpliedEndTags(GumboTag except = GUMBO_TAG_LAST);
    void closeImplicitly(GumboTag tag)
    {
        generateImpliedEndTags(tag);
        popUntil(tag);
    }
    void closeParagraph();
    void closeListItem(bool listItem);
    void closeAnyOther(GumboTag tag);
    void clearStackBackTo(std::initializer_list<GumboTag> tags);

    void reconstructFormatting();
    void addFormatting(GumboTag tag, quint32 id, std::span<const StreamAttributeView> attributes);
    void addMarker() { m_formatting.push_back({GUMBO_TAG_LAST, 0, {}}); }
    bool hasFormattingSinceMarker(GumboTag tag) const;
    void clearFormattingToMarker();
    void closeFormatting(GumboTag tag);

    // Text at the current node.
    void appendText(QByteArrayView text)
    {
        if (m_dropping == 0)
            appendEscapedHtmlUtf8(m_result.html, text, false);
    }

    // Closes what is still open and gives what was written.
    SanitisedHtml finish();

private:
    struct Element
    {
        GumboTag tag;
        quint32 id;
        bool dropped; // goes with everything in it
        bool written; // its start tag was written and its end tag follows
    };

    struct Attribute
    {
        QByteArray name;
        QByteArray value;
    };

    // An entry of the list of active formatting elements; a marker has no tag.
    struct Formatting
    {
        GumboTag tag;
        quint32 id;
        std::vector<Attribute> attributes;

        bool isMarker() const { return tag == GUMBO_TAG_LAST; }
    };

    quint32 newId();
    bool isOpen(quint32 id) const { return m_isOpen[id]; }
    void appendStyle(QByteArrayView value);
    static bool sameAttributes(const std::vector<Attribute> &a, const std::vector<Attribute> &b);

    SanitisedHtml m_result;
    std::vector<Element> m_stack;
    std::vector<bool> m_isOpen;
    std::vector<Formatting> m_formatting;
    std::vector<StreamAttributeView> m_views;
    KeptHtmlElements m_kept;
    int m_dropping = 0;
    QHash<QByteArray, QByteArray> m_styles;
};

} // namespace korvath

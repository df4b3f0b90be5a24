#include "news/markup_bound.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <array>

namespace korvath {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameCharacter(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

char lowered(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool oneOf(QByteArrayView name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [name](const char *candidate) { return name == candidate; });
}

// Elements that never hold anything.
bool isVoidElement(QByteArrayView name)
{
    return oneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta", "param",
                        "source", "track", "wbr", "frame", "basefont", "bgsound", "image"});
}

// Elements whose end tag may be left out: the parser closes them when a sibling opens, so a
// run of them does not nest.
bool closesByItself(QByteArrayView name)
{
    return oneOf(name, {"p", "li", "dt", "dd", "tr", "td", "th", "option", "optgroup", "thead", "tbody", "tfoot",
                        "colgroup", "caption", "rb", "rp", "rt", "rtc", "html", "head", "body"});
}

// Text-level elements that an end tag of an enclosing element closes along with it.
bool closesWithItsContainer(QByteArrayView name)
{
    return oneOf(name, {"a", "abbr", "b", "bdi", "bdo", "big", "cite", "code", "data", "dfn", "em", "font", "i",
                        "kbd", "mark", "nobr", "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup",
                        "time", "tt", "u", "var", "label"});
}

// Elements whose content is text up to their own end tag.
bool holdsRawText(QByteArrayView name)
{
    return oneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"});
}

class MarkupScanner
{
public:
    explicit MarkupScanner(const QByteArray &utf8) : m_text(utf8) {}

    qsizetype size() const { return m_text.size(); }
    char at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : '\0'; }

    // The position after the first occurrence of `needle` at or after `from`, or the end.
    qsizetype after(qsizetype from, QByteArrayView needle) const
    {
        const qsizetype found = m_text.indexOf(needle, from);
        return found < 0 ? m_text.size() : found + needle.size();
    }

    // The position after the '>' that ends a tag starting at `from`, quotes respected; sets
    // `selfClosing` when it ends in "/>".
    qsizetype tagEnd(qsizetype from, bool &selfClosing) const
    {
        char quote = 0;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            const char c = m_text.at(i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                selfClosing = i > from && m_text.at(i - 1) == '/';
                return i + 1;
            }
        }
        selfClosing = false;
        return m_text.size();
    }

    // The lower-case tag name starting at `from`; `end` is set past it.
    QByteArray name(qsizetype from, qsizetype &end) const
    {
        QByteArray result;
        end = from;
        while (end < m_text.size() && isNameCharacter(m_text.at(end)))
            result.append(lowered(m_text.at(end++)));
        return result;
    }

    // The position after the end tag `</name ...>` that closes raw text, or the end.
    qsizetype afterRawText(qsizetype from, const QByteArray &name) const
    {
        for (qsizetype i = m_text.indexOf("</", from); i >= 0; i = m_text.indexOf("</", i + 2)) {
            qsizetype end = 0;
            if (this->name(i + 2, end) == name) {
                bool ignored = false;
                return tagEnd(end, ignored);
            }
        }
        return m_text.size();
    }

private:
    const QByteArray &m_text;
};

} // namespace

BoundedMarkup boundMarkup(const QString &html, int deepest, int mostTags)
{
    BoundedMarkup result{html.toUtf8(), false};
    const MarkupScanner in(result.utf8);
    QList<QByteArray> open; // the elements that nest, innermost last
    int tags = 0;
    qsizetype i = 0;
    while (i < in.size()) {
        if (in.at(i) != '<') {
            ++i;
            continue;
        }
        const char next = in.at(i + 1);
        const bool endTag = next == '/' && isAsciiLetter(in.at(i + 2));
        if (!isAsciiLetter(next) && !endTag && next != '!' && next != '?' && next != '/') {
            ++i; // a "<" in text
            continue;
        }
        if (++tags > mostTags) {
            result.utf8.truncate(i);
            result.cut = true;
            break;
        }
        if (next == '!' && in.at(i + 2) == '-' && in.at(i + 3) == '-') {
            i = in.after(i + 4, "-->");
            continue;
        }
        if (next == '!' || next == '?' || (next == '/' && !endTag)) {
            i = in.after(i + 2, ">");
            continue;
        }
        qsizetype nameEnd = 0;
        const QByteArray name = in.name(endTag ? i + 2 : i + 1, nameEnd);
        bool selfClosing = false;
        const qsizetype end = in.tagEnd(nameEnd, selfClosing);
        if (endTag) {
            // Closes the innermost element of that name, through text-level elements only;
            // the parser ignores an end tag that would have to close more.
            for (qsizetype k = open.size() - 1; k >= 0; --k) {
                if (open.at(k) == name) {
                    open.resize(k);
                    break;
                }
                if (!closesWithItsContainer(open.at(k)))
                    break;
            }
            i = end;
            continue;
        }
        if (name == "plaintext")
            break; // everything after it is text
        if (holdsRawText(name)) {
            i = in.afterRawText(end, name);
            continue;
        }
        // "/>" closes an element only inside SVG or MathML; elsewhere the parser ignores it.
        const bool foreign = std::any_of(open.cbegin(), open.cend(),
                                         [](const QByteArray &element) { return element == "svg" || element == "math"; });
        if (isVoidElement(name) || closesByItself(name) || (selfClosing && (foreign || name == "svg" || name == "math"))) {
            i = end;
            continue;
        }
        if (name == "a" || name == "nobr") {
            // A link inside a link closes the first one.
            const auto previous = std::find(open.crbegin(), open.crend(), name);
            if (previous != open.crend())
                open.resize(std::distance(previous, open.crend()) - 1);
        }
        if (open.size() >= deepest) {
            result.utf8.truncate(i);
            result.cut = true;
            break;
        }
        open.append(name);
        i = end;
    }
    return result;
}

} // namespace korvath

// Any bytes through the editor's sanitiser. Invariants:
// - it ends, without a crash, a leak or a stall (the parser is given bounded markup);
// - its output sanitised again is the same text, and it is what the sanitiser gives without
//   its shortcut for settled markup (also for inputs that take the shortcut);
// - the quick stream, where it reads the markup at all, writes what the parser's tree gives;
// - a noscript element goes with everything up to its first "</noscript", and nothing after it
//   is lost to it;
// - parsed again, the output holds only the allowed elements (p, br, strong, b, em, i, u, s,
//   a, img, h2, h3, ul, ol, li, blockquote, hr, span, div), each with only its allowed
//   attributes; every href and src passes the reference rule unchanged and every style
//   declaration the style rule; no comment survives;
// - the style rule answers as the pattern it is written from, for the input read as a
//   style declaration.
#include "editorial/html_fragment.h"
#include "editorial/html_stream_sanitiser.h"
#include "editorial/safe_html.h"
#include "editorial/sanitised_markup.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool allowedAttribute(GumboTag tag, const char *name)
{
    auto is = [name](const char *candidate) { return std::strcmp(name, candidate) == 0; };
    switch (tag) {
    case GUMBO_TAG_A:
        return is("href") || is("title");
    case GUMBO_TAG_IMG:
        return is("src") || is("alt") || is("title") || is("width") || is("height");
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
        return is("dir") || is("align") || is("style");
    default:
        return false;
    }
}

bool allowedElement(GumboTag tag)
{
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
        return true;
    default:
        return false;
    }
}

void checkAllowList(const QString &html)
{
    const korvath::HtmlFragment fragment(html);
    check(fragment.root() != nullptr);
    std::vector<const GumboNode *> pending;
    const GumboVector &top = korvath::htmlChildren(fragment.root());
    for (unsigned int i = 0; i < top.length; ++i)
        pending.push_back(static_cast<const GumboNode *>(top.data[i]));
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        check(node->type != GUMBO_NODE_COMMENT && node->type != GUMBO_NODE_CDATA);
        if (!korvath::isHtmlElement(node))
            continue;
        const GumboElement &element = node->v.element;
        check(element.tag_namespace == GUMBO_NAMESPACE_HTML && allowedElement(element.tag));
        for (unsigned int i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            check(allowedAttribute(element.tag, attribute->name));
            const QString value = QString::fromUtf8(attribute->value);
            if (std::strcmp(attribute->name, "href") == 0 || std::strcmp(attribute->name, "src") == 0)
                check(korvath::safeHtmlReference(value) == value);
            if (std::strcmp(attribute->name, "style") == 0) {
                check(!value.isEmpty());
                for (QStringView piece : QStringView(value).tokenize(u';'))
                    check(korvath::styleDeclarationAllowed(piece));
            }
        }
        for (unsigned int i = 0; i < element.children.length; ++i)
            pending.push_back(static_cast<const GumboNode *>(element.children.data[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString safe = korvath::safeEditorHtml(html);
    check(korvath::safeEditorHtmlByParsing(html) == safe);
    check(korvath::safeEditorHtmlByTree(html) == safe);
    const QByteArray markup = korvath::preparedHtmlMarkup(html.toUtf8());
    if (const std::optional<korvath::SanitisedHtml> streamed = korvath::streamSanitisedHtml(markup)) {
        const korvath::SanitisedHtml tree = korvath::treeSanitisedHtml(markup);
        check(streamed->html == tree.html && streamed->unsettled == tree.unsettled);
    }
    check(korvath::safeEditorHtml(safe) == safe);
    check(korvath::safeEditorHtmlByParsing(safe) == safe);
    checkAllowList(safe);

    static const QRegularExpression pattern(
        u"^\\s*((color|background-color)\\s*:\\s*(#[a-fA-F0-9]{3,8}|rgba?\\([0-9.,\\s]+\\)|[a-zA-Z]+)|text-align\\s*:\\s*"
        "(left|right|center|justify)|direction\\s*:\\s*(rtl|ltr))\\s*$"_s);
    // Whatever a noscript holds up to its end tag goes, and what follows stays.
    if (!html.contains(u"</noscript"_s, Qt::CaseInsensitive)) {
        const QString closed = u"<noscript>"_s + html + u"</noscript><p>z</p>"_s;
        check(korvath::safeEditorHtml(closed) == u"<p>z</p>"_s);
    }

    const QString piece = html.left(200);
    if (!piece.contains(u';'))
        check(korvath::styleDeclarationAllowed(piece) == pattern.match(piece).hasMatch());
    return 0;
}

// The editor's HTML: the sanitiser, reading stored HTML into the document and writing it back,
// the editing controller and its typing shortcuts.
#include "editorial/article_editor_controller.h"
#include "editorial/editor_document.h"
#include "editorial/editor_html.h"
#include "editorial/html_fragment.h"
#include "editorial/rich_text_controller.h"
#include "editorial/safe_html.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// The tags the sanitiser may leave, and the attributes each may keep.
bool onlyAllowedMarkup(const QString &html, QString *why)
{
    // Captures the slash, the name and the attribute text. Capitals match too but are missing from
    // the list below, so a tag left in upper case fails the check.
    static const QRegularExpression tag(u"<(/?)([a-zA-Z0-9]+)([^>]*)>"_s);
    // Matches an attribute in the one form the sanitiser writes: a lower-case name and a value in
    // double quotes.
    static const QRegularExpression attribute(u"\\s([a-z-]+)=\"[^\"]*\""_s);
    static const QStringList tags{u"p"_s,  u"br"_s, u"strong"_s, u"b"_s,  u"em"_s, u"i"_s,          u"u"_s,
                                  u"s"_s,  u"a"_s,  u"img"_s,    u"h2"_s, u"h3"_s, u"ul"_s,         u"ol"_s,
                                  u"li"_s, u"hr"_s, u"span"_s,   u"div"_s, u"blockquote"_s};
    for (auto match = tag.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QString name = m.captured(2);
        if (!tags.contains(name)) {
            *why = u"tag "_s + name;
            return false;
        }
        // Links and pictures have lists of their own. The inline tags named below, and br, keep
        // the empty list, so an attribute on them fails. The remaining tags may carry direction,
        // alignment and style.
        QStringList allowed;
        if (name == u"a"_s)
            allowed = {u"href"_s, u"title"_s};
        else if (name == u"img"_s)
            allowed = {u"src"_s, u"alt"_s, u"title"_s, u"width"_s, u"height"_s};
        else if (!QStringList{u"strong"_s, u"b"_s, u"em"_s, u"i"_s, u"u"_s, u"s"_s, u"br"_s}.contains(name))
            allowed = {u"dir"_s, u"align"_s, u"style"_s};
        for (auto a = attribute.globalMatch(m.captured(3)); a.hasNext();) {
            const QString attributeName = a.next().captured(1);
            if (!allowed.contains(attributeName)) {
                *why = u"attribute "_s + attributeName + u" on "_s + name;
                return false;
            }
        }
    }
    return true;
}

// Gives the line's text with one object replacement character for each embed. An embed also takes
// one position in the document, so offsets in this string match offsets in the line.
QString lineText(const EditorLine &line)
{
    QString text;
    for (const EditorRun &run : line.runs)
        text += run.isEmbed() ? QString(QChar::ObjectReplacementCharacter) : run.text;
    return text;
}

// Reads HTML into lines and then sets the right-to-left defaults on them in place. Tests that
// compare with a controller's document use this, since a bare import leaves direction and
// alignment out.
EditorLines persian(const QString &html)
{
    EditorLines lines = editorLinesFromHtml(html);
    normalisePersianLines(lines);
    return lines;
}


} // namespace

// Qt Test pairs a test with its rows by name: the rows of a slot come from the slot of the same
// name with "_data" added. Renaming one without the other leaves the test without its rows.
class RichTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sanitiser_data();
    void sanitiser();
    void settledMarkupComesBackAsItIs_data();
    void settledMarkupComesBackAsItIs();
    void references_data();
    void references();
    void styles_data();
    void styles();
    void complexHtml_data();
    void complexHtml();
    void boundedMarkup_data();
    void boundedMarkup();
    void hostileInputSettles();

    void loadsRightToLeft_data();
    void loadsRightToLeft();
    void untouchedFieldKeepsItsHtml();
    void editedFieldIsSanitised();
    void emptiness_data();
    void emptiness();
    void pictureWithoutLeadingSlash_data();
    void pictureWithoutLeadingSlash();
    void insertImage_data();
    void insertImage();
    void importReadsTheDocument_data();
    void importReadsTheDocument();
    void exportReadsBackTheSame_data();
    void exportReadsBackTheSame();
    void documentKeepsTheLines();
    void formattingAndHistory();
    void typingShortcuts_data();
    void typingShortcuts();
    void pasteIsPlainText();
    void pasteLeavesThePictureLine_data();
    void pasteLeavesThePictureLine();
};

void RichTextTest::sanitiser_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("script goes with its content") << u"<p>سلام<script>alert(1)</script> دنیا</p>"_s << u"<p>سلام دنیا</p>"_s;
    // The form takes its controls with it, and the void elements leave nothing behind. Only the
    // text outside, "a" and "z", is left.
    QTest::newRow("removed elements")
        << u"a<style>p{}</style><form><input value=x><button>b</button></form><object>o</object><embed src=x>"
           "<meta charset=utf-8><link rel=x><iframe src=https://x.example>i</iframe>z"_s
        << u"az"_s;
    QTest::newRow("onclick dropped") << u"<div onclick=\"x()\" style=\"color:red\">a</div>"_s
                                     << u"<div style=\"color:red\">a</div>"_s;
    // The dropped value holds tags of its own, so the attribute has to be taken out as a parsed
    // value and not by searching for the next ">".
    QTest::newRow("srcdoc dropped") << u"<img src=\"https://a.example/x.png\" srcdoc=\"<b>z</b>\">"_s
                                    << u"<img src=\"https://a.example/x.png\">"_s;
    // The declarations are judged one by one. TEXT-ALIGN goes as well, because property names are
    // accepted in lower case only.
    QTest::newRow("style keeps the colour") << u"<p style=\"color:red; font-size:12px; TEXT-ALIGN:right\">x</p>"_s
                                            << u"<p style=\"color:red\">x</p>"_s;
    // When no declaration is left, the attribute goes too, so no empty style is written.
    QTest::newRow("style of a font size alone") << u"<span style=\"font-size:12px\">x</span>"_s << u"<span>x</span>"_s;
    // Allowed declarations keep their spacing, the leading space included. Tidying them would
    // change HTML that was already fine.
    QTest::newRow("style pieces as written")
        << u"<p style=\" text-align : center ;direction:rtl;background-color: rgba(1, 2,3,.5)\">x</p>"_s
        << u"<p style=\" text-align : center ;direction:rtl;background-color: rgba(1, 2,3,.5)\">x</p>"_s;
    // A refused address costs the link its href, but the element and its text stay.
    QTest::newRow("href http") << u"<a href=\"http://x.example/\">x</a>"_s << u"<a>x</a>"_s;
    QTest::newRow("href javascript") << u"<a href=\"javascript:alert(1)\">x</a>"_s << u"<a>x</a>"_s;
    QTest::newRow("href mailto") << u"<a href=\"mailto:a@b.example\">x</a>"_s << u"<a>x</a>"_s;
    QTest::newRow("href protocol-relative") << u"<a href=\"//x.example/p\">x</a>"_s << u"<a>x</a>"_s;
    QTest::newRow("href with user information") << u"<a href=\"https://u@x.example/\">x</a>"_s << u"<a>x</a>"_s;
    QTest::newRow("href https kept") << u"<a href=\"https://x.example/p?q=1#f\" title=\"t\">x</a>"_s
                                     << u"<a href=\"https://x.example/p?q=1#f\" title=\"t\">x</a>"_s;
    QTest::newRow("src path kept") << u"<img src=\"/files/cms/a.jpg\" alt=\"a\">"_s
                                   << u"<img src=\"/files/cms/a.jpg\" alt=\"a\">"_s;
    QTest::newRow("fragment kept") << u"<a href=\"#top\">x</a>"_s << u"<a href=\"#top\">x</a>"_s;
    QTest::newRow("line breaks") << u"a<BR/>b"_s << u"a<br>b"_s;
    QTest::newRow("no-break space and escapes") << u"<p>a&nbsp;b &lt; c &amp; d</p>"_s
                                                << u"<p>a&nbsp;b &lt; c &amp; d</p>"_s;
    // The single quotes become double ones, so the quote inside has to be escaped. "<" and ">"
    // stay as they are within an attribute value.
    QTest::newRow("attribute escapes") << u"<img alt='\"<x>' src=\"https://a.example/x.png\">"_s
                                       << u"<img alt=\"&quot;<x>\" src=\"https://a.example/x.png\">"_s;
    // Hardening.
    QTest::newRow("space before javascript") << u"<a href=\" javascript:alert(1)\">x</a>"_s << u"<a>x</a>"_s;
    // The address is judged after its character references are decoded; looking at the raw text
    // would miss the leading space.
    QTest::newRow("encoded space before javascript") << u"<a href=\"&#32;javascript:alert(1)\">x</a>"_s << u"<a>x</a>"_s;
    // Browsers skip a tab inside an address, so the decoded control character alone is reason
    // enough to refuse it.
    QTest::newRow("tab inside javascript") << u"<a href=\"java&#9;script:alert(1)\">x</a>"_s << u"<a>x</a>"_s;
    // Browsers read a backslash in such an address as a slash, which would turn this path into
    // "//" and another host.
    QTest::newRow("backslash path") << u"<img src=\"/\\evil.example/x.png\">"_s << u"<img>"_s;
    QTest::newRow("spaces around an https address") << u"<a href=\" https://x.example/ \">x</a>"_s
                                                    << u"<a href=\"https://x.example/\">x</a>"_s;
    QTest::newRow("template") << u"<template><p>t</p><script>s</script></template>a"_s << u"a"_s;
    // The whole foreign subtree goes, even the link in it that would be accepted in ordinary HTML.
    QTest::newRow("svg") << u"<svg><a href=\"https://x.example\">s</a><foreignObject><p>f</p></foreignObject></svg>b"_s
                         << u"b"_s;
    QTest::newRow("math") << u"<math><mi>m</mi><mglyph><style>x</style></mglyph></math>c"_s << u"c"_s;
    QTest::newRow("base") << u"<base href=\"https://evil.example/\">d"_s << u"d"_s;
    // An element nobody knows loses its tags but keeps its content, unlike the dropped elements
    // above.
    QTest::newRow("unknown element unwrapped") << u"<custom-tag x=1><b>e</b></custom-tag>"_s << u"<b>e</b>"_s;
    QTest::newRow("comment") << u"<!-- c --><p>f<!--x--></p>"_s << u"<p>f</p>"_s;
    QTest::newRow("noscript, textarea, title, select")
        << u"<noscript><p>n</p></noscript><textarea><b>t</b></textarea><title>t</title><select><option>o</select>g"_s
        << u"g"_s;
    // The cells run together here without a break. The import into the editor treats the same
    // table differently and gives each cell a line.
    QTest::newRow("table unwrapped") << u"<table><tr><td>a</td><td><b>b</b></td></tr></table>"_s << u"a<b>b</b>"_s;
    // The table ends the paragraph while parsing, before its own tags are taken off, so "b" stays
    // outside the paragraph.
    QTest::newRow("a table closes an open paragraph") << u"<p>a<table><tr><td>b</td></tr></table>"_s << u"<p>a</p>b"_s;
    // Taking the table away leaves an item directly inside an item, which a parser would split on
    // the next reading. The result must already be in that split form, or sanitising it twice
    // would give two different texts.
    QTest::newRow("list item moved into a list item settles")
        << u"<ul><li>a<table><tr><td><li>b</li></td></tr></table></li></ul>"_s << u"<ul><li>a</li><li>b</li></ul>"_s;
    QTest::newRow("heading 1 unwrapped, 2 kept") << u"<h1>a</h1><h2 class=x>b</h2>"_s << u"a<h2>b</h2>"_s;
    QTest::newRow("empty") << QString() << QString();
}

void RichTextTest::sanitiser()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    const QString safe = safeEditorHtml(html);
    QCOMPARE(safe, expected);
    // safeEditorHtml() may hand settled markup back without parsing it. This holds both ways to
    // the same answer.
    QCOMPARE(safeEditorHtmlByParsing(html), safe);
    // Parsed and sanitised again, the result is itself.
    QCOMPARE(safeEditorHtml(safe), safe);
    // The already safe text can pass safeEditorHtml() untouched, so the parsing way is tried on it
    // separately.
    QCOMPARE(safeEditorHtmlByParsing(safe), safe);
    QString why;
    // An independent look at the result that does not rely on the expected text of the row.
    QVERIFY2(onlyAllowedMarkup(safe, &why), qPrintable(why));
}

void RichTextTest::settledMarkupComesBackAsItIs_data()
{
    QTest::addColumn<QString>("html");
    // True where the input is, character for character, what the sanitiser would write for it.
    QTest::addColumn<bool>("settled");

    // Uses the forms that the writer itself produces: named references, double quotes, allowed
    // declarations and void elements without a slash.
    QTest::newRow("what the editor writes")
        << u"<h2 style=\"text-align:right;direction:rtl\">تیتر</h2><p style=\"direction:rtl\">a&nbsp; <strong>b</strong> "
           "<a href=\"https://x.example/?a=1&amp;b=2\">c</a> &lt;&amp;&gt;</p><ul><li>d</li></ul><div><hr></div>"
           "<p><img src=\"/files/cms/a.jpg\" alt=\"&quot;\"></p>"_s
        << true;
    QTest::newRow("upper-case tag") << u"<P>a</P>"_s << false;
    QTest::newRow("self-closing slash") << u"a<br/>b"_s << false;
    QTest::newRow("single quotes") << u"<p style='direction:rtl'>a</p>"_s << false;
    // Harmless, but not settled, since the sanitiser leaves out an empty style.
    QTest::newRow("empty style") << u"<p style=\"\">a</p>"_s << false;
    QTest::newRow("refused link") << u"<a href=\"http://x.example\">a</a>"_s << false;
    // The div ends the paragraph when parsed, so the tree, and with it the written text, differs
    // from the input.
    QTest::newRow("block in a paragraph") << u"<p>a<div>b</div></p>"_s << false;
    QTest::newRow("link in a link") << u"<a>a<a>b</a></a>"_s << false;
    // The character is allowed but is written as &nbsp;, so the text changes.
    QTest::newRow("raw no-break space") << u"<p>a\u00A0b</p>"_s << false;
    // Would be written as a plain space.
    QTest::newRow("other reference") << u"<p>&#32;</p>"_s << false;
    // Valid HTML, yet written as &gt; in text.
    QTest::newRow("raw greater-than") << u"<p>a > b</p>"_s << false;
    QTest::newRow("unclosed") << u"<p>a"_s << false;
    QTest::newRow("comment") << u"<!--x--><p>a</p>"_s << false;
}

void RichTextTest::settledMarkupComesBackAsItIs()
{
    QFETCH(QString, html);
    QFETCH(bool, settled);
    const QString safe = safeEditorHtml(html);
    // Settled markup is the very same text, not parsed again.
    QCOMPARE(safe.constData() == html.constData(), settled);
    QCOMPARE(safe, safeEditorHtmlByParsing(html));
}

void RichTextTest::references_data()
{
    QTest::addColumn<QString>("value");
    // The null string marks a refusal, which keeps it apart from an accepted address that happens
    // to be short.
    QTest::addColumn<QString>("expected"); // null: refused

    QTest::newRow("https") << u"https://x.example/a"_s << u"https://x.example/a"_s;
    // The scheme is compared without regard to case, and the address comes back as written.
    QTest::newRow("https upper-case scheme") << u"HTTPS://x.example/a"_s << u"HTTPS://x.example/a"_s;
    QTest::newRow("path") << u"/files/cms/a.jpg"_s << u"/files/cms/a.jpg"_s;
    QTest::newRow("fragment") << u"#top"_s << u"#top"_s;
    // White space is trimmed at the ends only; inside an address it is a reason for refusal, as
    // two rows below show.
    QTest::newRow("trimmed") << u"\t /a \n"_s << u"/a"_s;
    QTest::newRow("http") << u"http://x.example"_s << QString();
    QTest::newRow("no host") << u"https:///p"_s << QString();
    // An empty name before the "@" still counts as user information.
    QTest::newRow("empty user information") << u"https://@x.example"_s << QString();
    QTest::newRow("user and password") << u"https://u:p@x.example"_s << QString();
    QTest::newRow("protocol-relative") << u"//x.example"_s << QString();
    // Refused here. The article controller completes such a path for pictures before it comes to
    // this, see pictureWithoutLeadingSlash().
    QTest::newRow("relative without slash") << u"files/cms/a.jpg"_s << QString();
    QTest::newRow("inner space") << u"/a b"_s << QString();
    QTest::newRow("inner control") << u"/a\u0001b"_s << QString();
    // Some readers end the host at the backslash and others take what follows the "@" as the host,
    // so the address is ambiguous.
    QTest::newRow("backslash") << u"https://x.example\\@y.example"_s << QString();
    QTest::newRow("data") << u"data:text/html,x"_s << QString();
    QTest::newRow("blank") << u"   "_s << QString();
}

void RichTextTest::references()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const std::optional<QString> safe = safeHtmlReference(value);
    // Asks for isNull() and not isEmpty(), in line with the null marker in the rows.
    QCOMPARE(safe.has_value(), !expected.isNull());
    if (safe)
        QCOMPARE(*safe, expected);
}

void RichTextTest::styles_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("colour word") << u"color:red"_s << true;
    QTest::newRow("spaced") << u"  color : #abc  "_s << true;
    // Three to eight hex digits are accepted, so eight is the upper edge; the rows below take nine
    // and two.
    QTest::newRow("eight hex digits") << u"background-color:#AABBCCDD"_s << true;
    QTest::newRow("nine hex digits") << u"color:#AABBCCDDE"_s << false;
    QTest::newRow("two hex digits") << u"color:#ab"_s << false;
    QTest::newRow("rgb") << u"color:rgb(1, 2, 3)"_s << true;
    QTest::newRow("rgba") << u"color:rgba(1,2,3,.5)"_s << true;
    QTest::newRow("rgb with a word inside") << u"color:rgb(1,2,x)"_s << false;
    QTest::newRow("rgb unclosed") << u"color:rgb(1,2"_s << false;
    // Without its brackets this is just a word of letters, and such words are accepted as colour
    // names without a list to check them against.
    QTest::newRow("rgb as a word") << u"color:rgb"_s << true;
    QTest::newRow("expression") << u"color:expression(alert(1))"_s << false;
    QTest::newRow("url") << u"background-color:url(x)"_s << false;
    QTest::newRow("upper-case name") << u"COLOR:red"_s << false;
    QTest::newRow("alignment") << u"text-align:justify"_s << true;
    QTest::newRow("alignment upper-case value") << u"text-align:RIGHT"_s << false;
    QTest::newRow("alignment start") << u"text-align:start"_s << false;
    QTest::newRow("direction") << u"direction: ltr"_s << true;
    QTest::newRow("direction auto") << u"direction:auto"_s << false;
    QTest::newRow("font size") << u"font-size:12px"_s << false;
    // A piece is one declaration. With the semicolon missing, the second one makes the whole piece
    // invalid.
    QTest::newRow("two declarations") << u"color:red color:blue"_s << false;
    // The vertical tab counts as white space in the pattern and the no-break space of the next row
    // does not, so the check in code has to draw the same line.
    QTest::newRow("vertical tab") << u"\u000Bcolor:red"_s << true;
    QTest::newRow("no-break space") << u"\u00A0color:red"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void RichTextTest::styles()
{
    QFETCH(QString, piece);
    QFETCH(bool, allowed);
    QCOMPARE(styleDeclarationAllowed(piece), allowed);
    // The same answer as the pattern the server's other clients use.
    static const QRegularExpression pattern(
        u"^\\s*((color|background-color)\\s*:\\s*(#[a-fA-F0-9]{3,8}|rgba?\\([0-9.,\\s]+\\)|[a-zA-Z]+)|text-align\\s*:\\s*"
        "(left|right|center|justify)|direction\\s*:\\s*(rtl|ltr))\\s*$"_s);
    // Holds the check in code to the pattern for each row, so a change to one of them alone fails.
    QCOMPARE(pattern.match(piece).hasMatch(), allowed);
}

void RichTextTest::complexHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("complex");

    QTest::newRow("table") << u"<p>a</p><table><tr><td>x</td></tr></table>"_s << true;
    QTest::newRow("iframe") << u"<iframe src=\"https://x.example\"></iframe>"_s << true;
    QTest::newRow("video") << u"<video src=x></video>"_s << true;
    // A template's content is kept apart from the ordinary tree, so the search has to go into it
    // explicitly.
    QTest::newRow("audio in a template") << u"<template><audio></audio></template>"_s << true;
    QTest::newRow("object") << u"<object data=x></object>"_s << true;
    QTest::newRow("embed") << u"<div><embed src=x></div>"_s << true;
    QTest::newRow("plain") << u"<p>a <b>b</b></p><img src=\"/files/cms/a.jpg\">"_s << false;
    // Escaped, the word is text and not an element, which a plain search in the string could
    // confuse.
    QTest::newRow("the word in text") << u"<p>&lt;table&gt;</p>"_s << false;
}

void RichTextTest::complexHtml()
{
    QFETCH(QString, html);
    QFETCH(bool, complex);
    QCOMPARE(hasComplexHtml(html), complex);
    ArticleEditorController editor(html);
    // The controller has to agree with the free function for the HTML it was opened with.
    QCOMPARE(editor.hasComplexHtml(), complex);
    // Deleting everything changes nothing: the answer is about the stored HTML.
    RichTextController *controller = editor.controller();
    // Unlike the deletion in emptiness(), this passes the full length, the final line break
    // included.
    controller->deleteRange(0, controller->length());
    QCOMPARE(editor.hasComplexHtml(), complex);
}

void RichTextTest::boundedMarkup_data()
{
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<QByteArray>("expected");

    // Input within the limits must come back unchanged. The tag inside the comment is not counted
    // as an open element.
    QTest::newRow("ordinary") << QByteArray("<p a=\"1\">x</p><br/><!-- <div> -->") << QByteArray("<p a=\"1\">x</p><br/><!-- <div> -->");
    QByteArray deep;
    QByteArray kept;
    // Opens ten more elements than the limit allows. The ones past it lose their tags, but the
    // text behind them stays: "x" is found in both strings.
    for (int i = 0; i < kHtmlMaxNesting + 10; ++i) {
        deep += "<div>";
        if (i < kHtmlMaxNesting)
            kept += "<div>";
    }
    QTest::newRow("too deep") << deep + "x" << kept + "x";
    QByteArray flat;
    // The p and li are left open in the markup, but a parser closes them when the next one starts.
    // Counting them as nested would cut an ordinary long list or article short.
    for (int i = 0; i < kHtmlMaxNesting + 10; ++i)
        flat += "<p>a<li>b<div>c</div>";
    QTest::newRow("flat markup of self-closing elements") << flat << flat;
    QByteArray attributes = "<p";
    QByteArray keptAttributes = "<p";
    for (int i = 0; i < kHtmlMaxAttributes + 5; ++i) {
        // The quoted ">" must not end the tag, or the remaining attributes would be counted as
        // text.
        const QByteArray attribute = " a" + QByteArray::number(i) + "='>'";
        attributes += attribute;
        if (i < kHtmlMaxAttributes)
            keptAttributes += attribute;
    }
    // The five attributes past the limit are dropped, which leaves a single space in front of the
    // ">".
    QTest::newRow("too many attributes") << attributes + ">x" << keptAttributes + " >x";
    // Inside a script a "<div>" is plain text until the closing tag, so it neither counts as
    // nesting nor gets removed.
    QByteArray script = "<script>";
    for (int i = 0; i < kHtmlMaxNesting + 10; ++i)
        script += "<div>";
    QTest::newRow("raw text is not markup") << script + "</script>" << script + "</script>";
}

void RichTextTest::boundedMarkup()
{
    QFETCH(QByteArray, markup);
    QFETCH(QByteArray, expected);
    QCOMPARE(boundedHtmlMarkup(markup), expected);
}

void RichTextTest::hostileInputSettles()
{
    // Each of these would keep the parser busy for minutes, or overflow its stack, unbounded.
    const QList<QString> inputs{
        u"<div>"_s.repeated(200000) + u"x"_s,
        u"<b><i><u><s><em><strong><font><span>"_s.repeated(30000),
        u"<p "_s + u"a=1 "_s.repeated(100000) + u">"_s,
        u"<table><tr><td>"_s.repeated(30000),
        QString::fromUtf8(QByteArray("<p>\xff\xfe\xc3(</p><a href=\"\xe2\x28\xa1\">x</a>")),
    };
    // The last input is malformed UTF-8 that the conversion has already turned into replacement
    // characters. For each input the result must be stable and the controller must open it.
    for (const QString &input : inputs) {
        const QString safe = safeEditorHtml(input);
        QCOMPARE(safeEditorHtml(safe), safe);
        ArticleEditorController editor(input);
        // A document has at least its final line break, even when nothing of the input is left.
        QVERIFY(editor.controller()->length() >= 1);
    }
}

void RichTextTest::loadsRightToLeft_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("alignments");

    // One paragraph's worth of text becomes two lines, since a line break in the HTML is a line of
    // its own in the editor.
    QTest::newRow("line break written in capitals") << u"a<BR/>b"_s << QStringList{u"a"_s, u"b"_s}
                                                    << QStringList{u"right"_s, u"right"_s};
    QTest::newRow("centred paragraph") << u"<p style=\"text-align:center\">x</p>"_s << QStringList{u"x"_s}
                                       << QStringList{u"center"_s};
    // A stored left-to-right direction gives way to the editor's default, and the alignment with
    // it. An explicit left alignment, as in the next row, is kept.
    QTest::newRow("left-to-right paragraph") << u"<p dir=\"ltr\">x</p>"_s << QStringList{u"x"_s} << QStringList{u"right"_s};
    QTest::newRow("left kept") << u"<p style=\"text-align:left\">x</p>"_s << QStringList{u"x"_s} << QStringList{u"left"_s};
    // The alignment of the outer element reaches both its own text and the paragraph inside it.
    QTest::newRow("justified by attribute") << u"<div align=\"justify\">x<p>y</p></div>"_s << QStringList{u"x"_s, u"y"_s}
                                            << QStringList{u"justify"_s, u"justify"_s};
}

void RichTextTest::loadsRightToLeft()
{
    QFETCH(QString, html);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, alignments);
    ArticleEditorController editor(html);
    const EditorLines lines = editor.controller()->lines();
    // Has to come before the loop, which reads the expected lists at the index of the actual line.
    QCOMPARE(lines.size(), texts.size());
    // The document has one text block for each line, so blocks and lines are walked side by side.
    QTextBlock block = editor.controller()->document()->begin();
    for (qsizetype i = 0; i < lines.size(); ++i, block = block.next()) {
        QCOMPARE(lineText(lines.at(i)), texts.at(i));
        QCOMPARE(lines.at(i).attributes.value(u"direction"_s).toString(), u"rtl"_s);
        QCOMPARE(lines.at(i).attributes.value(u"align"_s).toString(), alignments.at(i));
        // And so the document shows it.
        QCOMPARE(block.blockFormat().layoutDirection(), Qt::RightToLeft);
    }
    // The normalisation is the starting point, not a change.
    QVERIFY(!editor.changed());
}

void RichTextTest::untouchedFieldKeepsItsHtml()
{
    // Full of things the sanitiser would remove or rewrite, so the comparison below would notice
    // any cleaning of an unedited field.
    const QString html = u"<p>متن<br>ادامه</p><script>alert(1)</script><p style='font-size:40px' onclick=x>z</p>"_s;
    ArticleEditorController editor(html);
    QVERIFY(!editor.changed());
    QCOMPARE(editor.value(), html);
    // A change made and taken back leaves it untouched too.
    RichTextController *controller = editor.controller();
    controller->formatRange(0, 2, EditorKey::bold, true);
    QVERIFY(editor.changed());
    // After the undo the document is back at its starting state, so value() returns the stored
    // HTML again and not a cleaned copy.
    controller->undo();
    QVERIFY(!editor.changed());
    QCOMPARE(editor.value(), html);
}

void RichTextTest::editedFieldIsSanitised()
{
    ArticleEditorController editor(
        u"<h2 onclick=x>تیتر</h2><p style='color:#a52b31;font-size:9px'>متن <a href='https://x.example/p' "
        "target=_blank>پیوند</a></p><script>alert(1)</script><iframe src=https://x.example></iframe>"
        "<img src='/files/cms/a.jpg' onerror=x><ul><li>یک</li></ul>"_s);
    RichTextController *controller = editor.controller();
    controller->setSelection(0, 0);
    // A single letter is enough: from here on value() is written from the document and no longer
    // taken from the stored HTML.
    controller->type(u"ن"_s);
    QVERIFY(editor.changed());
    const QString value = editor.value();
    QString why;
    QVERIFY2(onlyAllowedMarkup(value, &why), qPrintable(why));
    // What the controller saves is already in the sanitiser's own form, so another pass must not
    // alter it.
    QCOMPARE(safeEditorHtml(value), value);
    for (const QString &gone : {u"script"_s, u"iframe"_s, u"onclick"_s, u"onerror"_s, u"target"_s, u"font-size"_s})
        QVERIFY2(!value.contains(gone), qPrintable(gone));
    // The typed letter stands before the old heading text, and the line now carries the editor's
    // direction and alignment.
    QVERIFY(value.contains(u"<h2 style=\"text-align:right;direction:rtl\">نتیتر</h2>"_s));
    QVERIFY(value.contains(u"<a href=\"https://x.example/p\">"_s));
    QVERIFY(value.contains(u"<img src=\"/files/cms/a.jpg\">"_s));
    // Written with six digits again, although the document holds colours with their alpha in
    // front, as importReadsTheDocument_data() shows.
    QVERIFY(value.contains(u"color:#a52b31"_s));
}

void RichTextTest::emptiness_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("cleared"); // every character of the document deleted first
    QTest::addColumn<bool>("empty");

    QTest::newRow("nothing") << QString() << false << true;
    QTest::newRow("spaces only") << u"   "_s << false << true;
    // No-break spaces and line breaks count as blank, just like ordinary spaces.
    QTest::newRow("blank paragraphs") << u"<p> </p><p>&nbsp;</p><br>"_s << false << true;
    QTest::newRow("an image alone") << u"<img src=\"/files/cms/a.jpg\">"_s << false << false;
    QTest::newRow("a rule alone") << u"<hr>"_s << false << false;
    QTest::newRow("text") << u"<p>ا</p>"_s << false << false;
    // A dropped script holds nothing to show, so it does not count as content, unlike the video
    // and the frame below.
    QTest::newRow("a script alone") << u"<script>x</script>"_s << false << true;
    // What the document cannot carry goes back untouched with an unchanged field: content.
    QTest::newRow("a video alone") << u"<video src=\"https://x.example/v.mp4\" controls></video>"_s << false << false;
    QTest::newRow("a frame alone") << u"<iframe src=\"https://www.aparat.example/embed/a\"></iframe>"_s << false << false;
    QTest::newRow("an empty table") << u"<table><tr><td> </td></tr></table>"_s << false << false;
    // Once edited, the document is what is stored, and it holds nothing.
    QTest::newRow("a frame, its text deleted") << u"<iframe src=\"https://x.example/f\"></iframe><p>ا</p>"_s << true << true;
}

void RichTextTest::emptiness()
{
    QFETCH(QString, html);
    QFETCH(bool, cleared);
    QFETCH(bool, empty);
    ArticleEditorController editor(html);
    if (cleared) {
        // Leaves the final line break, which belongs to the document itself, and deletes what
        // stands before it.
        editor.controller()->deleteRange(0, editor.controller()->length() - 1);
        QVERIFY(editor.changed());
    }
    QCOMPARE(editor.isEmpty(), empty);
}

void RichTextTest::pictureWithoutLeadingSlash_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("kept"); // empty: no picture address

    QTest::newRow("under files/cms") << u"files/cms/news/1001-goal.jpg"_s << u"/files/cms/news/1001-goal.jpg"_s;
    // The folder is recognised in capitals too, and the path keeps its case; only the slash is
    // added.
    QTest::newRow("in capitals") << u"FILES/CMS/a.JPG"_s << u"/FILES/CMS/a.JPG"_s;
    // A name outside the folder is taken as relative to it and gets the whole prefix.
    QTest::newRow("a bare name") << u"news/a.jpg"_s << u"/files/cms/news/a.jpg"_s;
    QTest::newRow("padded") << u" files/cms/a.jpg "_s << u"/files/cms/a.jpg"_s;
    // Not repaired and not encoded: the picture element stays, but without an address.
    QTest::newRow("a space inside") << u"files/cms/a b.jpg"_s << QString();
    QTest::newRow("two slashes") << u"//evil.example/a.jpg"_s << QString();
    QTest::newRow("another scheme") << u"javascript:alert(1)"_s << QString();
    QTest::newRow("a backslash") << u"files\\cms/a.jpg"_s << QString();
}

// A picture stored as the reader reads it, without its leading "/", survives the first edit.
void RichTextTest::pictureWithoutLeadingSlash()
{
    QFETCH(QString, source);
    QFETCH(QString, kept);
    ArticleEditorController editor(u"<p>شادی بازیکنان</p><img src=\""_s + source + u"\" alt=\"گل\">"_s);
    editor.controller()->setSelection(0, 0);
    // Any edit will do. As long as the field is unchanged its stored HTML goes back as it is, and
    // the address would not be touched.
    editor.controller()->type(u"ن"_s);
    QVERIFY(editor.changed());
    // With no acceptable address the element is still written with its alternative text, so the
    // picture's place in the text is kept.
    const QString expected = kept.isEmpty() ? u"<img alt=\"گل\">"_s : u"<img src=\""_s + kept + u"\" alt=\"گل\">"_s;
    QVERIFY2(editor.value().contains(expected), qPrintable(editor.value()));
}

void RichTextTest::insertImage_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("imageAt");

    const QString image(QChar::ObjectReplacementCharacter);
    // Past the end: at the last position, behind the text of the last line.
    QTest::newRow("past the end") << u"<p>abc</p>"_s << 100 << 200 << QStringList{u"abc"_s, image} << 5 << 4;
    // "ab" takes 0 and 1 and a new break 2, so the picture is at 3 and the caret at 4, in front of
    // the break that separates it from "cd".
    QTest::newRow("middle of a line") << u"<p>abcd</p>"_s << 2 << 2 << QStringList{u"ab"_s, image, u"cd"_s} << 4 << 3;
    // "bc" is removed first. "a" is at 0 and its break at 1, which puts the picture at 2.
    QTest::newRow("replacing a selection") << u"<p>abcd</p>"_s << 1 << 3 << QStringList{u"a"_s, image, u"d"_s} << 3 << 2;
    // Position 2 is the empty second line. The picture takes that line over, so no blank line is
    // left next to it.
    QTest::newRow("empty line") << u"<p>a</p><p></p>"_s << 2 << 2 << QStringList{u"a"_s, image} << 3 << 2;
    // At a line's start the picture takes the line and the caret goes behind its line break.
    QTest::newRow("before the start") << u"<p>ab</p>"_s << -5 << -1 << QStringList{image, u"ab"_s} << 2 << 0;
}

void RichTextTest::insertImage()
{
    QFETCH(QString, html);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QStringList, texts);
    QFETCH(int, caret);
    QFETCH(int, imageAt);
    ArticleEditorController editor(html);
    // The range is passed in, not read from the controller's selection, so the ends may lie
    // outside the document.
    editor.insertImage(u"https://127.0.0.1/files/cms/a.jpg"_s, start, end);
    const EditorLines lines = editor.controller()->lines();
    QStringList actual;
    for (const EditorLine &line : lines)
        actual.append(lineText(line));
    QCOMPARE(actual, texts);
    RichTextController *controller = editor.controller();
    QCOMPARE(controller->selectionStart(), caret);
    QCOMPARE(controller->selectionEnd(), caret);
    QCOMPARE(controller->embedAt(imageAt).value(u"image"_s).toString(), u"https://127.0.0.1/files/cms/a.jpg"_s);
    QVERIFY(editor.value().contains(u"<img src=\"https://127.0.0.1/files/cms/a.jpg\">"_s));
}

void RichTextTest::importReadsTheDocument_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QByteArray>("delta");

    // The white space between the two paragraphs makes no line. A no-break space is kept, and so
    // is the ordinary space that follows it.
    QTest::newRow("white space collapses") << u"<p>\n  a   b  </p>\n<p> c&nbsp; d </p>"_s
                                           << QByteArray(R"([{"insert":"a b\nc  d\n"}])");
    // A line break at the end of a paragraph adds no line: "a" gives one. The paragraph with
    // nothing but a break gives one empty line, and "b" with two breaks gives "b" and one empty
    // line.
    QTest::newRow("trailing line break") << u"<p>a<br></p><p><br></p><p>b<br><br></p>"_s
                                         << QByteArray(R"([{"insert":"a\n\nb\n\n"}])");
    // A weight of 700 in the style counts as bold, and the colour gets its alpha, "ff", in front.
    QTest::newRow("inline formats")
        << u"<p><b>a</b><i>b</i><u>c</u><s>d</s><span style='color:#142e4c;font-weight:700'>e</span></p>"_s
        << QByteArray(R"([{"attributes":{"bold":true},"insert":"a"},{"attributes":{"italic":true},"insert":"b"},)"
                      R"({"attributes":{"underline":true},"insert":"c"},{"attributes":{"strike":true},"insert":"d"},)"
                      R"({"attributes":{"bold":true,"color":"#ff142e4c"},"insert":"e"},{"insert":"\n"}])");
    // The editor knows headings 2 and 3, so 1 becomes 2 and 4 becomes 3. Line formats sit on the
    // line break behind the text. A heading inside a quotation stays a heading and loses the
    // quotation.
    QTest::newRow("kinds of lines")
        << u"<h1>a</h1><h4>b</h4><ol><li>c</li></ol><ul><li>d</li></ul><blockquote><p>e</p><h2>f</h2></blockquote>"_s
        << QByteArray(R"([{"insert":"a"},{"attributes":{"header":2},"insert":"\n"},{"insert":"b"},)"
                      R"({"attributes":{"header":3},"insert":"\n"},{"insert":"c"},{"attributes":{"list":"ordered"},"insert":"\n"},)"
                      R"({"insert":"d"},{"attributes":{"list":"bullet"},"insert":"\n"},{"insert":"e"},)"
                      R"({"attributes":{"blockquote":true},"insert":"\n"},{"insert":"f"},{"attributes":{"header":2},"insert":"\n"}])");
    // The picture splits its paragraph in three: "a", the picture, "b". The last picture has a
    // refused address, so it comes in with an empty one but keeps the link around it.
    QTest::newRow("pictures and rules stand alone")
        << u"<p>a<img src='/files/cms/a.jpg' alt='x'>b</p><hr><a href='https://x.example'><img src='http://x'></a>"_s
        << QByteArray(R"([{"insert":"a\n"},{"attributes":{"alt":"x"},"insert":{"image":"/files/cms/a.jpg"}},)"
                      R"({"insert":"\nb\n"},{"insert":{"divider":"hr"}},{"insert":"\n"},)"
                      R"({"attributes":{"link":"https://x.example"},"insert":{"image":""}},{"insert":"\n"}])");
    QTest::newRow("unsafe link not taken") << u"<a href='javascript:x'>a</a>"_s << QByteArray(R"([{"insert":"a\n"}])");
    // Each cell becomes a line of its own, so the words of neighbouring cells do not run together.
    QTest::newRow("table cells as lines") << u"<table><tr><td>a</td><td>b</td></tr></table>"_s
                                          << QByteArray(R"([{"insert":"a\nb\n"}])");
    QTest::newRow("dropped content") << u"<script>x</script><style>y</style>z<template>t</template>"_s
                                     << QByteArray(R"([{"insert":"z\n"}])");
}

void RichTextTest::importReadsTheDocument()
{
    QFETCH(QString, html);
    QFETCH(QByteArray, delta);
    // Compared without the right-to-left defaults, so the rows show only what the import itself
    // takes from the HTML.
    QCOMPARE(editorDeltaText(editorLinesFromHtml(html)), delta);
}

void RichTextTest::exportReadsBackTheSame_data()
{
    QTest::addColumn<QString>("html");

    QTest::newRow("ordinary post")
        << u"<h2>پیروزی در دربی</h2><p style='text-align:justify'>تیم <b>تاروان</b> با گل <i>دقیقهٔ ۹۰</i> برد. "
           "<a href='https://x.example/a'>گزارش</a></p><ul><li>یک</li><li>دو</li></ul><ol><li>سه</li></ol>"
           "<blockquote><p>نقل</p><p>قول</p></blockquote><p style='text-align:center'><img src='/files/cms/a.jpg' "
           "width='300'></p><hr style='text-align:left'><p><span style='color:rgba(1,2,3,0.5)'>رنگ</span></p>"_s;
    // Spaces that HTML would collapse, at the ends of a line, in pairs or on both sides of a
    // format's edge, have to be written so that they survive being read again.
    QTest::newRow("spaces") << u"<p>&nbsp;a&nbsp;&nbsp;b&nbsp;</p><p>&nbsp;</p><p><b>a </b> b</p>"_s;
    QTest::newRow("escapes") << u"<p>&lt;script&gt; &amp; \"q\"</p>"_s;
    QTest::newRow("empty") << QString();
    // Three lists in a row of different kinds must stay separate, and the empty last item must not
    // vanish.
    QTest::newRow("lists next to each other") << u"<ul><li>a</li></ul><ol><li>b</li></ol><ul><li></li></ul>"_s;
    // The quote inside the alternative text must be escaped on the way out, or the attribute would
    // end there.
    QTest::newRow("link around a picture") << u"<a href='#top'><img src='https://a.example/x.png' alt='a\"b'></a>"_s;
}

void RichTextTest::exportReadsBackTheSame()
{
    QFETCH(QString, html);
    const EditorLines lines = persian(html);
    const QString exported = editorHtmlFromLines(lines);
    // The lines are compared and not the HTML text, since the export has its own way of writing
    // the same content.
    QCOMPARE(editorDeltaText(persian(exported)), editorDeltaText(lines));
    // What the editor writes passes the sanitiser unchanged.
    QCOMPARE(safeEditorHtml(exported), exported);
}

void RichTextTest::documentKeepsTheLines()
{
    const EditorLines lines = persian(
        u"<h3 style='text-align:center'>a <b>b</b></h3><ul><li>c</li></ul><p><img src='/x.png'></p><p></p><hr>"
        "<blockquote><p><a href='#a'>d</a> <span style='background-color:#ff0'>e</span></p></blockquote>"_s);
    RichTextController controller(lines);
    QCOMPARE(editorDeltaText(controller.lines()), editorDeltaText(lines));
    QCOMPARE(controller.length(), 15);
}

void RichTextTest::formattingAndHistory()
{
    RichTextController controller(persian(u"<p>abc</p><p>def</p>"_s));
    QVERIFY(!controller.canUndo());
    // "abc" takes 0 to 2, its break 3 and "def" starts at 4, so the selection covers "bc", the
    // break and "d".
    controller.setSelection(1, 5);
    controller.formatSelection(EditorKey::bold, true);
    controller.formatSelection(EditorKey::align, u"center"_s);
    // Bold reaches only the selected characters, but alignment and list belong to lines, so both
    // lines get them whole although neither is fully selected.
    controller.formatSelection(EditorKey::list, u"bullet"_s);
    QCOMPARE(controller.selectionStyle().value(u"bold"_s), QJsonValue(true));
    QCOMPARE(controller.selectionStyle().value(u"align"_s), QJsonValue(u"center"_s));
    // A heading replaces the list; removing an alignment leaves none.
    controller.formatSelection(EditorKey::header, 2);
    // A null value removes an attribute. The right alignment from loading does not come back,
    // which is why only the direction and the heading are expected below.
    controller.formatSelection(EditorKey::align, QJsonValue::Null);
    const EditorLines lines = controller.lines();
    QCOMPARE(lines.size(), 2);
    for (const EditorLine &line : lines) {
        QCOMPARE(line.attributes, (QJsonObject{{u"direction"_s, u"rtl"_s}, {u"header"_s, 2}}));
    }
    QCOMPARE(lines.at(0).runs.size(), 2);
    // The second part of a run is its embed, left empty for text.
    QCOMPARE(lines.at(0).runs.at(1), (EditorRun{u"bc"_s, {}, QJsonObject{{u"bold"_s, true}}}));
    QCOMPARE(lines.at(1).runs.at(0), (EditorRun{u"d"_s, {}, QJsonObject{{u"bold"_s, true}}}));
    // A selection that is only partly bold is not bold.
    controller.setSelection(0, 2);
    // Positions 0 and 1 are "a", which is plain, and "b", which is bold.
    QVERIFY(!controller.selectionStyle().contains(u"bold"_s));
    QVERIFY(controller.canUndo());
    // Five formatting calls were made, and each is one step in the history. Moving the selection
    // adds none.
    for (int i = 0; i < 5; ++i)
        controller.undo();
    QVERIFY(!controller.canUndo());
    QVERIFY(controller.canRedo());
    QCOMPARE(controller.deltaText(), editorDeltaText(persian(u"<p>abc</p><p>def</p>"_s)));
    controller.redo();
    // One redo brings back the first step, the bold, which splits "abc" into "a" and "bc".
    QCOMPARE(controller.lines().at(0).runs.size(), 2);
}

void RichTextTest::typingShortcuts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("delta");

    // The marker itself disappears from the text, and its meaning goes to the line as an
    // attribute.
    QTest::newRow("bulleted list") << u"- a"_s << QByteArray(R"("a"},{"attributes":{"align":"right","direction":"rtl","list":"bullet"})");
    QTest::newRow("numbered list") << u"1. a"_s << QByteArray(R"("list":"ordered")");
    QTest::newRow("quote") << u"> a"_s << QByteArray(R"("blockquote":true)");
    QTest::newRow("heading") << u"### a"_s << QByteArray(R"("header":3)");
    QTest::newRow("bold") << u"x **ab** y"_s << QByteArray(R"({"insert":"x "},{"attributes":{"bold":true},"insert":"ab"},{"insert":" y"})");
    QTest::newRow("italic") << u"_ab_"_s << QByteArray(R"({"attributes":{"italic":true},"insert":"ab"})");
    // The opening asterisks follow a letter, so they stay as text, like a mark in the middle of a
    // word.
    QTest::newRow("not bold inside a word") << u"x**ab**"_s << QByteArray(R"({"insert":"x**ab**"})");
    QTest::newRow("link") << u"see https://x.example/a next"_s
                          << QByteArray(R"({"insert":"see "},{"attributes":{"link":"https://x.example/a"},"insert":"https://x.example/a"},{"insert":" next"})");
    // The address is followed by a space just as in the row above, so only its scheme explains why
    // no link is made.
    QTest::newRow("http is no link") << u"http://x.example "_s << QByteArray(R"({"insert":"http://x.example "})");
    QTest::newRow("emoji") << u"ok :)"_s << QByteArray(R"({"insert":"ok 🙂"})");
}

void RichTextTest::typingShortcuts()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, delta);
    RichTextController controller(persian(QString()));
    // Fed in one character at a time, because the shortcuts react to what has just been typed.
    for (QChar c : typed)
        controller.type(QString(c));
    const QByteArray actual = controller.deltaText();
    // The rows hold fragments of the delta, so this asks for containment and prints the whole
    // delta when it fails.
    QVERIFY2(actual.contains(delta), actual.constData());
}

void RichTextTest::pasteIsPlainText()
{
    RichTextController controller(persian(u"<p><b>ab</b></p>"_s));
    controller.setSelection(1, 1);
    // The tab and the no-break space become plain spaces, the carriage return with its line feed
    // makes one break and the control character is dropped. "<b>" remains as text. The pasted text
    // takes the bold of its surroundings, and the new line has the attributes of the one it
    // splits.
    controller.insertPlainText(u"x\ty\u00A0\r\nz\u0007<b>"_s);
    QCOMPARE(controller.deltaText(),
             QByteArray(R"([{"attributes":{"bold":true},"insert":"ax y "},{"attributes":{"align":"right","direction":"rtl"},"insert":"\n"},)"
                        R"({"attributes":{"bold":true},"insert":"z<b>b"},{"attributes":{"align":"right","direction":"rtl"},"insert":"\n"}])"));
}

void RichTextTest::pasteLeavesThePictureLine_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("texts");

    const QString image(QChar::ObjectReplacementCharacter);
    // "a", the picture at 2 with its line break at 3, "b".
    QTest::newRow("before the picture") << 2 << QStringList{u"a"_s, u"x"_s, u"y"_s, image, u"b"_s};
    // The caret is on the break behind the picture, so the pasted lines follow it and "b" moves
    // down.
    QTest::newRow("behind the picture") << 3 << QStringList{u"a"_s, image, u"x"_s, u"y"_s, u"b"_s};
}

// Pasting on a picture's line goes to a line of its own, as typing does, and the saved body
// reads back as the same document.
void RichTextTest::pasteLeavesThePictureLine()
{
    QFETCH(int, caret);
    QFETCH(QStringList, texts);
    ArticleEditorController editor(u"<p>a</p><img src=\"/files/cms/a.jpg\"><p>b</p>"_s);
    RichTextController *controller = editor.controller();
    controller->setSelection(caret, caret);
    controller->insertPlainText(u"x\ny"_s);
    QStringList actual;
    for (const EditorLine &line : controller->lines())
        actual.append(lineText(line));
    QCOMPARE(actual, texts);
    // Text sharing a line with a picture would be split on reading, as the import puts pictures on
    // lines of their own. Equal deltas show that no such line was saved.
    ArticleEditorController reloaded(editor.value());
    QCOMPARE(reloaded.controller()->deltaText(), controller->deltaText());
}

KORVATH_TEST_MAIN(RichTextTest)
#include "rich_text_test.moc"

// The sanitiser's two readings of a fragment (the quick stream and the parser's tree) and what the
// parser is given: the stream reads the markup that editors, word processors and browsers write
// and writes what the tree gives; a noscript element ends at its first end tag; a repeated
// attribute does not swallow the next one; the input stream's changes; a stray byte from the
// parser hides nothing after it.
#include "editorial/html_fragment.h"
#include "editorial/html_stream_sanitiser.h"
#include "editorial/safe_html.h"
#include "editorial/sanitised_markup.h"
#include "test_main.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

// Checks two ways of cleaning an HTML fragment against each other: a quick stream pass that may
// decline and return nothing, and a pass over the parser's tree that answers for the markup the
// stream declines. Qt Test runs a slot once for each row its _data slot adds, so a new case is
// normally just a new row. The first two pairs sort markup by whether the stream must read it or
// must decline it. The later slots fix exact output for noscript, repeated attributes, input bytes
// and stray references, then check that one parse leaves no trace in the next.
class SafeHtmlReadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void streamWritesWhatTheTreeGives_data();
    void streamWritesWhatTheTreeGives();
    void streamLeavesTheRestToTheParser_data();
    void streamLeavesTheRestToTheParser();
    void noscriptEndsAtItsFirstEndTag_data();
    void noscriptEndsAtItsFirstEndTag();
    void repeatedAttributeSwallowsNothing_data();
    void repeatedAttributeSwallowsNothing();
    void inputStreamChanges_data();
    void inputStreamChanges();
    void outOfRangeReferenceHidesNothing();
    void largeDocumentsLeaveNothingBehind();
};

// A row belongs here only if the stream reads the markup itself; one it declines fails the test
// even when the final output would be right.
void SafeHtmlReadingTest::streamWritesWhatTheTreeGives_data()
{
    QTest::addColumn<QString>("html");

    QTest::newRow("editor's markup")
        << u"<h2>عنوان</h2><p style=\"text-align:justify\">متن <strong>پررنگ</strong> و <a href=\"https://x.example/p\">پیوند</a></p>"
           "<ul><li>یک</li><li>دو</li></ul><blockquote><p><span style=\"color:#0859b9\">نقل</span></p></blockquote>"
           "<p><img src=\"/files/cms/a.jpg\" alt=\"x\"></p><hr>"_s;
    QTest::newRow("word processor")
        << u"<html xmlns:o=\"urn:x\"><head><meta charset=utf-8><title>t</title><style><!-- p {margin:0} --></style></head>"
           "<body lang=FA><p class=MsoNormal dir=RTL style='margin:0cm;text-align:justify;direction:rtl'>"
           "<span lang=FA style='font-family:\"B Nazanin\"'>متن <b>پررنگ</b> <i>کج</i><o:p></o:p></span></p>\r\n"
           "<!--[if !supportLists]--><p class=MsoListParagraph><span style='color:#1F3864'>بند</span></p><!--[endif]-->\r\n"
           "<table class=MsoTableGrid border=1><tbody><tr><td width=200 valign=top><p class=MsoNormal>خانه</p></td>"
           "<td><p><span>دو</span></p></td></tr></tbody></table></body></html>"_s;
    QTest::newRow("browser copy")
        << u"<meta charset='utf-8'><div class=\"post\"><h1>Title</h1><p>One &amp; two&nbsp;&#8204;three &#x2014; four "
           "&lt;tag&gt; &quot;q&quot; &zwnj;</p><p>A <em>b <code>c</code></em> <a href=\"/x?a=1&b=2\">d</a></p>"
           "<section><h3>x</h3><dl><dt>t<dd>d</dl></section><pre>\nline</pre></div>"_s;
    QTest::newRow("paragraphs closed by blocks")
        << u"<p>a<div>b</div><p>c<ul><li>d<li>e</ul><p>f<h2>g</h2><p>h<table><tr><td>i</table>j"_s;
    // Stray end tags are not all ignored: in HTML a lone </p> makes an empty paragraph and </br>
    // counts as <br>, while the others here vanish.
    QTest::newRow("end tags without a start")
        << u"a</p>b</br>c</span>d</li>e</h2>f</div></table></x>"_s;
    QTest::newRow("formatting across paragraphs")
        << u"<p><b>a<i>b</p><p>c</i>d</b>e</p><p><s>f</s></p>"_s;
    // HTML parsing remembers at most three identical formatting elements for reopening, so the
    // fourth <b> pushes the first out of that list. The rest of the row shows whether the stream
    // counts the same way.
    QTest::newRow("identical formatting three times and more")
        << u"<b><b><b><b>x</b></b></b>y<p>z</p>"_s;
    QTest::newRow("unknown elements end each other") << u"<x>a<o:p>b</y>c</o:p>d"_s;
    // A cell shuts off formatting opened outside it or in a neighbour: the unclosed <i> must not
    // reach "c", while "y" after the table is bold again.
    QTest::newRow("cells reset formatting")
        << u"<b>x<table><tr><td>a<i>b</td><td>c</td></tr></table>y</b>"_s;
    QTest::newRow("raw text elements")
        << u"a<style>p{}</style><title>&lt;b&gt;</title><textarea>\n<b>t</b></textarea><iframe><p>i</iframe>"
           "<noembed>n</noembed><xmp><b></xmp>z"_s;
    QTest::newRow("heading in a heading") << u"<h2>a<h3>b</h3>c</h2>"_s;
    // <!--> and <!---> are complete, empty comments and --!> also ends one, so the letters a to h
    // all remain text. A reader that looks only for --> would lose some of them.
    QTest::newRow("comments") << u"a<!-->b<!--->c<!-- x --!>d<!-- y -- z -->e<!---->f<? pi ?>g<!doctype html>h"_s;
    QTest::newRow("attributes") << u"<p a=1 b='2' c=\"3\" d e = f style = \"color:red\">x</p><img/src=/files/cms/a.jpg alt=a>"_s;
}

void SafeHtmlReadingTest::streamWritesWhatTheTreeGives()
{
    QFETCH(QString, html);
    // Both readings get the same prepared bytes, so a difference below comes from the reading and
    // not from the preparation.
    const QByteArray markup = preparedHtmlMarkup(html.toUtf8());
    const std::optional<SanitisedHtml> streamed = streamSanitisedHtml(markup);
    QVERIFY2(streamed, "the stream should read this markup itself");
    const SanitisedHtml tree = treeSanitisedHtml(markup);
    QCOMPARE(QString::fromUtf8(streamed->html), QString::fromUtf8(tree.html));
    QCOMPARE(streamed->unsettled, tree.unsettled);
    // The first comparisons call the two passes directly; this one goes through the public entry
    // with the original string, preparation included.
    QCOMPARE(safeEditorHtml(html), safeEditorHtmlByTree(html));
}

// The stream must return nothing for these rows. They hold constructs where the tree differs from
// the order of the tags, such as text moved out of a table, a link closing an earlier link, or a
// </b> that closes across a <div>.
void SafeHtmlReadingTest::streamLeavesTheRestToTheParser_data()
{
    QTest::addColumn<QString>("html");

    QTest::newRow("script") << u"a<script>if (a<b) {}</script>b"_s;
    QTest::newRow("svg") << u"<svg><style><img src=x></style></svg>a"_s;
    QTest::newRow("math") << u"<math><mtext><table><mglyph><style><img src=x></style></mglyph></table></mtext></math>a"_s;
    QTest::newRow("link in a link") << u"<a href=\"#a\">a<a href=\"#b\">b</a></a>"_s;
    QTest::newRow("block inside formatting") << u"<b>a<div>b</b>c</div>"_s;
    QTest::newRow("text in a table") << u"<table>a<tr><td>b</td></tr></table>"_s;
    QTest::newRow("form") << u"<form><input name=x></form>a"_s;
    // &notit; has no entry of its own, but in text the prefix &not is read without its semicolon,
    // which leaves "it;" behind it.
    QTest::newRow("unusual reference") << u"a &hearts; b &notit; c"_s;
}

void SafeHtmlReadingTest::streamLeavesTheRestToTheParser()
{
    QFETCH(QString, html);
    QVERIFY(!streamSanitisedHtml(preparedHtmlMarkup(html.toUtf8())));
    // The sanitiser still answers, from the tree.
    QCOMPARE(safeEditorHtml(html), safeEditorHtmlByTree(html));
}

void SafeHtmlReadingTest::noscriptEndsAtItsFirstEndTag_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    // A browser, which runs scripts, reads the content as text up to the first "</noscript":
    // the end tag inside the attribute ends the element, and what follows stays.
    QTest::newRow("end tag inside an attribute")
        << u"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript><p>after</p>"_s
        << u"<img>\"&gt;<p>after</p>"_s;
    QTest::newRow("markup inside") << u"a<noscript><b>n</b><p>m</noscript>b"_s << u"ab"_s;
    QTest::newRow("upper case end tag") << u"<NOSCRIPT>x</NoScript >y"_s << u"y"_s;
    QTest::newRow("never closed") << u"a<noscript><p>x"_s << u"a"_s;
    QTest::newRow("in a table") << u"<table><noscript><tr><td>x</noscript><tr><td>y</td></tr></table>"_s << u"y"_s;
    // Inside a select the parser never switches to raw text, so the element is left to it.
    QTest::newRow("in a select") << u"<select><noscript></select>x</noscript>y"_s << u"xy"_s;
}

// Traced for the first row: the element ends inside the title attribute, so the <img> after it is
// real markup and loses its src and onerror. The leftover quote and > become text, the second
// </noscript> is ignored, and the paragraph stays.
void SafeHtmlReadingTest::noscriptEndsAtItsFirstEndTag()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(safeEditorHtml(html), expected);
    QCOMPARE(safeEditorHtmlByTree(html), expected);
    // A table inside noscript is only text to this reading, so it must not make the fragment count
    // as complex.
    QVERIFY(!hasComplexHtml(u"<noscript><table></table></noscript>"_s));
}

// The first of two equal names wins. Each row with a further attribute puts it after the
// duplicate, where it would be lost if skipping the duplicate went one attribute too far.
void SafeHtmlReadingTest::repeatedAttributeSwallowsNothing_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the next attribute stays") << u"<img alt=\"a\" alt=\"b\" title=\"t\">"_s << u"<img alt=\"a\" title=\"t\">"_s;
    QTest::newRow("names differing in case") << u"<a HREF=\"#x\" href=\"#y\" title=t>x</a>"_s << u"<a href=\"#x\" title=\"t\">x</a>"_s;
    // An attribute without a value is written with an empty one, so the first dir becomes dir=""
    // and the second is dropped.
    QTest::newRow("without a value") << u"<p dir dir align=center>x</p>"_s << u"<p dir=\"\" align=\"center\">x</p>"_s;
    QTest::newRow("after a slash") << u"<img alt=a /alt=b title=t>"_s << u"<img alt=\"a\" title=\"t\">"_s;
    QTest::newRow("in an end tag") << u"<p>x</p a a b>y"_s << u"<p>x</p>y"_s;
}

void SafeHtmlReadingTest::repeatedAttributeSwallowsNothing()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(safeEditorHtml(html), expected);
    QCOMPARE(safeEditorHtmlByTree(html), expected);
}

void SafeHtmlReadingTest::inputStreamChanges_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("nothing to change") << QByteArray("<p>\xd8\xaa\xd8\xa7 \t\n\f</p>") << QByteArray("<p>\xd8\xaa\xd8\xa7 \t\n\f</p>");
    // \r\n turns into one \n and not two, and a lone \r turns into \n, also as the very last byte.
    QTest::newRow("carriage returns") << QByteArray("a\r\nb\rc\r") << QByteArray("a\nb\nc\n");
    // Each control becomes U+FFFD, which is three bytes in UTF-8, so the output can be longer than
    // the input. The literals are split because a hex escape would otherwise take a following "b",
    // "c" or "e" as another digit.
    QTest::newRow("controls") << QByteArray("a\x01" "b\x0b" "c\x7f" "d\xc2\x85" "e") << QByteArray("a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd" "d\xef\xbf\xbd" "e");
    // The first three are U+FDD0, U+FFFE and U+1FFFF, from two, three and four byte ranges of
    // their own; the last is already U+FFFD and stays.
    QTest::newRow("noncharacters")
        << QByteArray("\xef\xb7\x90" "a\xef\xbf\xbe" "b\xf0\x9f\xbf\xbf" "c\xef\xbf\xbd")
        << QByteArray("\xef\xbf\xbd" "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd");
    // These share leading bytes with characters that are replaced: C2 A0 with the control C2 85,
    // and EF B7 B0 with the noncharacter EF B7 90. A check on the leading bytes alone would fail
    // here.
    QTest::newRow("no-break space and letters stay") << QByteArray("\xc2\xa0\xc2\xa9\xef\xb7\xb0\xf0\x9f\x98\x80")
                                                     << QByteArray("\xc2\xa0\xc2\xa9\xef\xb7\xb0\xf0\x9f\x98\x80");
}

void SafeHtmlReadingTest::inputStreamChanges()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, expected);
    QCOMPARE(preparedHtmlMarkup(utf8), expected);
}

void SafeHtmlReadingTest::outOfRangeReferenceHidesNothing()
{
    // The parser writes a stray byte for a reference past the last code point; the '<' after it
    // is still text and written escaped.
    const QString html = u"a&#xeeeeeeeeeeee< 1"_s;
    const QString safe = safeEditorHtml(html);
    QCOMPARE(safe, u"a\uFFFD&lt; 1"_s);
    // Cleaning the result again must change nothing, so the written &lt; is not escaped a second
    // time.
    QCOMPARE(safeEditorHtml(safe), safe);
}

void SafeHtmlReadingTest::largeDocumentsLeaveNothingBehind()
{
    // The parser's arena stays with the thread from one fragment to the next: what a large
    // document left there changes nothing in the next result, and fragments may live side by side.
    const QString small = u"<table><tr><td><p>a<b>b</td></tr></table><svg><p>c</svg>"_s;
    // The baseline is taken before the large document is parsed; the later results are compared
    // with it.
    const QString before = safeEditorHtmlByTree(small);
    const QString large = u"<div><p class=x>متن <i>کج</i></p><table><tr><td>خانه</td></tr></table></div>"_s.repeated(20000);
    QVERIFY(!safeEditorHtmlByTree(large).isEmpty());
    QCOMPARE(safeEditorHtmlByTree(small), before);
    // Both fragments stay alive to the end of the slot, so the last call parses a third one while
    // two are still in use.
    const HtmlFragment outer(large);
    const HtmlFragment inner(small);
    QVERIFY(outer.root() && inner.root());
    QCOMPARE(safeEditorHtmlByTree(small), before);
}

KORVATH_TEST_GUILESS_MAIN(SafeHtmlReadingTest)
#include "safe_html_reading_test.moc"

// The article body walker: the server's HTML as the page's column of blocks.
#include "news/article_body.h"

#include "core/state/app_config.h"
#include "test_main.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

using Kind = ArticleBodyBlock::Kind;
using Blocks = QList<ArticleBodyBlock>;

// Feeds HTML strings to parseArticleBody and compares the returned list of blocks with one written
// by hand. The builders below make the expected blocks, player() makes the address of a video
// frame, and describe() turns a list into a line to print. The hosts that count as the video site
// come from the configuration, so initTestCase installs them before a row is parsed. One table
// covers what becomes a block and in which order; the other covers nesting depth, tag counts and
// sizes that must end in a cut or be read whole.
Q_DECLARE_METATYPE(ArticleBodyBlock)

namespace {

// Fills the block by position (kind, value, alt, heading), as the other builders do, so a change
// in the order of the members breaks these lines.
ArticleBodyBlock text(const QString &value, bool heading = false)
{
    return {Kind::Text, value, {}, heading};
}

// The value is the bare id and not the frame's address: a frame made with id AbC123 is expected as
// AbC123.
ArticleBodyBlock video(const QString &id)
{
    return {Kind::Video, id, {}, false};
}

// The source is expected as the markup wrote it, so a relative path stays relative.
ArticleBodyBlock picture(const QString &src, const QString &alt = {})
{
    return {Kind::Picture, src, alt, false};
}

// The end of a body that was too large or too deep to read whole.
ArticleBodyBlock cut()
{
    return {Kind::Cut, {}, {}, false};
}

QString player(const QString &host, const QString &id)
{
    // Both places are filled by one arg() call, so a percent sign inside the host or id would not
    // be taken for a place marker.
    return u"https://%1/video/video/embed/videohash/%2/vt/frame"_s.arg(host, id);
}

// A heading "x" prints as text(x|h), a picture "p" with alt "q" as picture(p|q). An empty alt
// leaves out its bar.
QString describe(const Blocks &blocks)
{
    QStringList parts;
    for (const ArticleBodyBlock &block : blocks) {
        // Whatever is not one of the three named kinds prints as text, so a new kind needs its own
        // branch here to be told apart.
        const char *kind = block.kind == Kind::Video ? "video"
            : block.kind == Kind::Picture            ? "picture"
            : block.kind == Kind::Cut                ? "cut"
                                                     : "text";
        parts.append(u"%1(%2%3%4)"_s.arg(QLatin1String(kind), block.value, block.alt.isEmpty() ? QString() : u"|"_s + block.alt,
                                         block.heading ? u"|h"_s : QString()));
    }
    return parts.join(u", "_s);
}

} // namespace

class ArticleBodyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Starts from the build's values and replaces just the two hosts, the bare one and the www
        // one. Rows for foreign frames must use a host that differs from both.
        AppConfig config = AppConfig::fromBuild();
        config.videoHost = u"aparat.example"_s;
        config.videoHostWww = u"www.aparat.example"_s;
        AppConfig::setCurrent(config);
    }

    void blocks_data();
    void blocks();
    void hostileMarkupStaysBounded_data();
    void hostileMarkupStaysBounded();
    void nothingOfScriptsReachesTheText();
};

void ArticleBodyTest::blocks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<Blocks>("expected");

    // The foreign frame's inner "x" must vanish along with the frame.
    QTest::newRow("video iframe and a foreign one")
        << u"<p>پیش</p><iframe src=\"%1\"></iframe><iframe src=\"https://ads.example/frame\">x</iframe><p>پس</p>"_s.arg(
               player(u"www.aparat.example"_s, u"AbC123"_s))
        << Blocks{text(u"پیش"_s), video(u"AbC123"_s), text(u"پس"_s)};
    // The video comes first although the paragraph precedes it, because both belong to one
    // top-level div. The slash after the address is accepted.
    QTest::newRow("video iframe nested in a paragraph, bare host")
        << u"<div><p>متن</p><iframe src=\"%1/\"></iframe></div>"_s.arg(player(u"aparat.example"_s, u"Zz9"_s))
        << Blocks{video(u"Zz9"_s), text(u"متن"_s)};
    QTest::newRow("iframe of another host leaves no trace, not even an empty block")
        << u"<iframe src=\"%1\"></iframe>"_s.arg(player(u"evil.example"_s, u"AbC123"_s)) << Blocks{};
    // The host is right here and the scheme alone rules the frame out. The text beside it in the
    // div survives.
    QTest::newRow("iframe over http is not a player")
        << u"<div><iframe src=\"http://www.aparat.example/video/video/embed/videohash/AbC/vt/frame\"></iframe>ok</div>"_s
        << Blocks{text(u"ok"_s)};
    // The marker makes a video, and the element's own text still follows as a block.
    QTest::newRow("marked element from the server")
        << u"<div data-vesk-aparat=\"Qq1\">زیرنویس</div>"_s << Blocks{video(u"Qq1"_s), text(u"زیرنویس"_s)};
    QTest::newRow("marked element hides its inner markers")
        << u"<div data-vesk-aparat=\"Out1\"><span data-vesk-aparat=\"In1\"></span></div>"_s << Blocks{video(u"Out1"_s)};
    // The pieces around the removed elements join with nothing between them.
    QTest::newRow("script, style and ins are removed with their content")
        << u"<p>الف<script>var x = 'بد';</script>ب<style>p{color:red}</style><ins>تبلیغ</ins>ج</p><script>alert(1)</script>"_s
        << Blocks{text(u"الفبج"_s)};
    QTest::newRow("ins removes the video inside it")
        << u"<ins><iframe src=\"%1\"></iframe></ins><p>x</p>"_s.arg(player(u"www.aparat.example"_s, u"AbC"_s))
        << Blocks{text(u"x"_s)};
    QTest::newRow("headings and header are large, paragraphs are not")
        << u"<h2>تیتر</h2><header>سرصفحه</header><p>متن</p><hr><section>بخش</section>"_s
        << Blocks{text(u"تیتر"_s, true), text(u"سرصفحه"_s, true), text(u"متن"_s), text(u"بخش"_s)};
    QTest::newRow("an unknown tag beginning with h is a heading")
        << u"<hello-card>سلام</hello-card>"_s << Blocks{text(u"سلام"_s, true)};
    // The blanks on both sides of the picture stay, so two stand together in the expected text.
    QTest::newRow("paragraph with a picture and text: picture first")
        << u"<p>متن کنار <img src=\"files/cms/a.jpg\" alt=\"توضیح\"> تصویر</p>"_s
        << Blocks{picture(u"files/cms/a.jpg"_s, u"توضیح"_s), text(u"متن کنار  تصویر"_s)};
    // An img without a src still gives a picture block, with an empty value.
    QTest::newRow("picture directly under the body, without alt or src")
        << u"<img src=\"/x.png\"><img>"_s << Blocks{picture(u"/x.png"_s), picture(QString())};
    QTest::newRow("list items run together without bullets")
        << u"<ul><li>یک</li><li>دو</li><li>سه</li></ul>"_s << Blocks{text(u"یکدوسه"_s)};
    // The break and blanks before "a" and the break after "b" go; those between the two items
    // stay.
    QTest::newRow("line breaks in the source stay, the ends are trimmed")
        << u"<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>"_s << Blocks{text(u"a\n  b"_s)};
    QTest::newRow("table cells joined without separators")
        << u"<table><tr><td>۱</td><td>۲</td></tr></table>"_s << Blocks{text(u"۱۲"_s)};
    QTest::newRow("bare text in the body is not shown")
        << u"متن آزاد<p>پاراگراف</p>متن دیگر"_s << Blocks{text(u"پاراگراف"_s)};
    // The non-joiner inside the text is kept. The second paragraph holds just a byte-order mark,
    // so it is empty after trimming and gives no block.
    QTest::newRow("byte-order marks and no-break spaces around the text are trimmed")
        << u"<p>\uFEFF\u00A0 سلام\u200C‌جان \uFEFF</p><p>\uFEFF</p>"_s << Blocks{text(u"سلام\u200C‌جان"_s)};
    // The inner text of both frames, "t" and "u", is expected nowhere, not even for the accepted
    // player.
    QTest::newRow("a player inside svg is still a player, any other frame there goes")
        << u"<p>a<svg><iframe src=\"%1\">t</iframe><iframe src=\"https://ads.example/\">u</iframe></svg>b</p>"_s.arg(
               player(u"www.aparat.example"_s, u"Sv1"_s))
        << Blocks{video(u"Sv1"_s), text(u"ab"_s)};
    QTest::newRow("empty and blank elements give nothing")
        << u"<p>   </p><div></div><br>"_s << Blocks{};
    QTest::newRow("entities decoded, markup in text stays text")
        << u"<p>&lt;b&gt;نه&lt;/b&gt; &amp; آری</p>"_s << Blocks{text(u"<b>نه</b> & آری"_s)};
    QTest::newRow("head content is not part of the body")
        << u"<title>عنوان</title><meta charset=utf-8><p>بدنه</p>"_s << Blocks{text(u"بدنه"_s)};
    // Pictures keep their source order among themselves, and the text from both ends of the div
    // becomes one block after them.
    QTest::newRow("order within one element: videos, pictures, text")
        << u"<div>اول<img src=\"p1.jpg\"><iframe src=\"%1\"></iframe><img src=\"p2.jpg\">آخر</div>"_s.arg(
               player(u"www.aparat.example"_s, u"V1"_s))
        << Blocks{video(u"V1"_s), picture(u"p1.jpg"_s), picture(u"p2.jpg"_s), text(u"اولآخر"_s)};
    QTest::newRow("empty and missing documents") << QString() << Blocks{};
    QTest::newRow("frameset document has no body") << u"<frameset><frame src=x></frameset>"_s << Blocks{};
}

void ArticleBodyTest::blocks()
{
    QFETCH(QString, html);
    QFETCH(Blocks, expected);
    const Blocks actual = parseArticleBody(html);
    // The printed forms are compared first because a mismatch then shows both lists in words. The
    // next line is the full check on the blocks themselves.
    QCOMPARE(describe(actual), describe(expected));
    QCOMPARE(actual, expected);
}

void ArticleBodyTest::hostileMarkupStaysBounded_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<Blocks>("expected");

    // Markup nested deeper than the parser handles quickly is not read, and the body says it
    // was cut: the text at the bottom of a hostile nest is not there (how long the walk takes
    // is measured in bench/).
    QTest::newRow("50 000 nested divs") << u"<div>"_s.repeated(50000) + u"عمق"_s << Blocks{cut()};
    QTest::newRow("20 000 nested lists") << u"<ul><li>"_s.repeated(20000) + u"x"_s << Blocks{cut()};
    QTest::newRow("30 000 nested formatting elements") << u"<b><i>"_s.repeated(15000) + u"x"_s << Blocks{cut()};
    QTest::newRow("nested tables") << u"<table><tr><td>"_s.repeated(5000) + u"x"_s << Blocks{cut()};
    // A closing div inside an open table closes nothing, so the containers pile up.
    QTest::newRow("misnested containers in tables") << u"<div><table></div>"_s.repeated(5000) + u"x"_s << Blocks{cut()};
    // A link inside a link closes the first one, so these do not nest.
    QTest::newRow("unclosed anchors") << u"<a href=x>"_s.repeated(20000) << Blocks{};
    // Ordinary depth is read to the bottom, and real bodies of many thousand tags whole.
    QTest::newRow("120 nested divs") << u"<div>"_s.repeated(120) + u"<p>عمق</p>"_s << Blocks{text(u"عمق"_s)};
    // A new item closes the open paragraph and item before it, so 3,000 repeats stay shallow and
    // end up in the list's single block.
    QTest::newRow("unclosed paragraphs and items do not nest")
        << u"<ul>"_s + u"<li><p>بند"_s.repeated(3000) + u"</ul>"_s << Blocks{text(u"بند"_s.repeated(3000))};
    // HTML ignores the slash on a div, so 5,000 of them are 5,000 levels.
    QTest::newRow("self-closing divs still nest") << u"<div/>"_s.repeated(5000) + u"x"_s << Blocks{cut()};
    // Inside svg the slash does close the element, so the paths lie side by side.
    QTest::newRow("drawings close their own elements")
        << u"<p><svg>"_s + u"<path d=\"M0 0\"/>"_s.repeated(3000) + u"</svg>متن</p>"_s << Blocks{text(u"متن"_s)};
    QTest::newRow("tags in a script are text")
        << u"<script>"_s + u"<div>"_s.repeated(5000) + u"</script><p>متن</p>"_s << Blocks{text(u"متن"_s)};
    // With closing tags this is 5,000 × 10 + 4 = 50,004 tags, and the bound has to admit them.
    QTest::newRow("a long table") << u"<table>"_s + u"<tr><td>۱</td><td>۲</td><td>۳</td><td>۴</td></tr>"_s.repeated(5000)
                                         + u"</table><p>پایان</p>"_s
                                  << Blocks{text(u"۱۲۳۴"_s.repeated(5000)), text(u"پایان"_s)};
    // A paragraph costs two tags, one to open and one to close, hence half the bound. The 60,000
    // paragraphs make 120,000 tags; with a bound above that nothing would be cut and this row
    // would fail.
    QTest::newRow("many paragraphs: those within the bound are kept, then the cut")
        << u"<p>بند</p>"_s.repeated(60000) << Blocks(maxMarkupTags / 2, text(u"بند"_s)) + Blocks{cut()};
    QTest::newRow("the bound counts tags, not characters")
        << u"<p>"_s + QString(2 * 1024 * 1024, u'ب') + u"</p>"_s << Blocks{text(QString(2 * 1024 * 1024, u'ب'))};
    // The expected text is trimmed because the repeated piece ends in a blank.
    QTest::newRow("a lone < is no tag") << u"<p>"_s + u"a < b "_s.repeated(20000) + u"</p>"_s
                                        << Blocks{text((u"a < b "_s.repeated(20000)).trimmed())};
    QTest::newRow("broken markup and stray bytes")
        << u"<p <<>>< / <!-- <p>x</p> --> <![CDATA[y]]> \u0000 \xFFFD <div"_s
        // "<<" is an attribute of the paragraph, comments and the NUL go, the open tag at the end too.
        << Blocks{text(u">< /    \uFFFD"_s)};
    QTest::newRow("huge attribute") << u"<img src=\""_s + QString(500000, u'a') + u"\">"_s
                                    << Blocks{picture(QString(500000, u'a'))};
}

void ArticleBodyTest::hostileMarkupStaysBounded()
{
    QFETCH(QString, html);
    QFETCH(Blocks, expected);
    const Blocks blocks = parseArticleBody(html);
    QCOMPARE(blocks.size(), expected.size());
    // Long lists are left out of the printed comparison, which would join thousands of blocks into
    // one message. The comparison after it still covers them.
    if (blocks.size() < 10)
        QCOMPARE(describe(blocks), describe(expected));
    QCOMPARE(blocks, expected);
}

void ArticleBodyTest::nothingOfScriptsReachesTheText()
{
    // The last script is not closed, so it swallows the rest of the input. The noscript content
    // counts as ordinary text, which is where the "b" comes from.
    const QString html = u"<div><script>SECRET1</script><p>a<style>SECRET2</style></p><svg><script>SECRET3</script>"
                         "<style>SECRET4</style></svg><noscript>b</noscript><ins>SECRET5<p>SECRET6</p></ins>"
                         "<iframe>SECRET7</iframe></div><script src=x>SECRET8"_s;
    const Blocks blocks = parseArticleBody(html);
    // Must come before first(), which needs a list that is not empty; a failed QCOMPARE leaves the
    // test here.
    QCOMPARE(blocks.size(), 1);
    QVERIFY(!blocks.first().value.contains(u"SECRET"_s));
    QCOMPARE(blocks.first().value, u"ab"_s);
}

KORVATH_TEST_GUILESS_MAIN(ArticleBodyTest)
#include "article_body_test.moc"

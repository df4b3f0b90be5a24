/*
 * Checks how portal addresses are built: contentImageUri turns an image reference into an https
 * address or refuses it, and publicPostLink puts a post's number and a slug of its title after the
 * site's origin. Table rows give the inputs and the exact text expected. The last test replaces
 * the current AppConfig, which is shared state, and puts it back before it compares.
 */
#include "core/state/app_config.h"
#include "core/net/portal_links.h"
#include "test_main.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

class PortalLinksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imageUri_data();
    void imageUri();
    void publicPostLink_data();
    void publicPostLink();
    void publicPostLinkUsesConfiguredOrigin();
};

void PortalLinksTest::imageUri_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected"); // empty: none

    const QString api = u"https://api.korvath.example"_s;
    // The port has to survive in the result while the path /api/v1/ must not: the content folder
    // hangs off the root of the host.
    const QString apiWithPath = u"https://api.korvath.example:8443/api/v1/"_s;

    QTest::newRow("cms folder, its own case") << api << u"Files/CMS/a.jpg"_s << api + u"/Files/CMS/a.jpg"_s;
    QTest::newRow("cms folder, lower case") << api << u"files/cms/2024/a.jpg"_s << api + u"/files/cms/2024/a.jpg"_s;
    QTest::newRow("bare name") << api << u"a.jpg"_s << api + u"/files/cms/a.jpg"_s;
    QTest::newRow("other relative path") << api << u"news/a.jpg"_s << api + u"/files/cms/news/a.jpg"_s;
    // Without a real slash after "files" this is not the folder: a pattern whose separator matched
    // any character would take it for files/cms and leave the folder out.
    QTest::newRow("name starting like the folder") << api << u"filesXcms/a.jpg"_s << api + u"/files/cms/filesXcms/a.jpg"_s;
    QTest::newRow("query kept") << api << u"a.jpg?v=2"_s << api + u"/files/cms/a.jpg?v=2"_s;
    QTest::newRow("absolute path") << api << u"/x/y.png"_s << api + u"/x/y.png"_s;
    QTest::newRow("https elsewhere kept") << api << u"https://cdn.example/a.jpg"_s << u"https://cdn.example/a.jpg"_s;
    QTest::newRow("scheme case") << api << u"HTTPS://CDN.example/a.jpg"_s << u"https://cdn.example/a.jpg"_s;
    QTest::newRow("base path: bare name") << apiWithPath << u"a.jpg"_s
                                          << u"https://api.korvath.example:8443/files/cms/a.jpg"_s;
    QTest::newRow("base path: absolute path replaces it")
        << apiWithPath << u"/x/y.png"_s << u"https://api.korvath.example:8443/x/y.png"_s;

    QTest::newRow("http") << api << u"http://h/a.jpg"_s << QString();
    // This starts with a slash like an absolute path but names a host of its own, so it must not
    // be resolved against the base.
    QTest::newRow("protocol-relative") << api << u"//h/a.jpg"_s << QString();
    QTest::newRow("empty") << api << QString() << QString();
    QTest::newRow("user info") << api << u"https://user@h/a"_s << QString();
    QTest::newRow("user and password") << api << u"https://user:pw@h/a"_s << QString();
    QTest::newRow("password only") << api << u"https://:pw@h/a"_s << QString();
    QTest::newRow("unparsable host") << api << u"https://[::1/a.jpg"_s << QString();
    QTest::newRow("unparsable port") << api << u"https://h:99999/a.jpg"_s << QString();
    QTest::newRow("unparsable relative") << api << u"1a:b.jpg"_s << QString();
    QTest::newRow("data address") << api << u"data:image/png;base64,AAAA"_s << QString();
    QTest::newRow("javascript") << api << u"javascript:alert(1)"_s << QString();
    QTest::newRow("file") << api << u"file:///etc/passwd"_s << QString();
    QTest::newRow("https without host") << api << u"https:a.jpg"_s << QString();
    QTest::newRow("plain-http base") << u"http://localhost:8080"_s << u"a.jpg"_s << QString();
}

void PortalLinksTest::imageUri()
{
    QFETCH(QString, base);
    QFETCH(QString, reference);
    QFETCH(QString, expected);

    const std::optional<QUrl> address = contentImageUri(QUrl(base), reference);
    if (expected.isEmpty()) {
        QVERIFY2(!address, qPrintable(address ? address->toString() : QString()));
        return;
    }
    QVERIFY(address);
    QCOMPARE(address->toString(), expected);
}

void PortalLinksTest::publicPostLink_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("slug");

    // The colon and the exclamation mark go, the two spaces after the colon become one hyphen, the
    // outer spaces leave none, and the hyphen in the score stays.
    QTest::newRow("persian words, spaces, punctuation")
        << u"  خبر فوری:  پیروزی ۳-۰ تیم!  "_s << u"خبر-فوری-پیروزی-۳-۰-تیم"_s;
    QTest::newRow("only punctuation") << u"!!! ... ???"_s << QString();
    QTest::newRow("empty title") << QString() << QString();
    QTest::newRow("mixed latin") << u"Mixed Latin and فارسی 2024"_s << u"Mixed-Latin-and-فارسی-2024"_s;
    QTest::newRow("leading and trailing hyphens") << u"--- hello --- world ---"_s << u"hello-world"_s;
    QTest::newRow("hyphen left by dropped text") << u"a (b) c"_s << u"a-b-c"_s;
    QTest::newRow("arabic-indic and persian digits") << u"گل ٣٤ و ۳۴"_s << u"گل-٣٤-و-۳۴"_s;
    // The Arabic comma and question mark survive, unlike the ASCII punctuation in the rows above.
    QTest::newRow("arabic-block punctuation stays") << u"سلام، دنیا؟"_s << u"سلام،-دنیا؟"_s;
    QTest::newRow("zero-width non-joiner dropped") << u"می\u200cشود"_s << u"میشود"_s;
    // Dropping both signs leaves three spaces in a row, which still give one hyphen.
    QTest::newRow("emoji dropped") << u"goal \u26bd \U0001F3C6 now"_s << u"goal-now"_s;
    QTest::newRow("accented latin dropped") << u"café olé"_s << u"caf-ol"_s;
    QTest::newRow("any white space run") << u"a\t\n \u00a0b"_s << u"a-b"_s;
}

void PortalLinksTest::publicPostLink()
{
    QFETCH(QString, title);
    QFETCH(QString, slug);
    // The namespace is spelled out because this slot has the same name and would hide the
    // function.
    QCOMPARE(korvath::publicPostLink(u"https://www.korvath.example"_s, 42, title),
             u"https://www.korvath.example/post/42/"_s + slug);
}

void PortalLinksTest::publicPostLinkUsesConfiguredOrigin()
{
    const AppConfig saved = AppConfig::current();
    AppConfig config = saved;
    config.publicSiteOrigin = u"https://site.test"_s;
    AppConfig::setCurrent(config);
    // The number is 2^53 + 1, which a double cannot hold: a detour through one would end it in
    // 992.
    const QString link = korvath::publicPostLink(9007199254740993, u"خبر تازه"_s);
    // Restored before the comparison, since a failing QCOMPARE returns at once and would leave the
    // test origin set.
    AppConfig::setCurrent(saved);
    QCOMPARE(link, u"https://site.test/post/9007199254740993/خبر-تازه"_s);
}

KORVATH_TEST_GUILESS_MAIN(PortalLinksTest)
#include "portal_links_test.moc"

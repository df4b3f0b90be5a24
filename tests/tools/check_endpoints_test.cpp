#include "endpoint_rules.h"
#include "source_tree.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using korvath::tools::checkEndpoints;
using korvath::tools::endpointFaults;
using korvath::tools::SourceText;

using namespace Qt::StringLiterals;

namespace {

const QString prefixHome = u"app/core/net/endpoint.cpp"_s;

// Two areas described, one of them with a template; the prefix in its one place.
const QList<SourceText> describedTree{
    {u"app/news/news_endpoints.h"_s,
     u"inline constexpr Endpoint postList = Endpoint::post(u\"Post/GetPostList\");\n"
     "inline constexpr Endpoint comments = Endpoint::post(u\"Comment/GetComments\").signedIn();\n"_s},
    {u"app/channel_sync/channel_sync_endpoints.h"_s,
     u"inline constexpr Endpoint status = Endpoint::get(u\"Bot/ChannelSync/status\");\n"
     "inline constexpr Endpoint control = Endpoint::get(u\"Bot/ChannelSync/operations/{operation}/control\");\n"_s},
    {prefixHome, u"const QString apiPrefix = u\"/api/v1.0/\"_s;\n"_s},
};

// "file:line: what" for every fault over the described tree and one more file.
QStringList faultsWith(const QString &file, const QString &text)
{
    QList<SourceText> sources = describedTree;
    sources.append({file, text});
    QStringList described;
    for (const auto &fault : endpointFaults(sources, prefixHome))
        described.append(fault.describe());
    return described;
}

} // namespace

class CheckEndpointsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describedTreePasses()
    {
        QCOMPARE(faultsWith(u"app/news/page.cpp"_s, u"co_await client->read(news::endpoints::postList, body);\n"_s),
                 QStringList());
    }

    void brokenRuleIsFound_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");

        const QString page = u"app/news/page.cpp"_s;
        QTest::newRow("an action in place of its endpoint")
            << page << u"x();\nclient->read(u\"Post/GetPostList\"_s);\n"_s
            << QStringList{u"app/news/page.cpp:2: an action written in place of its endpoint: \"Post/GetPostList\""_s};
        QTest::newRow("an action of an area not described")
            << page << u"f(\"Gallery/GetAll\");\n"_s
            << QStringList{u"app/news/page.cpp:1: an action written in place of its endpoint: \"Gallery/GetAll\""_s};
        QTest::newRow("an action with a leading slash")
            << page << u"f(QStringLiteral(\"/Comment/GetComments\"));\n"_s
            << QStringList{u"app/news/page.cpp:1: an action written in place of its endpoint: \"/Comment/GetComments\""_s};
        QTest::newRow("a template's path")
            << page << u"f(u\"Bot/ChannelSync/operations/{operation}/control\"_s);\n"_s
            << QStringList{u"app/news/page.cpp:1: an action written in place of its endpoint: "
                           "\"Bot/ChannelSync/operations/{operation}/control\""_s};
        QTest::newRow("an area's start joined to the rest")
            << page << u"const QString path = u\"Post/\"_s + action;\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"Post/\""_s};
        QTest::newRow("an area's start with a placeholder")
            << page << u"const QString path = QStringLiteral(\"Comment/%1\").arg(name);\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"Comment/%1\""_s};
        QTest::newRow("a sub-path of a described area")
            << page << u"return base + u\"Bot/ChannelSync/\"_s + path;\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"Bot/ChannelSync/\""_s};
        QTest::newRow("adjacent literals")
            << page << u"read(u\"Post/\" u\"GetPostList\");\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"Post/\" \"GetPostList\""_s};
        QTest::newRow("adjacent literals with their suffix, over two lines")
            << page << u"read(u\"Po\"_s\n     u\"st/GetPostList\"_s);\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"Po\" \"st/GetPostList\""_s};
        QTest::newRow("adjacent literals in an endpoints header")
            << u"app/sports/sports_endpoints.h"_s
            << u"inline constexpr Endpoint x = Endpoint::get(u\"Fixture/\" u\"GetAll\");\n"_s
            << QStringList{u"app/sports/sports_endpoints.h:1: an action built in pieces: \"Fixture/\" \"GetAll\""_s};
        QTest::newRow("described twice")
            << u"app/sports/sports_endpoints.h"_s
            << u"inline constexpr Endpoint again = Endpoint::post(u\"Post/GetPostList\");\n"_s
            << QStringList{u"app/sports/sports_endpoints.h:1: \"Post/GetPostList\" is described again "
                           "(first at app/news/news_endpoints.h:1)"_s};
        QTest::newRow("the prefix elsewhere")
            << page << u"const QString path = u\"/api/v1.0/\"_s + action;\n"_s
            << QStringList{u"app/news/page.cpp:1: the API's prefix, written once in app/core/net/endpoint.cpp alone: "
                           "\"/api/v1.0/\""_s};
        QTest::newRow("the prefix with a path")
            << page << u"QUrl(\"/api/v1.0/Fixture/LiveEvents\");\n"_s
            << QStringList{u"app/news/page.cpp:1: the API's prefix, written once in app/core/net/endpoint.cpp alone: "
                           "\"/api/v1.0/Fixture/LiveEvents\""_s};
        QTest::newRow("the prefix in pieces")
            << page << u"QUrl(u\"/a\" u\"pi/\" + version);\n"_s
            << QStringList{u"app/news/page.cpp:1: the API's prefix, written once in app/core/net/endpoint.cpp alone: "
                           "\"/a\" \"pi/\""_s};
        QTest::newRow("the prefix twice in its place")
            << prefixHome << u"\nconst QString again = u\"API/v2/\"_s;\n"_s
            << QStringList{u"app/core/net/endpoint.cpp:2: the API's prefix, written once in app/core/net/endpoint.cpp "
                           "alone: \"API/v2/\""_s};
        QTest::newRow("an area's name put in a variable, joined to a slash later")
            << page << u"std::string path;\npath.append(\"Comment\");\nlog(path);\npath.append(\"/\");\n"_s
            << QStringList{u"app/news/page.cpp:2: an area's name joined into a path: \"Comment\""_s};
        QTest::newRow("an area's name joined through a variable declared with braces")
            << page << u"const QString area{u\"bot\"_s};\nread(area + QLatin1Char('/') + name);\n"_s
            << QStringList{u"app/news/page.cpp:1: an area's name joined into a path: \"bot\""_s};
        QTest::newRow("an escaped slash spelled as a universal character")
            << page << u"read(u\"Comment\\u002FGetComments\"_s);\n"_s
            << QStringList{u"app/news/page.cpp:1: an action written in place of its endpoint: \"Comment\\u002FGetComments\""_s};
        QTest::newRow("a lower-case action after a slash")
            << page << u"read(u\"/comment/getComments\"_s);\n"_s
            << QStringList{u"app/news/page.cpp:1: an action written in place of its endpoint: \"/comment/getComments\""_s};
        QTest::newRow("a lower-case action spread over two literals")
            << page << u"read(u\"po\"_s + u\"st/getPostList\"_s);\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"po\" + \"st/getPostList\""_s};
        QTest::newRow("faults by line")
            << page << u"b(\"Post/\");\na(\"/api/x\");\n"_s
            << QStringList{u"app/news/page.cpp:1: an action built in pieces: \"Post/\""_s,
                           u"app/news/page.cpp:2: the API's prefix, written once in app/core/net/endpoint.cpp alone: "
                           "\"/api/x\""_s};
    }

    void brokenRuleIsFound()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(faultsWith(file, source), expected);
    }

    // What names no described area, or stands in a comment, is free.
    void freeTextPasses_data()
    {
        QTest::addColumn<QString>("source");

        QTest::newRow("a protocol") << u"socket->write(\"HTTP/1.1 101\\r\\n\");\nconst auto v = u\"HTTP/\"_s + version;\n"_s;
        QTest::newRow("media types and icons") << u"f(\"image/webp\", u\"round/refresh\"_s, \"PBKDF2/SHA-256\");\n"_s;
        QTest::newRow("an area's name alone") << u"label(u\"Post\"_s);\n"_s;
        QTest::newRow("a folder after a slash") << u"cleanPath(location + QStringLiteral(\"/Korvath/Updates\"));\n"_s;
        QTest::newRow("a slash inside") << u"f(u\"news/Post/GetPostList\"_s);\n"_s;
        QTest::newRow("comments") << u"// read(u\"Post/GetPostList\"), u\"/api/v1.0/\"\n/* \"Post/\" + x */\nrun();\n"_s;
        QTest::newRow("characters") << u"f('/', 'P');\n"_s;
        QTest::newRow("a host named api") << u"f(u\"https://api.korvath.example\"_s, u\"rapid/\"_s);\n"_s;
        QTest::newRow("pieces of no area") << u"f(u\"round/\" u\"refresh\", \"HTTP/\" \"1.1\");\n"_s;
        // An area's name is flagged only where a slash joins it into a path.
        QTest::newRow("keys named as an area") << u"const QueryItems query{{u\"post\"_s, id}, {u\"comment\"_s, u\"1\"_s}};\n"
                                                  "body[\"bot\"] = true;\nif (segments.at(0) == u\"post\"_s) open(u\"/x/y\"_s);\n"_s;
        QTest::newRow("the method's name") << u"case Method::Post:\n    return QByteArrayLiteral(\"POST\");\n"_s;
        QTest::newRow("a slash spaced out in prose") << u"label(u\"Post\"_s, u\"سطح / دسته\"_s);\n"_s;
        QTest::newRow("a key held in a variable, a slash elsewhere") << u"const QString key = u\"post\"_s;\nopen(u\"/x\"_s);\n"_s;
        QTest::newRow("a key's variable gone with its block")
            << u"if (a) {\n    const QString key = u\"post\"_s;\n    use(key);\n}\nconst QString key = other;\nopen(key + u\"/\"_s);\n"_s;
        QTest::newRow("an include's path before a key") << u"#include \"post/post_page.h\"\nconst auto key = u\"post\"_s;\n"_s;
        QTest::newRow("a raw string keeps its backslash") << u"f(R\"(Post\\x2FGetPostList)\");\n"_s;
        QTest::newRow("the client's own route in lower case") << u"navigator->push(page, u\"post/\"_s + id);\n"_s;
    }

    void freeTextPasses()
    {
        QFETCH(QString, source);
        QCOMPARE(faultsWith(u"app/news/page.cpp"_s, source), QStringList());
    }

    void treeIsWalked()
    {
        QTemporaryDir dir;
        const QList<QPair<QString, QString>> files{
            {u"app/news/news_endpoints.h"_s, u"auto a = Endpoint::get(u\"News/GetAll\");\n"_s},
            {u"app/sports/sports_endpoints.h"_s, u"auto b = Endpoint::get(u\"News/GetAll\");\n"_s},
            {u"app/sports/page.cpp"_s, u"\nread(u\"News/\"_s + id);\n"_s},
            {u"app/core/net/endpoint.cpp"_s, u"const auto p = u\"/api/v1.0/\"_s;\n"_s},
            {u"app/core/net/notes.txt"_s, u"\"/api/v1.0/News/GetAll\"\n"_s},
            {u"tests/page_test.cpp"_s, u"f(u\"/api/v1.0/News/GetAll\"_s);\n"_s},
        };
        QVERIFY(korvath::test::writeSourceTree(dir.path(), files));
        QStringList described;
        for (const auto &fault : checkEndpoints(dir.path(), prefixHome))
            described.append(fault.describe());
        // Only the .h and .cpp files under app/, in path order.
        QCOMPARE(described, (QStringList{
                                u"app/sports/page.cpp:2: an action built in pieces: \"News/\""_s,
                                u"app/sports/sports_endpoints.h:1: \"News/GetAll\" is described again "
                                "(first at app/news/news_endpoints.h:1)"_s,
                            }));
    }
};

KORVATH_TEST_GUILESS_MAIN(CheckEndpointsTest)
#include "check_endpoints_test.moc"

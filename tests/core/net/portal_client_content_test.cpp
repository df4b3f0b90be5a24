// Named content operations of the client against the stand-in server.
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "endpoint_metatype.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// A post with an id, a title that ends in that id, and one fixed date. Because the posts differ
// only by number, the tests can check order and selection through `id` alone.
QJsonObject post(int id)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), QStringLiteral("خبر %1").arg(id)},
                       {QStringLiteral("publishDate"), QStringLiteral("2024-03-20T10:00:00")}};
}

} // namespace

// Each test scripts the server's replies, runs one client operation through `await`, then checks
// two sides: the value the client returned and the request the server recorded. Both ends live in
// `m_fixture`.
class PortalClientContentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so replies and
    // recorded requests start afresh. The exact request counts further down depend on that.
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void newsPageAsksForItsPage();
    void newsPageShapes_data();
    void newsPageShapes();
    void homeNewsClampsAndKeepsObjects_data();
    void homeNewsClampsAndKeepsObjects();
    void homeNewsNeedsAList();
    void articleCarriesTheTokenOnlyWhenSignedIn();
    void categoriesAreTrees();
    void accountSettingsNameThePlatform();
    void wrappersUseTheirMethods();
    void orderedWritesGoAsTheyAre_data();
    void orderedWritesGoAsTheyAre();

private:
    PortalClient &client() { return *m_fixture->client; }
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }

    // Owns both the client and the server. The references from `client()` and `server()` hold only
    // between `init()` and `cleanup()`.
    std::unique_ptr<PortalFixture> m_fixture;
};

// The caller counts pages from 1 and the query counts them from 0: page 3 goes out as `pageIndex`
// 2, and leaving the page out asks for index 0.
void PortalClientContentTest::newsPageAsksForItsPage()
{
    // The total, 9, differs from both the number of items and the page asked for, so it can only
    // have come from the reply.
    server().reply("GET", api(QStringLiteral("Post/GetAllCategoryPost")),
                   DevReply::json(QJsonObject{{QStringLiteral("items"), QJsonArray{post(1), post(2)}}, {QStringLiteral("totalPages"), 9}}));
    const NewsPageResult page = await(client().newsPage(7, 3));
    QCOMPARE(page.items.size(), 2);
    QCOMPARE(page.items[1].id, 2);
    QCOMPARE(page.totalPages, 9);
    const auto seen = server().requestsTo(api(QStringLiteral("Post/GetAllCategoryPost"))).last();
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("pageIndex")), QStringLiteral("2"));
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("pageCount")), QStringLiteral("12"));
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("categoryId")), QStringLiteral("7"));
    QVERIFY(!seen.hasHeader("Authorization"));

    // Without a category the parameter must be missing altogether, not sent empty.
    await(client().newsPage(std::nullopt));
    const auto all = server().requestsTo(api(QStringLiteral("Post/GetAllCategoryPost"))).last();
    QVERIFY(!all.query.hasQueryItem(QStringLiteral("categoryId")));
    QCOMPARE(all.query.queryItemValue(QStringLiteral("pageIndex")), QStringLiteral("0"));
}

void PortalClientContentTest::newsPageShapes_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("totalPages"); // -1: the call fails
    // A bare list carries no total, so the page that was asked for stands in for it: 4, as the
    // test calls `newsPage(std::nullopt, 4)`. The next row falls back in the same way.
    QTest::newRow("plain list") << QJsonValue(QJsonArray{post(1), post(2), post(3)}) << 3 << 4;
    QTest::newRow("object without total") << QJsonValue(QJsonObject{{QStringLiteral("items"), QJsonArray{post(1)}}}) << 1 << 4;
    QTest::newRow("object without items") << QJsonValue(QJsonObject{{QStringLiteral("totalPages"), 2}}) << 0 << 2;
    // Every server number that becomes an int is clamped first.
    QTest::newRow("huge total") << QJsonValue(QJsonObject{{QStringLiteral("totalPages"), 1e300}}) << 0 << 1000000;
    // This is 2 to the power 32, which would wrap to 0 if cut to 32 bits. Expecting the upper
    // limit tells clamping apart from wrapping.
    QTest::newRow("total past int") << QJsonValue(QJsonObject{{QStringLiteral("totalPages"), 4294967296.0}}) << 0 << 1000000;
    QTest::newRow("negative total") << QJsonValue(QJsonObject{{QStringLiteral("totalPages"), -3e12}}) << 0 << 0;
    // The fraction is dropped, not rounded: rounding would give 3.
    QTest::newRow("fractional total") << QJsonValue(QJsonObject{{QStringLiteral("totalPages"), 2.7}}) << 0 << 2;
    // One bad entry fails the whole page, where `homeNews` skips such entries. The 0 items here
    // are not compared, since a failing row returns early.
    QTest::newRow("item not an object") << QJsonValue(QJsonArray{post(1), 5}) << 0 << -1;
    QTest::newRow("a text") << QJsonValue(QStringLiteral("x")) << 0 << -1;
}

void PortalClientContentTest::newsPageShapes()
{
    QFETCH(QJsonValue, data);
    QFETCH(int, items);
    QFETCH(int, totalPages);
    server().reply("GET", api(QStringLiteral("Post/GetAllCategoryPost")), DevReply::json(data));
    // Negative totals are clamped to 0, so -1 can never be a real result and is free to mark the
    // rows that must fail.
    if (totalPages < 0) {
        // A reply of the wrong shape is not a failure with a text of its own.
        bool threw = false;
        try {
            await(client().newsPage(std::nullopt, 4));
        } catch (const PortalFailure &) {
            // This handler stands ahead of the general one, so that a PortalFailure cannot pass
            // for the expected exception.
            QFAIL("a malformed page is not a PortalFailure");
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
        return;
    }
    const NewsPageResult page = await(client().newsPage(std::nullopt, 4));
    QCOMPARE(page.items.size(), items);
    QCOMPARE(page.totalPages, totalPages);
}

void PortalClientContentTest::homeNewsClampsAndKeepsObjects_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    // The limit applies after entries that are not objects are dropped. The first five raw entries
    // hold only posts 1, 2 and 3, so cutting the list first would keep 3 instead of 5.
    QTest::newRow("5 of 7") << 5 << 5 << 5;
    // The count sent is held to the range 1 to 100, but the server may answer with any number of
    // posts. Here all 7 are kept.
    QTest::newRow("250 asks 100") << 250 << 100 << 7;
    // The request cannot ask for fewer than 1, yet the result is still cut to the caller's own
    // count, so nothing is kept.
    QTest::newRow("0 asks 1, keeps none") << 0 << 1 << 0;
}

void PortalClientContentTest::homeNewsClampsAndKeepsObjects()
{
    QFETCH(int, count);
    QFETCH(int, asked);
    QFETCH(int, kept);
    QJsonArray posts{QStringLiteral("not a post"), post(1), post(2), QJsonValue::Null, post(3), post(4), post(5), post(6), post(7)};
    server().reply("POST", api(QStringLiteral("Post/GetPostList")), DevReply::json(posts));
    const QList<NewsArticle> news = await(client().homeNews(count));
    QCOMPARE(news.size(), kept);
    // `first()` and `last()` must not be called on an empty list, which the row with count 0
    // produces. Ids run from 1 without gaps, so the last id equals the number kept.
    if (kept > 0) {
        QCOMPARE(news.first().id, 1);
        QCOMPARE(news.last().id, kept);
    }
    const QJsonObject body = server().requestsTo(api(QStringLiteral("Post/GetPostList"))).last().jsonBody();
    QCOMPARE(body.value(QStringLiteral("postCount")).toInt(), asked);
    QCOMPARE(body.value(QStringLiteral("typeId")).toInt(), 1);
    QCOMPARE(body.value(QStringLiteral("showLead")), QJsonValue(true));
    QCOMPARE(body.value(QStringLiteral("excludeHomeSlider")), QJsonValue(true));
}

// Unlike a malformed news page, a home list of the wrong shape is a PortalFailure with a sentence
// meant for the user.
void PortalClientContentTest::homeNewsNeedsAList()
{
    server().reply("POST", api(QStringLiteral("Post/GetPostList")), DevReply::json(QJsonObject()));
    try {
        await(client().homeNews(5));
        QFAIL("an object is not a news list");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), QStringLiteral("فهرست خبرهای خانه دریافت نشد."));
    }
}

void PortalClientContentTest::articleCarriesTheTokenOnlyWhenSignedIn()
{
    server().reply("GET", api(QStringLiteral("Post/GetPostDetails")), DevReply::json(post(42)));
    QCOMPARE(await(client().article(42)).id, 42);
    auto seen = server().requestsTo(api(QStringLiteral("Post/GetPostDetails"))).last();
    QVERIFY(!seen.hasHeader("Authorization"));
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("id")), QStringLiteral("42"));
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("platform")), QStringLiteral("2"));

    // The same call is repeated after signing in, so the session is the only thing that can
    // account for the new header.
    m_fixture->signIn();
    await(client().article(42));
    seen = server().requestsTo(api(QStringLiteral("Post/GetPostDetails"))).last();
    QVERIFY(seen.header("Authorization").startsWith("Bearer "));
}

void PortalClientContentTest::categoriesAreTrees()
{
    const QJsonArray tree{QJsonObject{{QStringLiteral("id"), 1},
                                      {QStringLiteral("title"), QStringLiteral("ورزشی")},
                                      {QStringLiteral("children"), QJsonArray{QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("title"), QStringLiteral("فوتبال")}}}}}};
    server().reply("GET", api(QStringLiteral("Category/GetAllSiteNav")), DevReply::json(tree));
    const QList<SiteCategory> categories = await(client().categories());
    // A child stays under its parent and is not listed again at the top level.
    QCOMPARE(categories.size(), 1);
    QCOMPARE(categories[0].children.size(), 1);
    QCOMPARE(categories[0].children[0].title, QStringLiteral("فوتبال"));

    // This replaces the earlier reply for the same path. A number in place of a category must fail
    // the call, not give a shorter list.
    server().reply("GET", api(QStringLiteral("Category/GetAllSiteNav")), DevReply::json(QJsonArray{1}));
    QVERIFY_THROWS_EXCEPTION(std::exception, await(client().categories()));
}

void PortalClientContentTest::accountSettingsNameThePlatform()
{
    m_fixture->signIn();
    server().reply("POST", api(QStringLiteral("UserSettings/SaveMine")), DevReply::json(QJsonObject{{QStringLiteral("revision"), 4}}));
    // The settings passed in name no platform, so the one found in the body was added by the
    // client. Saving puts it in the body, reading puts it in the query.
    const QJsonObject saved = await(client().saveAccountSettings(QJsonObject{{QStringLiteral("theme"), QStringLiteral("dark")}}));
    QCOMPARE(saved.value(QStringLiteral("revision")).toInt(), 4);
    const QJsonObject body = server().requestsTo(api(QStringLiteral("UserSettings/SaveMine"))).last().jsonBody();
    QCOMPARE(body.value(QStringLiteral("platform")).toString(), QStringLiteral("windows"));
    QCOMPARE(body.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    await(client().readAccountSettings());
    QCOMPARE(server().requestsTo(api(QStringLiteral("UserSettings/GetMine"))).last().query.queryItemValue(QStringLiteral("platform")),
             QStringLiteral("windows"));
}

void PortalClientContentTest::wrappersUseTheirMethods()
{
    m_fixture->signIn();
    // The server answers any method here, so a wrong one would still succeed. Only the recorded
    // requests below show which was used.
    server().reply("*", api(QStringLiteral("Thing/Act")), DevReply::json(true));
    static constexpr Endpoint update = Endpoint::put(u"Thing/Act").signedIn();
    static constexpr Endpoint removal = Endpoint::del(u"Thing/Act").signedIn();
    static constexpr Endpoint byQuery = Endpoint::post(u"Thing/Act").signedIn();
    await(client().submit(update, QJsonObject{{QStringLiteral("a"), 1}}));
    await(client().deleteResource(removal, QueryItems{{QStringLiteral("id"), QStringLiteral("3")}}));
    await(client().submitQuery(byQuery, QueryItems{{QStringLiteral("url"), QStringLiteral("https://x.example/h")}}));
    const auto seen = server().requestsTo(api(QStringLiteral("Thing/Act")));
    // Each call is awaited before the next starts, so the recorded order is the order of the
    // calls.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].method, QByteArray("PUT"));
    QCOMPARE(seen[1].method, QByteArray("DELETE"));
    QCOMPARE(seen[1].query.queryItemValue(QStringLiteral("id")), QStringLiteral("3"));
    QCOMPARE(seen[2].method, QByteArray("POST"));
    // The values travel in the query, and the body is still an empty JSON object, not zero bytes.
    QCOMPARE(seen[2].body, QByteArray("{}"));
    // The value contains characters that may be percent-encoded in a query, so it is fully decoded
    // before comparing.
    QCOMPARE(seen[2].query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), QStringLiteral("https://x.example/h"));
    for (const auto &request : seen)
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
}

void PortalClientContentTest::orderedWritesGoAsTheyAre_data()
{
    static constexpr Endpoint postSignedIn = Endpoint::post(u"Thing/Write").signedIn();
    static constexpr Endpoint postAnonymous = Endpoint::post(u"Thing/Write");
    static constexpr Endpoint putSignedIn = Endpoint::put(u"Thing/Write").signedIn();
    static constexpr Endpoint putAnonymous = Endpoint::put(u"Thing/Write");
    QTest::addColumn<Endpoint>("endpoint");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("bearer");
    QTest::newRow("POST signed in") << postSignedIn << QByteArray("POST") << true;
    QTest::newRow("POST anonymous") << postAnonymous << QByteArray("POST") << false;
    QTest::newRow("PUT signed in") << putSignedIn << QByteArray("PUT") << true;
    QTest::newRow("PUT anonymous") << putAnonymous << QByteArray("PUT") << false;
}

void PortalClientContentTest::orderedWritesGoAsTheyAre()
{
    QFETCH(Endpoint, endpoint);
    QFETCH(QByteArray, sent);
    QFETCH(bool, bearer);
    // Every row is signed in, the anonymous ones too: it is the endpoint, not the session, that
    // decides whether the token is sent.
    m_fixture->signIn();
    const QString action = QStringLiteral("Thing/Write");
    server().reply("*", api(action), DevReply::json(true));
    // Members out of alphabetical order at every depth, and text that a re-encoding would change.
    const QByteArray text(R"({"z":1,"a":{"y":[2,{"c":"\u0041é","b":4.50}],"x":null}})");
    QCOMPARE(await(client().submitOrdered(endpoint, text)), QJsonValue(true));
    auto seen = server().requestsTo(api(action));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.last().method, sent);
    QCOMPARE(seen.last().body, text);
    QCOMPARE(seen.last().header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(seen.last().header("Authorization").startsWith("Bearer "), bearer);

    // A write is never sent twice: a 401 ends it.
    server().replyOnce("*", api(action), DevReply::empty(401));
    // The 401 is given once, and after it the standing reply would answer `true`. A repeated write
    // would therefore succeed and this call would not throw.
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(client().submitOrdered(endpoint, text)));
    // One request from the first write and one from the refused write; a retry would make it 3.
    QCOMPARE(server().requestsTo(api(action)).size(), 2);
}

KORVATH_TEST_GUILESS_MAIN(PortalClientContentTest)
#include "portal_client_content_test.moc"

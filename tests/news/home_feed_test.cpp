// The home page's post lists: display counts, the latest posts and the editorial lists.
#include "news/home_feed.h"

#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// The id goes in as the caller gave it, so a test can hand over a string or a fraction as easily
// as a whole number. The title is made from the id's text.
QJsonObject post(const QJsonValue &id)
{
    return QJsonObject{{u"id"_s, id}, {u"title"_s, u"خبر %1"_s.arg(id.toVariant().toString())}};
}

// Ids run from first to first + count - 1 in ascending order: posts(100, 9) gives 100 to 108.
QJsonArray posts(int first, int count)
{
    QJsonArray list;
    for (int id = first; id < first + count; ++id)
        list.append(post(id));
    return list;
}

// Keeps the order of the articles, so one comparison checks both which posts came through and how
// they are sorted.
QList<qint64> idsOf(const QList<NewsArticle> &articles)
{
    QList<qint64> ids;
    for (const NewsArticle &article : articles)
        ids.append(article.id);
    return ids;
}

} // namespace

class HomeFeedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() before each test function and again before each data row, so replies,
    // gates, request counts and the clock of one run never reach the next.
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void countsFromSettings_data();
    void countsFromSettings();
    void countsAreAskedOnceWithTheMobileFlag();
    void lateSettingsLeaveTheDefaults();
    void latestIsOnePageOfTheLatestCount();
    void listsAskWithTheirSelector_data();
    void listsAskWithTheirSelector();
    void listsKeepObjectsWithIntegerIds();
    void sameKeySharesOneRequest();
    void failedListStaysFailedUntilRetry();
    void listAnswerMustBeAList();
    void listGivesUpAfterTwentySeconds();
    void loadsOutlivingTheClientEndQuietly();

private:
    // Refers into the current fixture, so the reference holds only between init() and cleanup().
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }

    std::unique_ptr<PortalFixture> m_fixture;
};

// Taken together the rows pin the rule for one count: a whole JSON number from 1 to 100 is kept,
// anything else falls back to the default, which is 5 for the latest posts and 10 for the three
// lists. Each key is judged alone, so one bad value leaves its neighbours as they are.
void HomeFeedTest::countsFromSettings_data()
{
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<QList<int>>("counts"); // latest, featured, visited, popular

    // 0 lies just below the range and 101 just above it, and "12" is a string, not a number. Only
    // 30 survives, giving 5, 10, 10, 30.
    QTest::newRow("mixed types") << QJsonValue(QJsonObject{{u"homeLatest"_s, 0},
                                                          {u"homeFeatured"_s, 101},
                                                          {u"homeVisited"_s, u"12"_s},
                                                          {u"homePopular"_s, 30}})
                                 << QList<int>{5, 10, 10, 30};
    // 1 and 100 are the two ends of the accepted range and must not be replaced.
    QTest::newRow("bounds are kept") << QJsonValue(QJsonObject{{u"homeLatest"_s, 1},
                                                              {u"homeFeatured"_s, 100},
                                                              {u"homeVisited"_s, 7},
                                                              {u"homePopular"_s, 2}})
                                     << QList<int>{1, 100, 7, 2};
    // 12.5 is not rounded to 12, true does not count as 1, and an explicit null is treated like a
    // missing key.
    QTest::newRow("fractions, negatives, booleans") << QJsonValue(QJsonObject{{u"homeLatest"_s, 12.5},
                                                                             {u"homeFeatured"_s, -3},
                                                                             {u"homeVisited"_s, true},
                                                                             {u"homePopular"_s, QJsonValue()}})
                                                    << QList<int>{5, 10, 10, 10};
    QTest::newRow("other keys are ignored") << QJsonValue(QJsonObject{{u"videoCatalog"_s, 4}, {u"homeLatest"_s, 8}})
                                            << QList<int>{8, 10, 10, 10};
    // An answer that is no object at all is not an error for the caller: every count takes its
    // default.
    QTest::newRow("a list") << QJsonValue(QJsonArray{6, 6, 6, 6}) << QList<int>{5, 10, 10, 10};
    QTest::newRow("nothing") << QJsonValue() << QList<int>{5, 10, 10, 10};
}

void HomeFeedTest::countsFromSettings()
{
    QFETCH(QJsonValue, answer);
    QFETCH(QList<int>, counts);
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(answer));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    const HomeDisplayCounts got = await(feed->counts());
    // The parentheses around the list are needed because QCOMPARE is a macro and would otherwise
    // split its argument at the commas inside the braces.
    QCOMPARE((QList<int>{got.latest, got.featured, got.visited, got.popular}), counts);
    // of() must find the same number by the list's key as the popular member holds, here the
    // fourth expected value.
    QCOMPARE(got.of(HomeFeed::popularKey), counts.at(3));
}

void HomeFeedTest::countsAreAskedOnceWithTheMobileFlag()
{
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(QJsonObject{{u"homeLatest"_s, 3}}));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 10)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    // All three calls depend on the counts, yet only the first may cause a settings request; the
    // later ones have to reuse its answer.
    await(feed->latest());
    await(feed->posts(HomeFeed::visitedKey));
    await(feed->counts());
    const auto asked = server().requestsTo(api(u"Setting/GetDisplayPaging"_s));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().method, QByteArray("GET"));
    QCOMPARE(asked.first().query.queryItemValue(u"mobile"_s), u"true"_s);
}

void HomeFeedTest::lateSettingsLeaveTheDefaults()
{
    // The gate holds the settings answer back until releaseGate(), so the time limit alone can let
    // the load go on.
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s),
                   DevReply::json(QJsonObject{{u"homeLatest"_s, 2}}).withGate(u"settings"_s));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 20)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto latest = start(feed->latest());
    // Runs the event loop so that the load is already waiting for the settings when the clock
    // moves; a limit that started after the advance would not be up at 3000 ms.
    QTest::qWait(50);
    QVERIFY(!latest.done());
    m_fixture->clock.advance(std::chrono::milliseconds(2999));
    QTest::qWait(50);
    QVERIFY(!latest.done());
    // 2999 + 1 reaches the limit of 3000 ms exactly. From here the load goes on with the default
    // of 5, although the held answer says 2.
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    const NewsPageResult result = latest.result();
    QCOMPARE(result.items.size(), 5);
    const auto asked = server().requestsTo(api(u"Post/GetPostList"_s));
    QCOMPARE(asked.size(), 1);
    // The default has to reach the request as well, not just the trimming of the twenty posts that
    // come back.
    QCOMPARE(asked.first().jsonBody().value(u"postCount"_s).toInt(), 5);
    server().releaseGate(u"settings"_s);
}

void HomeFeedTest::latestIsOnePageOfTheLatestCount()
{
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(QJsonObject{{u"homeLatest"_s, 4}}));
    // The server sends nine posts although four are asked for, so the check on the ids shows that
    // the feed cuts the answer itself and keeps the first four, 100 to 103, in the server's order.
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(100, 9)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    const NewsPageResult result = await(feed->latest());
    QCOMPARE(result.totalPages, 1);
    QCOMPARE(idsOf(result.items), (QList<qint64>{100, 101, 102, 103}));
    const QJsonObject body = server().requestsTo(api(u"Post/GetPostList"_s)).first().jsonBody();
    QCOMPARE(body.value(u"postCount"_s).toInt(), 4);
    QCOMPARE(body.value(u"typeId"_s).toInt(), 1);
}

// Each list is picked by one field of the request: featured by priority 2, most visited by typeId
// 2, most liked by typeId 3. The counts 6, 7 and 8 differ so that a list using its neighbour's
// count is noticed.
void HomeFeedTest::listsAskWithTheirSelector_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("count");
    QTest::newRow("featured") << HomeFeed::featuredKey << u"priority"_s << 2 << 6;
    QTest::newRow("most visited") << HomeFeed::visitedKey << u"typeId"_s << 2 << 7;
    QTest::newRow("most liked") << HomeFeed::popularKey << u"typeId"_s << 3 << 8;
}

void HomeFeedTest::listsAskWithTheirSelector()
{
    QFETCH(QString, key);
    QFETCH(QString, selector);
    QFETCH(int, value);
    QFETCH(int, count);
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s),
                   DevReply::json(QJsonObject{{u"homeFeatured"_s, 6}, {u"homeVisited"_s, 7}, {u"homePopular"_s, 8}}));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 20)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    // Twenty posts are on offer, so the size equals the count only if the feed trims the answer.
    QCOMPARE(await(feed->posts(key)).size(), count);
    const auto asked = server().requestsTo(api(u"Post/GetPostList"_s));
    QCOMPARE(asked.size(), 1);
    const QJsonObject body = asked.first().jsonBody();
    // QJsonObject::keys() returns the keys sorted, so the expected names are sorted too. Comparing
    // the whole list also rules out extra fields: a featured request must not carry a typeId
    // beside its priority.
    QStringList expected{u"postCount"_s, selector, u"showLead"_s};
    expected.sort();
    QCOMPARE(body.keys(), expected);
    QCOMPARE(body.value(u"postCount"_s).toInt(), count);
    QCOMPARE(body.value(u"showLead"_s).toBool(), true);
    QCOMPARE(body.value(selector).toInt(), value);
}

void HomeFeedTest::listsKeepObjectsWithIntegerIds()
{
    // Settings missing: the default of ten.
    QJsonArray answer = posts(1, 12);
    // A string is refused even when it reads as a whole number, so "3" goes the same way as "x8".
    answer[2] = post(u"3"_s);
    answer[7] = post(u"x8"_s);
    answer.insert(5, u"not an object"_s);
    answer.insert(9, post(4.5));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(answer));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    const QList<NewsArticle> articles = await(feed->posts(HomeFeed::featuredKey));
    // Fourteen entries minus four bad ones leave exactly ten. This only works if the bad entries
    // are dropped before the list is cut to its count: cutting first would keep 1, 2, "3", 4, 5,
    // the text, 6, 7, "x8" and 4.5, and only six articles would remain.
    QCOMPARE(idsOf(articles), (QList<qint64>{1, 2, 4, 5, 6, 7, 9, 10, 11, 12}));
}

void HomeFeedTest::sameKeySharesOneRequest()
{
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(QJsonObject{}));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 3)).withGate(u"list"_s));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto first = start(feed->posts(HomeFeed::popularKey));
    auto second = start(feed->posts(HomeFeed::popularKey));
    // The gate keeps the answer away while both loads are running, so the second one has to join
    // the open request rather than find a finished list.
    KORVATH_TRY_COMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 1);
    server().releaseGate(u"list"_s);
    QCOMPARE(first.result().size(), 3);
    QCOMPARE(second.result().size(), 3);
    // Asked after the answer has arrived, the same key is served from the list already held, and
    // the request count stays at 1.
    QCOMPARE(await(feed->posts(HomeFeed::popularKey)).size(), 3);
    QCOMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 1);
}

void HomeFeedTest::failedListStaysFailedUntilRetry()
{
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(QJsonObject{}));
    // The failure is used up by the first request and the standing reply answers every later one.
    // A second request during the loop would therefore succeed and be caught by QFAIL.
    server().replyOnce("POST", api(u"Post/GetPostList"_s), DevReply::failure(u"فهرست در دسترس نیست"_s));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 2)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            await(feed->posts(HomeFeed::visitedKey));
            QFAIL("the failed list came back");
        } catch (const PortalFailure &failure) {
            QCOMPARE(failure.userMessage(), u"فهرست در دسترس نیست"_s);
        }
    }
    QCOMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 1);
    // Another key is its own list.
    QCOMPARE(await(feed->posts(HomeFeed::popularKey)).size(), 2);
    // Without retry() the remembered failure would be thrown again. The three requests are the
    // failed one, the one for the popular list and the one after the retry.
    feed->retry(HomeFeed::visitedKey);
    QCOMPARE(await(feed->posts(HomeFeed::visitedKey)).size(), 2);
    QCOMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 3);
}

void HomeFeedTest::listAnswerMustBeAList()
{
    // The posts inside are valid, but the object around them is not unwrapped; the answer itself
    // has to be an array.
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(QJsonObject{{u"items"_s, posts(1, 2)}}));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    try {
        await(feed->posts(HomeFeed::featuredKey));
        QFAIL("an object passed for a list");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), u"پاسخ فهرست مطالب معتبر نیست."_s);
        QVERIFY(!failure.outcomeUnknown());
        QVERIFY(!failure.sessionEnded());
    }
}

void HomeFeedTest::listGivesUpAfterTwentySeconds()
{
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(QJsonObject{}));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 3)).withGate(u"list"_s));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto list = start(feed->posts(HomeFeed::featuredKey));
    // The limit runs from the request, after the counts.
    KORVATH_TRY_COMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 1);
    // The clock may only move once the list request has reached the server, as waited for above.
    // 19999 ms must leave the load running and one more ends it at 20000.
    m_fixture->clock.advance(std::chrono::milliseconds(19999));
    QTest::qWait(20);
    QVERIFY(!list.done());
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    KORVATH_TRY_VERIFY(list.done());
    QVERIFY_THROWS_EXCEPTION(TimeLimitReached, list.result());
    // The failure is remembered like any other until retry.
    QVERIFY_THROWS_EXCEPTION(TimeLimitReached, await(feed->posts(HomeFeed::featuredKey)));
    QCOMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 1);
    server().releaseGate(u"list"_s);
}

// A feed is shared by sections and running loads; when the client goes away first (the run
// ends) a waiting load fails instead of using it.
void HomeFeedTest::loadsOutlivingTheClientEndQuietly()
{
    // Holding the settings back parks both loads at the step before their list request, which is
    // where the client disappears.
    server().reply("GET", api(u"Setting/GetDisplayPaging"_s), DevReply::json(QJsonObject{}).withGate(u"settings"_s));
    server().reply("POST", api(u"Post/GetPostList"_s), DevReply::json(posts(1, 3)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto latest = start(feed->latest());
    auto featured = start(feed->posts(HomeFeed::featuredKey));
    KORVATH_TRY_COMPARE(server().requestCount(api(u"Setting/GetDisplayPaging"_s)), 1);
    // The feed does not keep the client alive. Once it is destroyed client() returns null, and a
    // load that resumes has to notice this before sending anything.
    m_fixture->client.reset();
    QCOMPARE(feed->client(), nullptr);
    // The settings' short limit ends the wait; the lists would then go to the client.
    m_fixture->clock.advance(HomeFeed::countsLimit);
    KORVATH_TRY_VERIFY(latest.done());
    KORVATH_TRY_VERIFY(featured.done());
    QVERIFY_THROWS_EXCEPTION(PortalFailure, latest.result());
    QVERIFY_THROWS_EXCEPTION(PortalFailure, featured.result());
    // Both loads failed without a single list request, so neither got as far as the server.
    QCOMPARE(server().requestCount(api(u"Post/GetPostList"_s)), 0);
    server().releaseGate(u"settings"_s);
}

// The class carries Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// its full definition.
KORVATH_TEST_GUILESS_MAIN(HomeFeedTest)
#include "home_feed_test.moc"

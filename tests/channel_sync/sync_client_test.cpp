// The channel-sync client's plain calls against the stand-in over TLS: how every status and
// body becomes a code, the size cap, redirects, the route's encoding, and the error texts.
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/sync_error.h"
#include "core/state/load_generation.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <optional>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// Gives the same text as callPath("status"), which repliesBecomeCodes uses for the same call. A
// new API prefix has to be entered in both helpers, or the replies and the counted requests no
// longer meet.
QString statusPath()
{
    return QStringLiteral("/api/v1.0/Bot/ChannelSync/status");
}

// The call may hold further segments, such as "queue/dismiss" or "automatic/claim". It is appended
// as it stands, with no encoding, so pass text that is already valid in a path.
QString callPath(const QString &call)
{
    return QStringLiteral("/api/v1.0/Bot/ChannelSync/") + call;
}

// A JSON object whose text is exactly `size` bytes.
QByteArray objectOfSize(qsizetype size)
{
    // The wrapper takes 6 + 2 bytes, so 65537 gives 65529 letters and 65536 gives 65528. The size
    // must be at least 8, or the count of letters goes negative.
    const QByteArray start = "{\"p\":\"";
    const QByteArray end = "\"}";
    return start + QByteArray(size - start.size() - end.size(), 'x') + end;
}

// An empty body goes out with an empty content type, so the rows without a body don't claim to be
// JSON. Every other body is labelled JSON, even "<html>", which leaves the client to find out by
// parsing.
DevReply syncReply(int status, const QByteArray &body)
{
    return DevReply::raw(status, body, body.isEmpty() ? QByteArray() : QByteArray("application/json"));
}

} // namespace

// Qt Test runs each slot once for each row that the slot of the same name ending in _data adds,
// and once if there is none. The tests that talk to the server build their own PortalFixture, so
// replies, sign-in and request counts start afresh in each row.
class SyncClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesABaseThatIsNotABareHttpsOrigin_data();
    void refusesABaseThatIsNotABareHttpsOrigin();
    void portalClientBuildsEachOnFirstUse();
    void repliesBecomeCodes_data();
    void repliesBecomeCodes();
    void sendsTheBearerAndNothingWhenSignedOut();
    void claimIsTrueOnlyForTrue_data();
    void claimIsTrueOnlyForTrue();
    void queueCarriesTheRouteEncoded();
    void dismissAndRetryCarryTheIdsAndRoute();
    void routesNeedAList();
    void settledRouteIsTheChoiceOrTheDefault_data();
    void settledRouteIsTheChoiceOrTheDefault();
    void messagesByCode_data();
    void messagesByCode();
    void messagesForEverythingElseAreGeneric();
    void loadEndsItsReadNotItsWrite_data();
    void loadEndsItsReadNotItsWrite();
};

// A base passes with the https scheme and a host, with or without a port. The refused rows each
// break one part of that, so a failing row names the check that was lost.
void SyncClientTest::refusesABaseThatIsNotABareHttpsOrigin_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("origin") << QStringLiteral("https://api.korvath.example") << true;
    QTest::newRow("origin with port") << QStringLiteral("https://127.0.0.1:8443") << true;
    QTest::newRow("http") << QStringLiteral("http://api.korvath.example") << false;
    QTest::newRow("wss") << QStringLiteral("wss://api.korvath.example") << false;
    QTest::newRow("no host") << QStringLiteral("https://") << false;
    QTest::newRow("user information") << QStringLiteral("https://user@api.korvath.example") << false;
    QTest::newRow("query") << QStringLiteral("https://api.korvath.example?x=1") << false;
    // QUrl tells an empty query from a missing one: a lone "?" still counts as a query. A check
    // that only asks whether the query text is empty would let this row through.
    QTest::newRow("empty query") << QStringLiteral("https://api.korvath.example?") << false;
    QTest::newRow("fragment") << QStringLiteral("https://api.korvath.example#top") << false;
    QTest::newRow("not an address") << QStringLiteral("https://exa mple.com") << false;
    QTest::newRow("empty") << QString() << false;
}

void SyncClientTest::refusesABaseThatIsNotABareHttpsOrigin()
{
    QFETCH(QString, base);
    QFETCH(bool, accepted);
    // The constructor needs a token source, but no call is made here, so an empty token is enough
    // and no server has to run.
    const AccessTokenProvider tokens = []() -> QCoro::Task<QString> { co_return QString(); };
    try {
        // The constructor itself refuses a bad base by throwing, so the next line is reached only
        // when the base was taken. A refused base therefore never yields a client that could send
        // a token.
        SyncClient client(base, tokens);
        QVERIFY2(accepted, "the base address must be refused");
        QCOMPARE(client.baseUri().host().isEmpty(), false);
        QVERIFY(!client.isDisconnected());
    } catch (const SyncError &error) {
        QVERIFY2(!accepted, "the base address must be accepted");
        // A bad base is reported as a configuration fault, not as a network one, which gives the
        // user the text for that code in messagesByCode.
        QCOMPARE(error.code(), QStringLiteral("CONFIGURATION_REQUIRED"));
    }
}

// Counts the SyncClient children before and after the three accessors are called, then asks each
// accessor again. The second answer must be the same pointer, since a client holds state such as
// its route and its disconnected flag.
void SyncClientTest::portalClientBuildsEachOnFirstUse()
{
    PortalFixture fixture;
    PortalClient &client = *fixture.client;
    // Must come before the first accessor call: it shows that building the portal client alone
    // creates no sync client.
    QCOMPARE(client.findChildren<SyncClient *>().size(), 0);
    SyncClient *channel = SyncClient::of(client.channelSync());
    SyncClient *relay = SyncClient::of(client.vantraPublicationRelay());
    SyncClient *automatic = SyncClient::of(client.automaticChannelSync());
    QCOMPARE(client.findChildren<SyncClient *>().size(), 3);
    // Three separate objects are needed because each keeps its own connection state; the
    // disconnect below would otherwise stop the other two.
    QVERIFY(channel != relay && relay != automatic && channel != automatic);
    QCOMPARE(SyncClient::of(client.channelSync()), channel);
    QCOMPARE(SyncClient::of(client.vantraPublicationRelay()), relay);
    QCOMPARE(SyncClient::of(client.automaticChannelSync()), automatic);
    for (SyncClient *sync : {channel, relay, automatic})
        QCOMPARE(sync->baseUri(), client.baseUri());
    // Disconnecting one leaves the others alone.
    await(channel->disconnect());
    QVERIFY(channel->isDisconnected());
    QVERIFY(!relay->isDisconnected() && !automatic->isDisconnected());
}

// An empty code means the call must succeed. The seconds column is what retryAfter() must give,
// with 0 for a reply that names no usable wait.
void SyncClientTest::repliesBecomeCodes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("seconds");

    // The status wins over the body here: a 401 means the session is over even when its body names
    // another code. Reading the body first would report a rate limit and never lead to a new
    // sign-in.
    QTest::newRow("401 says rate limit") << "status" << 401 << QByteArray(R"({"code":"RATE_LIMIT"})") << QByteArray() << "SESSION_EXPIRED" << 0;
    QTest::newRow("403") << "status" << 403 << QByteArray() << QByteArray() << "PERMISSION_DENIED" << 0;
    // The same 404 has two meanings by call. On status it says the feature is off; on routes, in
    // the next row, it says the server is too old for the call.
    QTest::newRow("404 on status") << "status" << 404 << QByteArray() << QByteArray() << "SYNC_NOT_ENABLED" << 0;
    QTest::newRow("404 on routes") << "routes" << 404 << QByteArray() << QByteArray() << "SYNC_SERVER_UPDATE_REQUIRED" << 0;
    // Only a plain number of seconds is read from Retry-After, so "30" gives 30. The date form in
    // the next row is valid HTTP but gives 0, and the code stays the same.
    QTest::newRow("429 with seconds") << "status" << 429 << QByteArray(R"({"code":"RATE_LIMIT"})") << QByteArray("30") << "RATE_LIMIT" << 30;
    QTest::newRow("429 with a date") << "status" << 429 << QByteArray(R"({"code":"RATE_LIMIT"})")
                                     << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << "RATE_LIMIT" << 0;
    QTest::newRow("empty 500") << "status" << 500 << QByteArray() << QByteArray() << "SERVER_UNREACHABLE" << 0;
    // A textual code in an error body is passed on as it is. When it is missing or not text, as
    // with the number 5 in the next row, the client falls back to SERVER_UNREACHABLE.
    QTest::newRow("500 with a code") << "status" << 500 << QByteArray(R"({"code":"QUEUE_BUSY"})") << QByteArray() << "QUEUE_BUSY" << 0;
    QTest::newRow("code not text") << "status" << 500 << QByteArray(R"({"code":5})") << QByteArray() << "SERVER_UNREACHABLE" << 0;
    // Valid JSON of the wrong shape and text that is no JSON at all get different codes: "[1,2]"
    // is INVALID_RESPONSE, "<html>" in the next row is SERVER_UNREACHABLE, even with status 200.
    QTest::newRow("2xx array") << "status" << 200 << QByteArray("[1,2]") << QByteArray() << "INVALID_RESPONSE" << 0;
    QTest::newRow("2xx not JSON") << "status" << 200 << QByteArray("<html>") << QByteArray() << "SERVER_UNREACHABLE" << 0;
    QTest::newRow("error not JSON") << "status" << 502 << QByteArray("<html>") << QByteArray() << "SERVER_UNREACHABLE" << 0;
    // One byte past the cap of 64 × 1024 = 65,536. The next row sends the same size with status
    // 500 and expects the same code, so the cap holds for error bodies too and comes before the
    // fallback for a 500.
    QTest::newRow("65,537 bytes") << "status" << 200 << objectOfSize(65537) << QByteArray() << "INVALID_RESPONSE" << 0;
    QTest::newRow("65,537 bytes of error") << "status" << 500 << objectOfSize(65537) << QByteArray() << "INVALID_RESPONSE" << 0;
    // The largest body that is still accepted, which pins the cap as inclusive together with the
    // 65,537-byte rows.
    QTest::newRow("65,536 bytes") << "status" << 200 << objectOfSize(65536) << QByteArray() << "" << 0;
    // A success without a body is no parse error: 204 with nothing in it must count as success.
    QTest::newRow("empty 2xx") << "status" << 204 << QByteArray() << QByteArray() << "" << 0;
}

void SyncClientTest::repliesBecomeCodes()
{
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QString, code);
    QFETCH(int, seconds);

    // Signing in comes before the call, because a signed-out client fails with SESSION_EXPIRED
    // before it sends anything, and each row would then see that code.
    PortalFixture fixture;
    fixture.signIn({1138});
    DevReply reply = syncReply(status, body);
    // With an empty value the header is left out altogether, so those rows test a missing
    // Retry-After and not an empty one.
    if (!retryAfter.isEmpty())
        reply.withHeader("Retry-After", retryAfter);
    fixture.server.reply("GET", callPath(call), reply);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    try {
        if (call == QStringLiteral("status"))
            await(sync->status());
        else
            await(sync->routes());
        // Reached only when the call did not throw, which is right just for the rows with an empty
        // code. An exception other than SyncError is not caught here and fails the test.
        QVERIFY2(code.isEmpty(), "the call must fail");
    } catch (const SyncError &error) {
        QCOMPARE(error.code(), code);
        QCOMPARE(error.retryAfter(), seconds);
    }
}

// Three stages on one client: signed out, signed in, then redirected. The order matters, as the
// request counts build up from none to one before the redirect is set.
void SyncClientTest::sendsTheBearerAndNothingWhenSignedOut()
{
    PortalFixture fixture;
    fixture.server.reply("GET", statusPath(), syncReply(200, "{}"));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    try {
        await(sync->status());
        QFAIL("signed out must fail");
    } catch (const SyncError &error) {
        QCOMPARE(error.code(), QStringLiteral("SESSION_EXPIRED"));
    }
    // The failure has to come from the client itself. A request without a token that the server
    // then refused could give the same code, and only this count tells the two apart.
    QCOMPARE(fixture.server.requestCount(statusPath()), 0);

    // The same client object works after the sign-in, so the token is fetched for the call and not
    // fixed when the client was built.
    const QJsonObject tokens = fixture.signIn({1138});
    await(sync->status());
    const auto sent = fixture.server.requestsTo(statusPath());
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().header("authorization"),
             QByteArray("Bearer ") + tokens.value(QStringLiteral("accessToken")).toString().toUtf8());
    // Not the portal's own identification headers.
    QVERIFY(!sent.first().hasHeader("x-korvath-platform"));

    // A redirect is a failure like any other status, never followed.
    fixture.server.reply("GET", statusPath(), DevReply::empty(302).withHeader("Location", "/api/v1.0/Bot/ChannelSync/routes"));
    // The redirect's target has a good answer ready. If the client followed, the call would
    // succeed and the count below would be 1, so both checks would show it.
    fixture.server.reply("GET", callPath(QStringLiteral("routes")), syncReply(200, R"({"items":[]})"));
    try {
        await(sync->status());
        QFAIL("a redirect must fail");
    } catch (const SyncError &error) {
        QCOMPARE(error.code(), QStringLiteral("SERVER_UNREACHABLE"));
    }
    QCOMPARE(fixture.server.requestCount(callPath(QStringLiteral("routes"))), 0);
}

// Only the JSON value true is a claim. The text "true" and the number 1 must not be converted, or
// a loosely typed reply would let the caller act as if it had won the claim.
void SyncClientTest::claimIsTrueOnlyForTrue_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("true") << QByteArray(R"({"claimed":true})") << true;
    QTest::newRow("false") << QByteArray(R"({"claimed":false})") << false;
    QTest::newRow("text") << QByteArray(R"({"claimed":"true"})") << false;
    QTest::newRow("one") << QByteArray(R"({"claimed":1})") << false;
    // An empty success is accepted as a reply, as in repliesBecomeCodes, but holds no claim, so
    // the answer is false and not an error.
    QTest::newRow("empty body") << QByteArray() << false;
}

void SyncClientTest::claimIsTrueOnlyForTrue()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, claimed);
    PortalFixture fixture;
    fixture.signIn({1138});
    fixture.server.reply("POST", callPath(QStringLiteral("automatic/claim")), syncReply(200, body));
    // The claim goes through the automatic client and not the channel one. The result is a plain
    // bool: the four rows without a true value come back as false, with no exception.
    QCOMPARE(await(SyncClient::of(fixture.client->automaticChannelSync())->claimHourly()), claimed);
    const auto sent = fixture.server.requestsTo(callPath(QStringLiteral("automatic/claim")));
    QCOMPARE(sent.size(), 1);
    // The claim is a POST without a body; what it asks for is in the path alone.
    QVERIFY(sent.first().body.isEmpty());
}

// Calls queue() twice, before and after a route is set, and reads both queries back from the
// server. The first shows the defaults, the second the encoding.
void SyncClientTest::queueCarriesTheRouteEncoded()
{
    PortalFixture fixture;
    fixture.signIn({1138});
    fixture.server.reply("GET", callPath(QStringLiteral("queue")), syncReply(200, R"({"items":[],"hasMore":false})"));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    await(sync->queue());
    // The route holds a space and an "&" on purpose. Sent unencoded, "a b&c" would reach the
    // server as the route "a b" followed by a stray item "c".
    sync->setRoute(QStringLiteral("a b&c"));
    await(sync->queue(41, true));
    const auto sent = fixture.server.requestsTo(callPath(QStringLiteral("queue")));
    QCOMPARE(sent.size(), 2);
    // The whole query is compared, so the defaults 0 and false are sent in full, in this order,
    // and an unset route adds nothing, not even an empty item.
    QCOMPARE(sent.at(0).query.query(), QStringLiteral("after=0&review=false"));
    QVERIFY(!sent.at(0).query.hasQueryItem(QStringLiteral("route")));
    QCOMPARE(sent.at(1).query.queryItemValue(QStringLiteral("after")), QStringLiteral("41"));
    QCOMPARE(sent.at(1).query.queryItemValue(QStringLiteral("review")), QStringLiteral("true"));
    // FullyDecoded undoes the percent-encoding, so the comparison is with the text the caller set
    // and doesn't depend on how the client chose to write the space.
    QCOMPARE(sent.at(1).query.queryItemValue(QStringLiteral("route"), QUrl::FullyDecoded), QStringLiteral("a b&c"));
}

// The dismissal is sent before a route is set and the retry after, so the two bodies cover both
// forms of the request.
void SyncClientTest::dismissAndRetryCarryTheIdsAndRoute()
{
    PortalFixture fixture;
    fixture.signIn({1138});
    fixture.server.reply("POST", callPath(QStringLiteral("queue/dismiss")), syncReply(200, "{}"));
    fixture.server.reply("POST", callPath(QStringLiteral("queue/retry")), syncReply(200, "{}"));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    await(sync->dismiss(QJsonArray{3, 1, 2}));
    sync->setRoute(QStringLiteral("telegram-rubika"));
    await(sync->retryQueue(QJsonArray{7}));
    const QJsonObject dismissed = fixture.server.requestsTo(callPath(QStringLiteral("queue/dismiss"))).first().jsonBody();
    // Comparing the whole object also shows that no route key is present. The ids 3, 1, 2 are out
    // of order so that a client that sorted them would fail.
    QCOMPARE(dismissed, (QJsonObject{{QStringLiteral("eventIds"), QJsonArray{3, 1, 2}}}));
    const QJsonObject retried = fixture.server.requestsTo(callPath(QStringLiteral("queue/retry"))).first().jsonBody();
    QCOMPARE(retried, (QJsonObject{{QStringLiteral("eventIds"), QJsonArray{7}},
                                   {QStringLiteral("route"), QStringLiteral("telegram-rubika")}}));
}

// Covers the shape of "items": an object in place of the list must fail, not pass as an empty list
// of routes.
void SyncClientTest::routesNeedAList()
{
    PortalFixture fixture;
    fixture.signIn({1138});
    fixture.server.reply("GET", callPath(QStringLiteral("routes")), syncReply(200, R"({"items":{"key":"x"}})"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(SyncClient::of(fixture.client->channelSync())->routes()));
    // Replaces the reply set above for the same path. A second call on the same client then
    // succeeds, so the failed one left nothing behind that blocks it.
    fixture.server.reply("GET", callPath(QStringLiteral("routes")),
                         syncReply(200, R"({"items":[{"key":"telegram-bale","source":"Telegram","target":"Bale","isDefault":true}]})"));
    const QList<QJsonObject> routes = await(SyncClient::of(fixture.client->channelSync())->routes());
    QCOMPARE(routes.size(), 1);
    QCOMPARE(routes.first().value(QStringLiteral("target")).toString(), QStringLiteral("Bale"));
}

void SyncClientTest::settledRouteIsTheChoiceOrTheDefault_data()
{
    // An empty text stands for no route.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("routesJson");
    QTest::addColumn<QString>("settled");
    const QString twoRoutes = QStringLiteral(R"([{"key":"telegram-bale","isDefault":false},{"key":"bale-eitaa","isDefault":true}])");
    QTest::newRow("none chosen takes the default") << QString() << twoRoutes << QStringLiteral("bale-eitaa");
    QTest::newRow("a choice is kept") << QStringLiteral("telegram-bale") << twoRoutes << QStringLiteral("telegram-bale");
    // The chosen key is not in the list at all, and still it stays. A choice is taken over without
    // being checked against the routes, and the default matters only when there is no choice.
    QTest::newRow("a choice stays without a default")
        << QStringLiteral("telegram-bale") << QStringLiteral(R"([{"key":"bale-eitaa"}])") << QStringLiteral("telegram-bale");
    // The flag is the text "true" and not the JSON value, so the route is no default and nothing
    // is settled, although it is the only route in the list.
    QTest::newRow("only a true flag marks the default")
        << QString() << QStringLiteral(R"([{"key":"bale-eitaa","isDefault":"true"}])") << QString();
    QTest::newRow("no routes, no choice") << QString() << QStringLiteral("[]") << QString();
}

void SyncClientTest::settledRouteIsTheChoiceOrTheDefault()
{
    QFETCH(QString, chosen);
    QFETCH(QString, routesJson);
    QFETCH(QString, settled);
    const AccessTokenProvider tokens = []() -> QCoro::Task<QString> { co_return QString(); };
    // No request is made by this test, so the address is never contacted; it only has to pass the
    // constructor's check.
    SyncClient client(QStringLiteral("https://127.0.0.1:9"), tokens);
    // A route is already set before settling. In the rows that settle on none it must be cleared;
    // a client that only wrote found routes would keep "stale".
    client.setRoute(QStringLiteral("stale"));
    QList<QJsonObject> routes;
    // array() returns its result by value, so the loop keeps the array alive although the document
    // it came from is gone by the first pass.
    for (const QJsonValue &route : QJsonDocument::fromJson(routesJson.toUtf8()).array())
        routes.append(route.toObject());
    // Turns the table's empty text into no value. The explicit optional is needed because nullopt
    // and a QString have no common type for the conditional.
    const auto asOptional = [](const QString &key) { return key.isEmpty() ? std::nullopt : std::optional<QString>(key); };

    const std::optional<QString> result = client.settleRoute(asOptional(chosen), routes);

    QCOMPARE(result, asOptional(settled));
    // The outcome is the client's explicit route, even when it is none.
    QCOMPARE(client.route(), asOptional(settled));
}

// Codes that share one text use a named string, so the table shows which are meant to read alike.
// The texts are compared character for character, including the zero-width joins and punctuation
// in the Persian.
void SyncClientTest::messagesByCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    const QString rate = QStringLiteral("تعداد درخواست‌ها بیش از حد مجاز است؛ کمی بعد دوباره اقدام کنید.");
    const QString processing = QStringLiteral("پردازش صف کامل نشد؛ وضعیت را تازه کنید. پیام‌های موفق دوباره ارسال نمی‌شوند.");
    const QString webhook = QStringLiteral("مسیر دریافت پیام‌ها به بررسی مسئول سامانه نیاز دارد.");
    const QString cut = QStringLiteral("مسیر ارتباط قطع شده است؛ وضعیت عملیات قبلی را بررسی کنید.");
    const QList<QPair<const char *, QString>> table = {
        {"CLIENT_UPDATE_REQUIRED", QStringLiteral("برای انتخاب پیام‌ها، نسخهٔ جدید برنامه را نصب کنید.")},
        {"QUEUE_TOO_LARGE", QStringLiteral("صف بیش از حد بزرگ است؛ همهٔ موارد انتخاب نشدند. ابتدا بخشی از صف را تعیین تکلیف کنید.")},
        {"QUEUE_CHANGED", QStringLiteral("صف تغییر کرده است؛ فهرست را تازه کنید و دوباره انتخاب کنید.")},
        {"INVALID_ROUTE", QStringLiteral("مسیر انتخابی فعال نیست؛ مبدأ و مقصد را دوباره انتخاب کنید.")},
        {"INVALID_SELECTION", QStringLiteral("بین یک تا صد پیام را انتخاب کنید.")},
        {"QUEUE_RETRY_WAIT", QStringLiteral("زمان تلاش بعدیِ بخشی از صف هنوز نرسیده است؛ پیام‌های تأییدشده دوباره ارسال نمی‌شوند.")},
        {"QUEUE_PREDECESSOR_REQUIRED", QStringLiteral("تکلیف پیام‌های قبلی این مطلب مشخص نیست؛ بخش «نیازمند بررسی» و کانال مقصد را بررسی کنید. ارسال دوبارهٔ خودکار انجام نمی‌شود.")},
        {"QUEUE_REVIEW_REQUIRED", QStringLiteral("ارسال بعضی پیام‌ها تأیید نشد؛ بخش «نیازمند بررسی» و کانال مقصد را بررسی کنید. پیام‌های موفق دوباره ارسال نمی‌شوند.")},
        {"QUEUE_PROCESSING_LIMIT", processing},
        {"QUEUE_PROCESSING_FAILED", processing},
        {"OPERATION_TIMEOUT", QStringLiteral("مهلت این نوبت انتقال پایان یافت؛ وضعیت را تازه کنید و فقط پیام‌های باقی‌مانده را انتخاب کنید.")},
        {"QUEUE_BUSY", QStringLiteral("پیام‌های باقی‌مانده در عملیات دیگری در حال پردازش‌اند؛ وضعیت را تازه کنید.")},
        {"OPERATION_UNCONFIRMED", QStringLiteral("نتیجهٔ همین عملیات تأیید نشد؛ پیش از تکرار، وضعیت و مقصدها را بررسی کنید.")},
        {"POST_NOT_PUBLISHED", QStringLiteral("خبر هنوز در وضعیت منتشرشده نیست.")},
        {"POST_DELIVERY_UNCONFIRMED", QStringLiteral("ارسال خبر تأیید نشد؛ پیش از تکرار، مقصدها را بررسی کنید.")},
        {"INVALID_LOGIN", QStringLiteral("اطلاعات ورود معتبر نیست، یا مجوز همگام‌سازی ندارید.")},
        {"SESSION_EXPIRED", QStringLiteral("اعتبار نشست پایان یافته است؛ دوباره وارد شوید.")},
        {"PERMISSION_DENIED", QStringLiteral("مجوز همگام‌سازی این حساب در دسترس نیست.")},
        {"RATE_LIMIT", rate},
        {"LOGIN_RATE_LIMIT", rate},
        {"STATUS_RATE_LIMIT", rate},
        {"ALREADY_RUNNING", QStringLiteral("عملیات دیگری در حال اجراست؛ وضعیت را بررسی کنید.")},
        {"TELEGRAM_UNREACHABLE", QStringLiteral("ارتباط با تلگرام برقرار نشد؛ اتصال و VPN را بررسی کنید.")},
        {"SERVER_UNREACHABLE", QStringLiteral("ارتباط با سرور برقرار نشد؛ اتصال شبکه را بررسی کنید.")},
        {"NETWORK_TIMEOUT", QStringLiteral("پاسخ به‌موقع دریافت نشد؛ پیش از اجرای دوباره، وضعیت را بررسی کنید.")},
        {"TLS_FAILED", QStringLiteral("اعتبار ارتباط امن تأیید نشد؛ شبکه و تاریخ گوشی را بررسی کنید.")},
        {"WEBHOOK_MODE_CONFLICT", webhook},
        {"WEBHOOK_BACKLOG", webhook},
        {"SYNC_SERVER_UPDATE_REQUIRED", QStringLiteral("نسخهٔ سرور از این عملیات پشتیبانی نمی‌کند؛ بستهٔ جدید API باید نصب شود.")},
        {"SYNC_NOT_ENABLED", QStringLiteral("همگام‌سازی هنوز روی سرور فعال نشده است.")},
        {"TELEGRAM_DEVICE_UNREACHABLE", QStringLiteral("دستگاه به تلگرام وصل نشد. مسیر VPN را بررسی کنید.")},
        {"CONFIGURATION_REQUIRED", QStringLiteral("تنظیمات همگام‌سازی هنوز آماده نیست؛ با مسئول سامانه تماس بگیرید.")},
        {"DEVICE_DISCONNECTED", cut},
        {"OWNER_UNAVAILABLE", cut},
        {"MORE_UPDATES_PENDING", QStringLiteral("بخشی از پیام‌های تازه هنوز دریافت نشده‌اند؛ دوباره دریافت پیام‌ها را بزنید.")},
        {"QUEUE_INCOMPLETE", QStringLiteral("بخشی از پیام‌ها هنوز منتقل نشده‌اند؛ وضعیت را تازه کنید. پیام‌های موفق دوباره ارسال نمی‌شوند.")},
    };
    // The code serves as the row's name too, so a failure names it directly. The codes must
    // therefore stay distinct.
    for (const auto &[code, text] : table)
        QTest::newRow(code) << QString::fromLatin1(code) << text;
}

void SyncClientTest::messagesByCode()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    // Each error is given a wait of 30 seconds, yet the expected texts hold no number:
    // retryAfter() is for the caller and doesn't change the message.
    QCOMPARE(message(std::make_exception_ptr(SyncError(code, 30))), text);
}

// Every failure without a text of its own ends in the generic one. That covers codes the client
// raises itself, such as INVALID_RESPONSE, as well as exceptions of other types.
void SyncClientTest::messagesForEverythingElseAreGeneric()
{
    const QString generic =
        QStringLiteral("عملیات تأیید نشد؛ وضعیت را بررسی کنید. در صورت تکرار، شناسهٔ پیگیری را به مسئول سامانه بدهید.");
    // Codes are matched with their case: "rate_limit" is not RATE_LIMIT and gets the generic text.
    QCOMPARE(message(std::make_exception_ptr(SyncError(QStringLiteral("rate_limit")))), generic);
    QCOMPARE(message(std::make_exception_ptr(SyncError(QString()))), generic);
    QCOMPARE(message(std::make_exception_ptr(SyncError(QStringLiteral("INVALID_RESPONSE")))), generic);
    QCOMPARE(message(std::make_exception_ptr(SyncError(QStringLiteral("TRANSFER_LIMIT")))), generic);
    QCOMPARE(message(std::make_exception_ptr(SyncError(QStringLiteral("METRICS_ALREADY_CAPTURED")))), generic);
    // A PortalFailure brings a text of its own, but here it must not be shown.
    QCOMPARE(message(std::make_exception_ptr(PortalFailure(QStringLiteral("پیام سرور")))), generic);
    QCOMPARE(message(std::make_exception_ptr(std::runtime_error("socket"))), generic);
    // An empty exception_ptr holds nothing to rethrow, and rethrowing it is undefined in C++, so
    // message() has to deal with it before it tries.
    QCOMPARE(message(std::exception_ptr()), generic);
}

void SyncClientTest::loadEndsItsReadNotItsWrite_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("the status, a read") << false;
    QTest::newRow("the hourly claim, a write") << true;
}

// Holds one reply back at the server, begins a newer load meanwhile, and sees what becomes of the
// call. A read may be dropped since the next load asks again; a write may already have taken
// effect, so its answer must still arrive.
void SyncClientTest::loadEndsItsReadNotItsWrite()
{
    QFETCH(bool, write);
    PortalFixture fixture;
    fixture.signIn({1138});
    const QString path = write ? callPath(QStringLiteral("automatic/claim")) : statusPath();
    // The gate keeps the reply back until it is released, so the call is surely unfinished when
    // the next load begins. The one body serves both rows: an object for the status and a true
    // claim for the write.
    fixture.server.reply(write ? "POST" : "GET", path,
                         syncReply(200, R"({"claimed":true})").withGate(QStringLiteral("held")));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    LoadGeneration loads;
    const int mine = loads.start();
    // The two calls have different result types, so each has its own optional and just one of them
    // is filled.
    std::optional<Started<bool>> claim;
    std::optional<Started<QJsonObject>> status;
    if (write)
        claim.emplace(loads.within(mine, [sync] { return sync->claimHourly(); }));
    else
        status.emplace(loads.within(mine, [sync] { return sync->status(); }));
    // The request must have reached the server first. If the next load began earlier, the call
    // might be ended before it was sent, and nothing would be shown about a request under way.
    KORVATH_TRY_COMPARE(fixture.server.requestCount(path), 1);
    // Taken before the next load starts, as the base for both endings: unchanged for the write,
    // one more for the read.
    const int closed = fixture.server.closedConnectionCount();

    // The next load begins.
    loads.start();
    if (write) {
        fixture.server.releaseGate(QStringLiteral("held"));
        try {
            QCOMPARE(claim->result(), true);
        } catch (const SyncError &error) {
            QFAIL(qPrintable(QStringLiteral("the write was ended: ") + error.code()));
        }
        // The answer alone would not show that the connection was left in place; the unchanged
        // count does.
        QCOMPARE(fixture.server.closedConnectionCount(), closed);
        return;
    }
    // The gate is never released in this branch, so the reply can't be what ended the call: the
    // client dropped the connection itself.
    KORVATH_TRY_COMPARE(fixture.server.closedConnectionCount(), closed + 1);
    try {
        status->result();
        QFAIL("the ended read was answered");
    } catch (const SyncError &error) {
        QCOMPARE(error.code(), QStringLiteral("SERVER_UNREACHABLE"));
    }
}

KORVATH_TEST_GUILESS_MAIN(SyncClientTest)
#include "sync_client_test.moc"

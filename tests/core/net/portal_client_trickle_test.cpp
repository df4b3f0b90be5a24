// A server that trickles its replies, against the stand-in over real TLS: a body too slow to be
// of use ends with the time-limit failure, and a request its caller gave up on ends at once and
// lets its connection go. The stand-in trickles in real time; the fake clock moves a second for
// each piece of the body the client has read (of the headers, that the stand-in has sent), as a
// slow server's time would pass, so the pause limit never fires and a client that reads late on
// a busy machine is never judged by what was sent but not yet read.
#include "core/net/endpoint.h"
#include "core/net/http_exchange.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/pending_result.h"
#include "core/state/time_limit.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// The test's own endpoints on the stand-in.
constexpr Endpoint slowRead = Endpoint::get(u"Slow/Reply");
constexpr Endpoint slowPost = Endpoint::post(u"Slow/Reply");
constexpr Endpoint slowFile = Endpoint::get(u"Slow/Reply").signedIn();
constexpr Endpoint firstOfMine = Endpoint::get(u"Mine/First").signedIn();
constexpr Endpoint secondOfMine = Endpoint::get(u"Mine/Second").signedIn();

const QString trickleTimedOut = QStringLiteral("سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید.");

// Real time between two pieces of a trickle.
constexpr int trickleMs = 20;

// How a test waits on a request: the wrapper a page would put around it.
enum class TrickleWrapper { WithinLimit, PendingResult, FinishesWithin };

// The failure text of a request that failed, rethrowing anything else; none when it succeeded.
template<typename T>
std::optional<PortalFailure> trickleFailure(Started<T> &started)
{
    try {
        started.result();
    } catch (const PortalFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// A read that finishesWithin can wait on.
QCoro::Task<> readOnly(PortalClient *client)
{
    co_await client->read(slowRead);
}

} // namespace

Q_DECLARE_METATYPE(TrickleWrapper)

class PortalClientTrickleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void slowRepliesEndInTime_data();
    void slowRepliesEndInTime();
    void abandonedRequestEndsAtOnce_data();
    void abandonedRequestEndsAtOnce();
    void sharedRenewalOutlivesOneCallersLimit();
    void exchangeStoppedBeforeItStartsSendsNothing();
    void exchangeStoppedOnItsHeadersReadsNoMore_data();
    void exchangeStoppedOnItsHeadersReadsNoMore();

private:
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    std::unique_ptr<PortalFixture> m_fixture;
};

void PortalClientTrickleTest::slowRepliesEndInTime_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<int>("endsAfter"); // seconds from the headers (from sending when they trickle); -1: arrives whole

    auto json = [](qint64 size) { return DevReply::ofSize(size); };
    auto file = [](qint64 size) { return DevReply::raw(200, QByteArray(size, 'p'), "application/pdf"); };
    const int kib = 1024;
    // One byte a second keeps the pause limit from ever firing.
    QTest::newRow("JSON, 1 B/s") << QByteArray("GET") << false << json(4096).withTrickle(trickleMs) << 25;
    QTest::newRow("JSON write, 1 B/s") << QByteArray("POST") << false << json(4096).withTrickle(trickleMs) << 25;
    QTest::newRow("file, 1 B/s") << QByteArray("GET") << true << file(4096).withTrickle(trickleMs) << 25;
    // The floor is 100 KiB in each 25 s window.
    QTest::newRow("JSON, 3 KiB/s") << QByteArray("GET") << false << json(200 * kib).withTrickle(trickleMs, 3 * kib) << 25;
    QTest::newRow("JSON, 5 KiB/s, 40 s") << QByteArray("GET") << false << json(200 * kib).withTrickle(trickleMs, 5 * kib) << -1;
    // Above the floor, a JSON body still ends 60 s after its headers; a file goes on.
    QTest::newRow("JSON, 5 KiB/s, 80 s") << QByteArray("GET") << false << json(400 * kib).withTrickle(trickleMs, 5 * kib) << 60;
    QTest::newRow("file, 5 KiB/s, 80 s") << QByteArray("GET") << true << file(400 * kib).withTrickle(trickleMs, 5 * kib) << -1;
    // Headers that trickle are the reply-start limit's, as before.
    QTest::newRow("headers, 1 B/s") << QByteArray("GET") << false << json(4096).withHeadTrickle(trickleMs) << 25;
}

void PortalClientTrickleTest::slowRepliesEndInTime()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, binary);
    QFETCH(DevReply, reply);
    QFETCH(int, endsAfter);
    const QString action = QStringLiteral("Slow/Reply");
    if (binary)
        m_fixture->signIn();
    server().reply(method, api(action), reply);
    const QDateTime sent = m_fixture->clock.now();
    std::optional<Started<QByteArray>> file;
    std::optional<Started<QJsonValue>> data;
    if (binary)
        file.emplace(m_fixture->client->downloadResource(slowFile, QueryItems{{QStringLiteral("id"), QStringLiteral("1")}}));
    else
        data.emplace(method == "POST" ? m_fixture->client->read(slowPost, QJsonObject()) : m_fixture->client->read(slowRead));
    auto done = [&] { return file ? file->done() : data->done(); };
    KORVATH_TRY_COMPARE(server().requestCount(api(action)), 1);
    // The headers are in once the reply-start limit has made way for the body's own.
    if (reply.headTrickleMs < 0)
        KORVATH_TRY_VERIFY(m_fixture->clock.dueTimes().size() > 1);
    const auto read = [client = m_fixture->client.get()] {
        const QList<qint64> reads = client->runningReads();
        return reads.isEmpty() ? qint64(0) : *std::max_element(reads.cbegin(), reads.cend());
    };
    const auto follow = [&](int seconds, const std::function<bool()> &ended) {
        if (reply.headTrickleMs >= 0)
            m_fixture->followTrickle(sent, seconds, ended);
        else
            m_fixture->followProgress(sent, seconds, read, reply.tricklePiece, ended);
    };

    if (endsAfter < 0) {
        follow(120, done);
        QVERIFY(done());
        const auto failure = file ? trickleFailure(*file) : trickleFailure(*data);
        QVERIFY2(!failure, failure ? qPrintable(failure->userMessage()) : "");
        if (file)
            QCOMPARE(file->result().size(), reply.body.size());
        else
            QCOMPARE(data->result().toString().size() + 38, reply.body.size());
        return;
    }
    follow(endsAfter - 1, {});
    // Whatever the last second did has had time to show while one more piece came.
    const qint64 pieces = server().trickledPieces();
    KORVATH_TRY_VERIFY(server().trickledPieces() > pieces);
    QVERIFY(!done());
    m_fixture->clock.advance(std::chrono::seconds(1));
    KORVATH_TRY_VERIFY(done());
    const auto failure = file ? trickleFailure(*file) : trickleFailure(*data);
    QVERIFY2(failure, "the slow reply was accepted");
    QCOMPARE(failure->userMessage(), trickleTimedOut);
    QCOMPARE(failure->outcomeUnknown(), method == "POST");
    // The client let the connection go.
    KORVATH_TRY_COMPARE(server().closedConnectionCount(), 1);
}

void PortalClientTrickleTest::abandonedRequestEndsAtOnce_data()
{
    QTest::addColumn<TrickleWrapper>("wrapper");
    QTest::newRow("withinLimit") << TrickleWrapper::WithinLimit;
    QTest::newRow("pending result with a limit") << TrickleWrapper::PendingResult;
    QTest::newRow("finishesWithin") << TrickleWrapper::FinishesWithin;
}

void PortalClientTrickleTest::abandonedRequestEndsAtOnce()
{
    QFETCH(TrickleWrapper, wrapper);
    const QString action = QStringLiteral("Slow/Reply");
    server().reply("GET", api(action), DevReply::ofSize(4096).withTrickle(trickleMs));
    PortalClient *client = m_fixture->client.get();
    const std::chrono::seconds limit(10);
    const QDateTime sent = m_fixture->clock.now();
    std::optional<Started<QJsonValue>> waiting;
    std::optional<Started<bool>> finishing;
    switch (wrapper) {
    case TrickleWrapper::WithinLimit:
        waiting.emplace(withinLimit([&] { return client->read(slowRead); }, limit));
        break;
    case TrickleWrapper::PendingResult:
        waiting.emplace(Pending<QJsonValue>::start([&] { return client->read(slowRead); }, limit).wait());
        break;
    case TrickleWrapper::FinishesWithin:
        finishing.emplace(finishesWithin([&] { return readOnly(client); }, limit));
        break;
    }
    KORVATH_TRY_COMPARE(server().requests().size(), 1);
    m_fixture->followTrickle(sent, 9);
    QCOMPARE(server().closedConnectionCount(), 0);

    m_fixture->clock.advance(std::chrono::seconds(1));
    if (finishing) {
        QCOMPARE(finishing->result(), false);
    } else {
        try {
            waiting->result();
            QFAIL("the limit passed first");
        } catch (const TimeLimitReached &) {
        }
    }
    // The request was ended with its wait: its connection closes now, not when its body ends.
    KORVATH_TRY_COMPARE(server().closedConnectionCount(), 1);
}

void PortalClientTrickleTest::sharedRenewalOutlivesOneCallersLimit()
{
    m_fixture->signIn();
    // The session now ends within 30 s: it is renewed before anything is sent with it.
    m_fixture->clock.setNow(m_fixture->clock.now().addSecs(3580));
    const QString refresh = api(QStringLiteral("Authentication/RefreshToken"));
    server().reply("POST", refresh,
                   DevReply::json(m_fixture->issueTokens()).withGate(QStringLiteral("renewal")));
    server().reply("GET", api(QStringLiteral("Mine/First")), DevReply::json(1));
    server().reply("GET", api(QStringLiteral("Mine/Second")), DevReply::json(2));
    PortalClient *client = m_fixture->client.get();

    // The first caller starts the renewal under its own limit; the second waits for it too.
    Started<QJsonValue> first(withinLimit([&] { return client->read(firstOfMine); },
                                          std::chrono::seconds(5)));
    Started<QJsonValue> second(client->read(secondOfMine));
    KORVATH_TRY_COMPARE(server().requestCount(refresh), 1);
    m_fixture->clock.advance(std::chrono::seconds(5));
    try {
        first.result();
        QFAIL("the first caller's limit passed first");
    } catch (const TimeLimitReached &) {
    }

    server().releaseGate(QStringLiteral("renewal"));
    const auto failure = trickleFailure(second);
    QVERIFY2(!failure, failure ? qPrintable(failure->userMessage()) : "");
    QCOMPARE(second.result(), QJsonValue(2));
    QCOMPARE(server().requestCount(refresh), 1);
    // The caller that gave up sent nothing once the session was renewed.
    QCOMPARE(server().requestCount(api(QStringLiteral("Mine/First"))), 0);
}

void PortalClientTrickleTest::exchangeStoppedBeforeItStartsSendsNothing()
{
    // What a request meets when its caller gave up while it waited for a renewal.
    QNetworkAccessManager network;
    QNetworkRequest request(server().origin().resolved(QUrl(api(QStringLiteral("Never/Sent")))));
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    HttpExchange exchange(&network, request, "GET", QByteArray(), HttpExchange::Limits());
    exchange.abort();
    exchange.start();
    QVERIFY(exchange.finished());
    QCOMPARE(exchange.failure(), HttpExchange::Failure::Aborted);
    QVERIFY(!exchange.mayHaveBeenSent());
    QVERIFY(network.findChildren<QNetworkReply *>().isEmpty());
}

void PortalClientTrickleTest::exchangeStoppedOnItsHeadersReadsNoMore_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("wipe"); // the body is read as a private file's
    const DevReply whole = DevReply::ofSize(4096);
    DevReply trickling = DevReply::ofSize(4096);
    trickling.withTrickle(trickleMs, 512);
    QTest::newRow("the whole body at once") << whole << false;
    QTest::newRow("the whole body at once, private") << whole << true;
    QTest::newRow("a body that trickles") << trickling << false;
    QTest::newRow("a body that trickles, private") << trickling << true;
}

// Whoever hears of the headers may stop the exchange there, as the picture loader does with a
// body it refuses unread; the exchange then lets its reply go and reads no more of it. Qt
// announces the headers before the body, so the exchange hears of them with the first piece of
// the body only when the announcement did not reach it: the test holds it back.
void PortalClientTrickleTest::exchangeStoppedOnItsHeadersReadsNoMore()
{
    QFETCH(DevReply, reply);
    QFETCH(bool, wipe);
    const QString path = api(QStringLiteral("Stopped/OnHeaders"));
    server().reply("GET", path, reply);
    QNetworkAccessManager network;
    QNetworkRequest request(server().origin().resolved(QUrl(path)));
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    HttpExchange::Limits limits;
    limits.wipe = wipe;
    HttpExchange exchange(&network, request, "GET", QByteArray(), limits);
    int heard = 0;
    connect(&exchange, &HttpExchange::progressed, &exchange, [&exchange, &heard] {
        if (exchange.headersReceived() && !exchange.finished()) {
            ++heard;
            exchange.abort();
        }
    });
    exchange.start();
    auto *sent = network.findChild<QNetworkReply *>();
    QVERIFY(sent);
    QVERIFY(disconnect(sent, &QNetworkReply::metaDataChanged, &exchange, nullptr));

    KORVATH_TRY_VERIFY(exchange.finished());
    QCOMPARE(heard, 1);
    QCOMPARE(exchange.status(), 200);
    QCOMPARE(exchange.failure(), HttpExchange::Failure::Aborted);
    QVERIFY(exchange.body().isEmpty());
    KORVATH_TRY_VERIFY(network.findChildren<QNetworkReply *>().isEmpty());
}

KORVATH_TEST_GUILESS_MAIN(PortalClientTrickleTest)
#include "portal_client_trickle_test.moc"

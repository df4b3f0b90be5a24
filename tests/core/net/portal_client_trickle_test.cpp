// A server that trickles its replies, against the stand-in over real TLS: a body too slow to be
// of use ends with the time-limit failure. The stand-in trickles in real time; the fake clock
// moves a second for each piece it has sent, as a slow server's time would pass, so the pause
// limit never fires.
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

const QString trickleTimedOut = QStringLiteral("سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید.");

// Real time between two pieces of a trickle.
constexpr int trickleMs = 20;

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

} // namespace


class PortalClientTrickleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void slowRepliesEndInTime_data();
    void slowRepliesEndInTime();

private:
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    // Moves the fake clock to `seconds` after `from`, a second for each piece the stand-in has
    // sent, never ahead of it; stops early once `ended` holds.
    void followTrickle(const QDateTime &from, int seconds, const std::function<bool()> &ended = {});

    std::unique_ptr<PortalFixture> m_fixture;
};

void PortalClientTrickleTest::followTrickle(const QDateTime &from, int seconds, const std::function<bool()> &ended)
{
    FakeClock &clock = m_fixture->clock;
    for (int second = int(from.secsTo(clock.now())) + 1; second <= seconds; ++second) {
        QTRY_VERIFY(server().trickledPieces() >= second || (ended && ended()));
        if (ended && ended())
            return;
        clock.advance(std::chrono::milliseconds(from.addSecs(second).toMSecsSinceEpoch() - clock.nowMsecs()));
    }
}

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
        file.emplace(m_fixture->client->downloadResource(action, QueryItems{{QStringLiteral("id"), QStringLiteral("1")}}));
    else
        data.emplace(m_fixture->client->read(action, false, method == "POST" ? std::optional(QJsonObject()) : std::nullopt));
    auto done = [&] { return file ? file->done() : data->done(); };
    QTRY_COMPARE(server().requestCount(api(action)), 1);
    // The headers are in once the reply-start limit has made way for the body's own.
    if (reply.headTrickleMs < 0)
        QTRY_VERIFY(m_fixture->clock.dueTimes().size() > 1);

    if (endsAfter < 0) {
        followTrickle(sent, 120, done);
        QVERIFY(done());
        const auto failure = file ? trickleFailure(*file) : trickleFailure(*data);
        QVERIFY2(!failure, failure ? qPrintable(failure->userMessage()) : "");
        if (file)
            QCOMPARE(file->result().size(), reply.body.size());
        else
            QCOMPARE(data->result().toString().size() + 38, reply.body.size());
        return;
    }
    followTrickle(sent, endsAfter - 1);
    // Whatever the last second did has had time to show while one more piece came.
    const qint64 pieces = server().trickledPieces();
    QTRY_VERIFY(server().trickledPieces() > pieces);
    QVERIFY(!done());
    m_fixture->clock.advance(std::chrono::seconds(1));
    QTRY_VERIFY_WITH_TIMEOUT(done(), 10000);
    const auto failure = file ? trickleFailure(*file) : trickleFailure(*data);
    QVERIFY2(failure, "the slow reply was accepted");
    QCOMPARE(failure->userMessage(), trickleTimedOut);
    QCOMPARE(failure->outcomeUnknown(), method == "POST");
    // The client let the connection go.
    QTRY_COMPARE(server().closedConnectionCount(), 1);
}

KORVATH_TEST_GUILESS_MAIN(PortalClientTrickleTest)
#include "portal_client_trickle_test.moc"

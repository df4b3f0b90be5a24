// The relay's WebSocket client against a server end that writes its frames itself over TLS:
// the closing handshake as RFC 6455 asks for it (the reply reaches the wire before TCP ends,
// codes that may not appear on the wire, those past 4999 among them, and reasons that are not
// UTF-8 fail the connection),
// connections that end inside a frame, and control frames read while data is held back.
#include "channel_sync/sync_socket.h"
#include "core/state/app_config.h"

#include "await_task.h"
#include "dev_frame_socket.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevFrameLog;
using devserver::DevFrameSocket;

namespace {

QByteArray closePayload(quint16 code, const QByteArray &reason = {})
{
    QByteArray payload;
    payload.append(char(code >> 8)).append(char(code & 0xFF));
    return payload + reason;
}

// The frame writer's end of the one socket a test opens, on the server's thread.
class FramePeer
{
public:
    explicit FramePeer(PortalFixture &fixture) : m_fixture(fixture)
    {
        fixture.server.setUpgradeHandler([this](QSslSocket *socket, const devserver::RecordedRequest &) {
            m_peer = new DevFrameSocket(socket);
        });
    }

    ~FramePeer()
    {
        m_fixture.server.setUpgradeHandler({});
        run([](DevFrameSocket *peer) { delete peer; });
    }

    QUrl url() const
    {
        QUrl address = m_fixture.server.origin();
        address.setScheme(QStringLiteral("wss"));
        address.setPath(QStringLiteral("/socket"));
        return address;
    }

    bool connected() const { return m_peer; }

    // Runs on the peer's thread and waits for it.
    void run(const std::function<void(DevFrameSocket *)> &work)
    {
        if (!m_peer)
            return;
        DevFrameSocket *peer = m_peer;
        QMetaObject::invokeMethod(peer, [peer, work] { work(peer); }, Qt::BlockingQueuedConnection);
    }

    DevFrameLog log()
    {
        DevFrameLog copy;
        run([&copy](DevFrameSocket *peer) { copy = peer->log(); });
        return copy;
    }

private:
    PortalFixture &m_fixture;
    QPointer<DevFrameSocket> m_peer;
};

// What a socket handed on, and how it ended.
struct SocketWatch
{
    explicit SocketWatch(SyncSocket &socket)
    {
        QObject::connect(&socket, &SyncSocket::messageData, &socket, [this](const QByteArray &piece) { data += piece; });
        QObject::connect(&socket, &SyncSocket::ended, &socket, [this](const QString &failure) {
            ended = true;
            this->failure = failure;
        });
    }

    QByteArray data;
    bool ended = false;
    QString failure;
};

// One socket open to a frame writer's end, with everything it needs around it.
struct OpenSocket
{
    OpenSocket()
    {
        await(socket.open(peer.url(), QStringLiteral("token"), AppConfig::current().tlsConfiguration(),
                          std::chrono::seconds(15), std::chrono::seconds(20)));
    }

    PortalFixture fixture;
    FramePeer peer{fixture};
    SyncSocket socket;
    SocketWatch watch{socket};
};

} // namespace

class SyncSocketTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverCloseIsAnswered_data();
    void serverCloseIsAnswered();
    void endsOfTheConnection_data();
    void endsOfTheConnection();
    void ownCloseWaitsForTheWire();
    void pausedSocketStillAnswersPings();
    void pausedSocketHoldsABoundedAmount();
    void keepAliveWaitsForWhatIsUnread();
    void stalledSocketIsJudgedOnceItReadsAgain();
    void silentPeerLosesTheConnection();
};

void SyncSocketTest::serverCloseIsAnswered_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<QByteArray>("reply");
    const QByteArray protocolError = closePayload(1002);
    QTest::newRow("1000") << closePayload(1000) << true << closePayload(1000);
    QTest::newRow("1001 with a reason") << closePayload(1001, "going away") << true << closePayload(1001);
    QTest::newRow("a Persian reason") << closePayload(1000, QStringLiteral("پایان").toUtf8()) << true << closePayload(1000);
    QTest::newRow("no code") << QByteArray() << true << QByteArray();
    QTest::newRow("1003") << closePayload(1003) << true << closePayload(1003);
    QTest::newRow("1007") << closePayload(1007) << true << closePayload(1007);
    QTest::newRow("1014") << closePayload(1014) << true << closePayload(1014);
    QTest::newRow("3000") << closePayload(3000) << true << closePayload(3000);
    QTest::newRow("3999") << closePayload(3999) << true << closePayload(3999);
    QTest::newRow("4000 with a reason") << closePayload(4000, "private") << true << closePayload(4000);
    QTest::newRow("4999") << closePayload(4999) << true << closePayload(4999);
    QTest::newRow("0") << closePayload(0) << false << protocolError;
    QTest::newRow("999") << closePayload(999) << false << protocolError;
    QTest::newRow("1004") << closePayload(1004) << false << protocolError;
    QTest::newRow("1005") << closePayload(1005) << false << protocolError;
    QTest::newRow("1006") << closePayload(1006) << false << protocolError;
    QTest::newRow("1015") << closePayload(1015) << false << protocolError;
    QTest::newRow("1016") << closePayload(1016) << false << protocolError;
    QTest::newRow("2999") << closePayload(2999) << false << protocolError;
    QTest::newRow("5000") << closePayload(5000) << false << protocolError;
    QTest::newRow("5000 with a reason") << closePayload(5000, "beyond") << false << protocolError;
    QTest::newRow("65535") << closePayload(65535) << false << protocolError;
    QTest::newRow("one byte") << QByteArray(1, char(3)) << false << protocolError;
    QTest::newRow("reason not UTF-8") << closePayload(1000, "\xff") << false << closePayload(1007);
    QTest::newRow("reason cut inside a letter") << closePayload(1000, "\xd8") << false << closePayload(1007);
}

void SyncSocketTest::serverCloseIsAnswered()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, clean);
    QFETCH(QByteArray, reply);
    OpenSocket open;
    // Named one by one, not bound as a structure: the waits capture them in lambdas, which
    // clang 14 allows only for variables.
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    QVERIFY(peer.connected());
    peer.run([payload](DevFrameSocket *end) { end->sendClose(payload); });
    KORVATH_TRY_VERIFY(watch.ended);
    QCOMPARE(watch.failure.isEmpty(), clean);
    // What the relay does next: close, bounded, then let go.
    await(socket.close());
    socket.abort();
    // The server saw the client's Close before the connection ended: a finished closing
    // handshake, never 1006.
    KORVATH_TRY_VERIFY(peer.log().ended);
    const DevFrameLog log = peer.log();
    QVERIFY(log.clientClose);
    QCOMPARE(*log.clientClose, reply);
    QVERIFY(log.closedAfterClientClose);
}

void SyncSocketTest::endsOfTheConnection_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("clean");
    const QByteArray halfFrame = QByteArray("\x82\x0a", 2) + "abc";
    QTest::newRow("orderly end inside a frame") << halfFrame << false << false;
    QTest::newRow("reset inside a frame") << halfFrame << true << false;
    QTest::newRow("orderly end inside a message") << DevFrameSocket::serverFrame(0x2, "abc", false) << false << false;
    QTest::newRow("orderly end between frames") << DevFrameSocket::serverFrame(0x2, "abc") << false << true;
    QTest::newRow("reset between frames") << DevFrameSocket::serverFrame(0x2, "abc") << true << false;
}

void SyncSocketTest::endsOfTheConnection()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, reset);
    QFETCH(bool, clean);
    OpenSocket open;
    auto &peer = open.peer;
    auto &watch = open.watch;
    peer.run([sent, reset](DevFrameSocket *end) {
        end->sendRaw(sent);
        end->endWire(reset);
    });
    KORVATH_TRY_VERIFY(watch.ended);
    QVERIFY2(watch.failure.isEmpty() == clean, qPrintable(watch.failure));
}

void SyncSocketTest::ownCloseWaitsForTheWire()
{
    OpenSocket open;
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    await(socket.close());
    QVERIFY(watch.ended);
    QVERIFY(watch.failure.isEmpty());
    KORVATH_TRY_VERIFY(peer.log().ended);
    QCOMPARE(peer.log().clientClose, std::optional<QByteArray>(closePayload(1000)));
}

void SyncSocketTest::pausedSocketStillAnswersPings()
{
    OpenSocket open;
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    socket.setReadingPaused(true);
    const QByteArray data(100 * 1024, 'd');
    peer.run([data](DevFrameSocket *end) {
        end->sendBinary(data.left(60 * 1024));
        end->sendPing("behind the data");
        end->sendBinary(data.mid(60 * 1024));
    });
    // The ping behind held data is answered; the data waits.
    KORVATH_TRY_COMPARE(peer.log().pongs, QList<QByteArray>{"behind the data"});
    KORVATH_TRY_COMPARE(socket.heldBytes(), data.size());
    QVERIFY(watch.data.isEmpty());
    socket.setReadingPaused(false);
    QCOMPARE(watch.data, data);
    QCOMPARE(socket.heldBytes(), 0);
    // A Close behind held data ends the socket only once the data has been handed on.
    socket.setReadingPaused(true);
    peer.run([data](DevFrameSocket *end) {
        end->sendBinary(data);
        end->close();
    });
    KORVATH_TRY_VERIFY(peer.log().clientClose.has_value());
    QVERIFY(!watch.ended);
    socket.setReadingPaused(false);
    QVERIFY(watch.ended);
    QVERIFY(watch.failure.isEmpty());
    QCOMPARE(watch.data.size(), 2 * data.size());
}

void SyncSocketTest::pausedSocketHoldsABoundedAmount()
{
    OpenSocket open;
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    socket.setReadingPaused(true);
    constexpr qsizetype total = 8 * 1024 * 1024;
    peer.run([](DevFrameSocket *end) {
        for (qsizetype sent = 0; sent < total; sent += 64 * 1024)
            end->sendBinary(QByteArray(64 * 1024, 'x'));
    });
    KORVATH_TRY_VERIFY(socket.heldBytes() >= 256 * 1024);
    QTest::qWait(200);
    QVERIFY(socket.heldBytes() <= 320 * 1024);
    socket.setReadingPaused(false);
    KORVATH_TRY_COMPARE(watch.data.size(), total);
}

void SyncSocketTest::keepAliveWaitsForWhatIsUnread()
{
    // A relay whose messenger side stalls holds the stream's data back; the pong to its ping
    // comes behind that data. The connection stays as long as the stall lasts.
    OpenSocket open;
    auto &fixture = open.fixture;
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    socket.startKeepAlive(std::chrono::seconds(15));
    socket.setReadingPaused(true);
    constexpr qsizetype total = 16 * 1024 * 1024;
    peer.run([](DevFrameSocket *end) {
        for (qsizetype sent = 0; sent < total; sent += 256 * 1024)
            end->sendBinary(QByteArray(256 * 1024, 'x'));
    });
    KORVATH_TRY_VERIFY(socket.heldBytes() >= 256 * 1024);
    // The first ping reaches the peer, which answers behind the data.
    fixture.clock.advance(std::chrono::seconds(15));
    KORVATH_TRY_COMPARE(peer.log().pingsAnswered, 1);
    for (int tick = 1; tick < 8; ++tick) {
        fixture.clock.advance(std::chrono::seconds(15));
        QTest::qWait(50);
        QVERIFY2(!watch.ended, qPrintable(watch.failure));
    }
    QCOMPARE(peer.log().pingsAnswered, 1);
    socket.setReadingPaused(false);
    KORVATH_TRY_COMPARE(watch.data.size(), total);
    // Reading again, the answer arrives and the pings go on.
    for (int tick = 0; tick < 3; ++tick) {
        fixture.clock.advance(std::chrono::seconds(15));
        KORVATH_TRY_COMPARE(peer.log().pingsAnswered, tick + 2);
    }
    QVERIFY(!watch.ended);
}

void SyncSocketTest::stalledSocketIsJudgedOnceItReadsAgain()
{
    // Exactly what the socket reads ahead: it holds it all, reads no more, and nothing is left in
    // the socket. It cannot know whether a pong waits behind it, so the stall is not judged; once
    // it reads again, a peer that never answers loses the connection.
    OpenSocket open;
    auto &fixture = open.fixture;
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    socket.startKeepAlive(std::chrono::seconds(15));
    socket.setReadingPaused(true);
    constexpr qsizetype readAhead = 256 * 1024;
    peer.run([](DevFrameSocket *end) {
        end->setAnswerPings(false);
        end->sendBinary(QByteArray(readAhead, 'x'));
    });
    KORVATH_TRY_VERIFY(socket.readAheadFull());
    QCOMPARE(socket.heldBytes(), readAhead);
    for (int tick = 0; tick < 4; ++tick) {
        fixture.clock.advance(std::chrono::seconds(15));
        QVERIFY2(!watch.ended, qPrintable(watch.failure));
    }
    socket.setReadingPaused(false);
    QCOMPARE(watch.data.size(), readAhead);
    QVERIFY(socket.awaitingPong());
    fixture.clock.advance(std::chrono::seconds(15));
    KORVATH_TRY_VERIFY(watch.ended);
    QCOMPARE(watch.failure, QStringLiteral("keep-alive lost"));
}

void SyncSocketTest::silentPeerLosesTheConnection()
{
    OpenSocket open;
    auto &fixture = open.fixture;
    auto &peer = open.peer;
    auto &socket = open.socket;
    auto &watch = open.watch;
    socket.startKeepAlive(std::chrono::seconds(15));
    peer.run([](DevFrameSocket *end) { end->setAnswerPings(false); });
    socket.setReadingPaused(true);
    fixture.clock.advance(std::chrono::seconds(15));
    QTest::qWait(50);
    QVERIFY(!watch.ended);
    fixture.clock.advance(std::chrono::seconds(15));
    KORVATH_TRY_VERIFY(watch.ended);
    QCOMPARE(watch.failure, QStringLiteral("keep-alive lost"));
}

KORVATH_TEST_GUILESS_MAIN(SyncSocketTest)
#include "sync_socket_test.moc"

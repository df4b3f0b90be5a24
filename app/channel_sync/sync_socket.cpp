#include "channel_sync/sync_socket.h"

#include "channel_sync/relay_wire.h"
#include "core/channel/next_signal.h"
#include "core/state/clock.h"

#include <QRandomGenerator>
#include <QSslSocket>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int syncOpClose = 0x8;
constexpr int syncOpPing = 0x9;
constexpr int syncOpPong = 0xA;
constexpr int syncOpBinary = 0x2;
// What one read takes from the TLS socket, and what the socket itself may hold decrypted: a
// paused relay keeps at most this much besides the kernel's buffers.
constexpr qint64 syncReadPiece = 64 * 1024;
constexpr qint64 syncSocketBuffer = 256 * 1024;

} // namespace

SyncSocket::SyncSocket(QObject *parent)
    : QObject(parent), m_pingTimer(Clock::current().createTimer(this)),
      m_connectTimer(Clock::current().createTimer(this)), m_openTimer(Clock::current().createTimer(this))
{
    m_connectTimer->setSingleShot(true);
    m_openTimer->setSingleShot(true);
    m_pingTimer->setSingleShot(false);
    connect(m_connectTimer, &ClockTimer::timeout, this, [this] {
        finish(u"connection timed out"_s);
        if (m_socket)
            m_socket->abort();
    });
    connect(m_openTimer, &ClockTimer::timeout, this, [this] {
        finish(u"opening timed out"_s);
        if (m_socket)
            m_socket->abort();
    });
    connect(m_pingTimer, &ClockTimer::timeout, this, [this] {
        if (m_state != State::Open)
            return;
        if (m_awaitingPong) {
            finish(u"keep-alive lost"_s);
            m_socket->abort();
            return;
        }
        m_awaitingPong = true;
        sendFrame(syncOpPing, {});
    });
}

SyncSocket::~SyncSocket()
{
    delete m_head;
}

QCoro::Task<> SyncSocket::open(QUrl url, QString token, QSslConfiguration tls, std::chrono::milliseconds connectLimit,
                               std::chrono::milliseconds openLimit)
{
    if (m_state != State::Idle)
        throw RelayFailure("socket already used");
    QPointer<SyncSocket> self(this);
    m_state = State::Opening;
    m_socket = new QSslSocket(this);
    m_socket->setSslConfiguration(tls);
    m_socket->setReadBufferSize(syncSocketBuffer);
    connect(m_socket, &QSslSocket::encrypted, this, &SyncSocket::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &SyncSocket::onReadyRead);
    connect(m_socket, &QSslSocket::bytesWritten, this, &SyncSocket::written);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &SyncSocket::written);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_state == State::Ended)
            return;
        if (m_state == State::Opening || error != QAbstractSocket::RemoteHostClosedError)
            finish(m_socket->errorString());
        else
            finish({});
    });
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        finish(m_state == State::Opening ? u"closed while opening"_s : QString());
    });

    QByteArray key(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    m_key = key.toBase64();
    const int port = url.port(443);
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (port != 443)
        host += ':' + QByteArray::number(port);
    m_handshake = "GET " + target + " HTTP/1.1\r\nHost: " + host
                  + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
                  + "\r\nSec-WebSocket-Version: 13\r\n";
    if (!token.isEmpty())
        m_handshake += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    m_handshake += "\r\n";
    m_head = new HttpHeadReader(8192);

    m_connectTimer->start(connectLimit);
    m_openTimer->start(openLimit);
    m_socket->connectToHostEncrypted(url.host(), quint16(port));
    if (m_state == State::Opening) {
        NextSignal opened(this, &SyncSocket::settled);
        co_await opened;
    }
    if (!self)
        throw RelayFailure("socket gone");
    // Opened counts even when the peer's first frames (a close among them) came with the reply.
    if (!m_opened)
        throw RelayFailure(m_failure.isEmpty() ? "socket not opened" : m_failure.toStdString());
}

void SyncSocket::onEncrypted()
{
    m_connectTimer->stop();
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->write(m_handshake);
    m_handshake.clear();
}

void SyncSocket::readHandshake()
{
    const QByteArray bytes = m_socket->read(8193);
    const auto state = m_head->feed(bytes);
    if (state == HttpHeadReader::State::TooLarge) {
        finish(u"handshake reply too large"_s);
        m_socket->abort();
        return;
    }
    if (state != HttpHeadReader::State::Complete)
        return;
    const QByteArray status = m_head->statusLine();
    const bool upgraded = status.startsWith("HTTP/1.1 101")
                          && m_head->header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0
                          && m_head->header("connection").toLower().contains("upgrade")
                          && m_head->header("sec-websocket-accept") == webSocketAcceptFor(m_key);
    const QByteArray leftover = m_head->leftover();
    delete m_head;
    m_head = nullptr;
    if (!upgraded) {
        finish(u"handshake refused: "_s + QString::fromLatin1(status.left(64)));
        m_socket->abort();
        return;
    }
    m_openTimer->stop();
    m_state = State::Open;
    m_opened = true;
    QList<WebSocketEvent> events;
    const bool sound = m_reader.feed(leftover, events);
    Q_EMIT settled();
    QPointer<SyncSocket> self(this);
    dispatch(events);
    if (!self)
        return;
    if (!sound && m_state != State::Ended) {
        finish(u"protocol fault"_s);
        m_socket->abort();
    }
}

void SyncSocket::onReadyRead()
{
    QPointer<SyncSocket> self(this);
    while (self && m_socket && m_socket->bytesAvailable() > 0) {
        if (m_state == State::Opening) {
            readHandshake();
            continue;
        }
        if ((m_state != State::Open && m_state != State::Closing) || m_paused)
            return;
        const QByteArray bytes = m_socket->read(syncReadPiece);
        QList<WebSocketEvent> events;
        const bool sound = m_reader.feed(bytes, events);
        dispatch(events);
        if (!self)
            return;
        if (!sound && m_state != State::Ended) {
            finish(u"protocol fault"_s);
            m_socket->abort();
            return;
        }
    }
}

void SyncSocket::dispatch(const QList<WebSocketEvent> &events)
{
    QPointer<SyncSocket> self(this);
    for (const WebSocketEvent &event : events) {
        if (!self || m_state == State::Ended)
            return;
        switch (event.kind) {
        case WebSocketEvent::MessageStarted:
            Q_EMIT messageStarted(event.binary);
            break;
        case WebSocketEvent::MessageData:
            Q_EMIT messageData(event.payload);
            break;
        case WebSocketEvent::MessageEnded:
            Q_EMIT messageEnded();
            break;
        case WebSocketEvent::Ping:
            sendFrame(syncOpPong, event.payload);
            break;
        case WebSocketEvent::Pong:
            m_awaitingPong = false;
            Q_EMIT pong();
            break;
        case WebSocketEvent::Close:
            if (!m_closeSent) {
                m_closeSent = true;
                sendFrame(syncOpClose, QByteArrayView(event.payload).first(qMin<qsizetype>(2, event.payload.size())));
            }
            m_socket->disconnectFromHost();
            finish({});
            return;
        }
    }
}

void SyncSocket::startKeepAlive(std::chrono::milliseconds interval)
{
    m_pingTimer->start(interval);
}

void SyncSocket::sendBinary(QByteArrayView payload)
{
    sendFrame(syncOpBinary, payload);
}

void SyncSocket::sendFrame(int opcode, QByteArrayView payload)
{
    if (!m_socket || (m_state != State::Open && m_state != State::Closing))
        return;
    m_socket->write(webSocketClientFrame(opcode, payload, QRandomGenerator::global()->generate()));
}

qint64 SyncSocket::pendingBytes() const
{
    return m_socket ? m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() : 0;
}

void SyncSocket::setReadingPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    // What the socket already holds raises no new signal: read it from the event loop.
    if (!paused)
        QMetaObject::invokeMethod(this, &SyncSocket::onReadyRead, Qt::QueuedConnection);
}

QCoro::Task<> SyncSocket::close()
{
    if (m_state == State::Ended || m_state == State::Idle)
        co_return;
    if (m_state == State::Opening) {
        abort();
        co_return;
    }
    if (!m_closeSent) {
        m_closeSent = true;
        const char normal[2] = {char(0x03), char(0xE8)}; // 1000
        sendFrame(syncOpClose, QByteArrayView(normal, 2));
    }
    m_state = State::Closing;
    // Keep reading so that the peer's closing frame is seen.
    m_paused = false;
    QMetaObject::invokeMethod(this, &SyncSocket::onReadyRead, Qt::QueuedConnection);
    NextSignal over(this, &SyncSocket::ended);
    co_await over;
}

void SyncSocket::abort()
{
    finish(u"aborted"_s);
    if (m_socket)
        m_socket->abort();
}

void SyncSocket::finish(const QString &failure)
{
    if (m_state == State::Ended)
        return;
    const bool opening = m_state == State::Opening;
    m_state = State::Ended;
    m_failure = failure;
    m_connectTimer->stop();
    m_openTimer->stop();
    m_pingTimer->stop();
    if (opening)
        Q_EMIT settled();
    Q_EMIT ended(failure);
}

} // namespace korvath

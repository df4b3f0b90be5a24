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
// What a paused socket reads ahead for the control frames behind the data; past it the peer's
// sending waits on TCP.
constexpr qint64 syncHoldLimit = 256 * 1024;

QByteArray syncCloseCode(quint16 code)
{
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    return QByteArray(bytes, 2);
}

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
            // The pong may wait behind data this end has not read yet (the relay holds reading
            // back): the peer is not judged while this end reads no more, nor while bytes wait
            // in the socket, decrypted or not (a stalled socket can have none of the first and
            // its buffer full of the second).
            if (readAheadFull() || m_socket->bytesAvailable() > 0 || m_socket->encryptedBytesAvailable() > 0)
                return;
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
        if (m_state == State::Opening || error != QAbstractSocket::RemoteHostClosedError) {
            finish(m_socket->errorString());
            return;
        }
        // The peer's TLS close notice comes as this error with its own text (the text Qt's TLS
        // layer gives it, translated alike); a connection that ends without one was reset or cut.
        if (m_socket->errorString() == QSslSocket::tr("The TLS/SSL connection has been closed"))
            m_tlsClosed = true;
        onWireEnded({});
    });
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        onWireEnded(m_state == State::Opening ? u"closed while opening"_s : QString());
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
        if (m_state != State::Open && m_state != State::Closing)
            return;
        if (readAheadFull())
            return;
        const QByteArray bytes = m_socket->read(syncReadPiece);
        QList<WebSocketEvent> events;
        const bool sound = m_reader.feed(bytes, events);
        dispatch(events);
        if (!self)
            return;
        if (!sound && m_state != State::Ended) {
            failConnection(u"protocol fault"_s, m_reader.faultCloseCode());
            return;
        }
    }
    if (self && m_wireGone)
        judgeWireEnd();
}

void SyncSocket::dispatch(const QList<WebSocketEvent> &events)
{
    QPointer<SyncSocket> self(this);
    for (const WebSocketEvent &event : events) {
        if (!self || m_state == State::Ended)
            return;
        switch (event.kind) {
        case WebSocketEvent::MessageStarted:
        case WebSocketEvent::MessageData:
        case WebSocketEvent::MessageEnded:
            // Data keeps its order behind what is held.
            if (m_paused || !m_held.isEmpty()) {
                m_held.append(event);
                m_heldBytes += event.payload.size();
            } else {
                emitData(event);
            }
            break;
        case WebSocketEvent::Ping:
            sendFrame(syncOpPong, event.payload);
            break;
        case WebSocketEvent::Pong:
            m_awaitingPong = false;
            Q_EMIT pong();
            break;
        case WebSocketEvent::Close:
            // The reply echoes the peer's code and goes out before TCP closes, so that the peer
            // sees a finished closing handshake.
            if (!m_closeSent) {
                m_closeSent = true;
                sendFrame(syncOpClose, QByteArrayView(event.payload).first(qMin<qsizetype>(2, event.payload.size())));
            }
            finish({});
            m_socket->disconnectFromHost();
            return;
        }
    }
}

void SyncSocket::emitData(const WebSocketEvent &event)
{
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
    default:
        break;
    }
}

void SyncSocket::deliverHeld()
{
    QPointer<SyncSocket> self(this);
    while (self && !m_paused && !m_held.isEmpty()) {
        const WebSocketEvent event = m_held.takeFirst();
        m_heldBytes -= event.payload.size();
        emitData(event);
    }
    if (self && m_held.isEmpty() && m_state == State::Ended)
        reportEnd();
}

// TCP has ended: what it left in the buffer is read first; a connection that ends inside a
// frame or a message, or without the peer's TLS close notice, was cut; one that ends between
// frames after that notice simply ended.
void SyncSocket::onWireEnded(const QString &error)
{
    if (m_state == State::Ended)
        return;
    if (m_state == State::Opening || m_state == State::Idle) {
        finish(error.isEmpty() ? u"closed while opening"_s : error);
        return;
    }
    m_wireGone = true;
    m_wireError = error;
    judgeWireEnd();
}

void SyncSocket::judgeWireEnd()
{
    if (m_state == State::Ended || (m_socket && m_socket->bytesAvailable() > 0))
        return;
    if (!m_wireError.isEmpty())
        finish(m_wireError);
    else if (m_reader.inFrame() || m_reader.inMessage())
        finish(u"connection ended inside a frame"_s);
    else if (!m_tlsClosed)
        finish(u"connection reset"_s);
    else
        finish({});
}

void SyncSocket::failConnection(const QString &failure, quint16 code)
{
    if (m_state == State::Ended)
        return;
    if (!m_closeSent) {
        m_closeSent = true;
        sendFrame(syncOpClose, syncCloseCode(code));
    }
    finish(failure);
    if (m_socket)
        m_socket->disconnectFromHost();
}

bool SyncSocket::readAheadFull() const
{
    return m_paused && m_heldBytes >= syncHoldLimit;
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
    if (!m_socket || m_wireGone || (m_state != State::Open && m_state != State::Closing))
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
    if (paused)
        return;
    // What is held goes first. What the socket already holds raises no new signal, so it is
    // read from the event loop: at once, or ahead again if the relay paused meanwhile.
    QPointer<SyncSocket> self(this);
    deliverHeld();
    if (self)
        readSoon();
}

void SyncSocket::readSoon()
{
    if (m_readQueued)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readQueued = false;
            onReadyRead();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> SyncSocket::close()
{
    QPointer<SyncSocket> self(this);
    if (m_state == State::Idle)
        co_return;
    if (m_state == State::Opening) {
        abort();
        co_return;
    }
    if (m_state != State::Ended) {
        if (!m_closeSent) {
            m_closeSent = true;
            sendFrame(syncOpClose, syncCloseCode(1000));
        }
        m_state = State::Closing;
        // Keep reading so that the peer's closing frame is seen; held data is not wanted any more.
        m_paused = false;
        m_held.clear();
        m_heldBytes = 0;
        readSoon();
        while (self && m_state != State::Ended) {
            NextSignal over(this, &SyncSocket::ended);
            co_await over;
        }
    }
    // The last frames leave before the connection goes.
    while (self && m_socket && m_closeSent && m_socket->state() != QAbstractSocket::UnconnectedState) {
        NextSignal gone(m_socket, &QAbstractSocket::stateChanged);
        co_await gone;
    }
}

void SyncSocket::abort()
{
    m_held.clear();
    m_heldBytes = 0;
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
    // A failure drops what is held; a clean end hands it on first.
    if (!failure.isEmpty()) {
        m_held.clear();
        m_heldBytes = 0;
    }
    deliverHeld();
}

void SyncSocket::reportEnd()
{
    if (m_endReported)
        return;
    m_endReported = true;
    Q_EMIT ended(m_failure);
}

} // namespace korvath

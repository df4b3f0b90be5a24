/*
 * Carries bytes between a Telegram connection and the server's stream socket with limited
 * buffering, and runs the control socket whose messages each ask for one such relay. In a pipe,
 * arriving data, progress in writing and closes drive the copying, and the first end or failure
 * settles it for good. An operation collects a control message, takes a connection id from it,
 * starts a relay through the client and counts it as open until it finishes. A control or relay
 * failure disconnects the client.
 */
#include "channel_sync/sync_relay.h"

#include "channel_sync/relay_wire.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_socket.h"
#include "core/net/sync_error.h"
#include "core/state/clock.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// What one relay direction may hold unsent before it stops reading its source, and what it
// waits to fall below before it reads again (a peer that takes a few bytes now and then does
// not wake the source each time).
constexpr qint64 relayBacklog = 1024 * 1024;
constexpr qint64 relayResume = relayBacklog / 2;
constexpr qint64 relayPiece = 256 * 1024;
constexpr int relayMaxOpen = 8;
constexpr int relayMaxFrames = 64;
// A control message longer than this many bytes has more than 256 characters whatever they are.
constexpr qsizetype controlMessageBytes = 1024;

} // namespace

RelayPipe::RelayPipe(QTcpSocket *tcp, SyncSocket *stream, qint64 limit, QObject *parent)
    : QObject(parent), m_tcp(tcp), m_stream(stream), m_limit(limit)
{
    // The server may speak as soon as the stream opens, before start(): its bytes go to
    // Telegram at once.
    connect(m_tcp, &QTcpSocket::bytesWritten, this, &RelayPipe::onTcpWritten);
    // Bytes left in the TCP socket because of a full backlog bring no new readyRead, so progress
    // on the stream has to restart the reading.
    connect(m_stream, &SyncSocket::written, this, &RelayPipe::pumpUp);
    connect(m_stream, &SyncSocket::messageStarted, this, [this](bool binary) {
        if (!binary)
            fail(std::make_exception_ptr(SyncError(u"INVALID_RESPONSE"_s)));
    });
    connect(m_stream, &SyncSocket::messageData, this, &RelayPipe::onStreamData);
    connect(m_stream, &SyncSocket::ended, this, [this](const QString &failure) {
        if (failure.isEmpty())
            end();
        else
            fail(std::make_exception_ptr(RelayFailure(failure.toStdString())));
    });
}

// The early bytes precede whatever the TCP socket still holds, so they are sent before the first
// read. The closing pumpUp() picks up data that arrived before readyRead was connected.
void RelayPipe::start(QByteArray early)
{
    m_started = true;
    connect(m_tcp, &QTcpSocket::readyRead, this, &RelayPipe::pumpUp);
    connect(m_tcp, &QTcpSocket::disconnected, this, [this] {
        // A close is only noted here; pumpUp() ends the pipe once the bytes still buffered have
        // been passed on.
        m_tcpClosed = true;
        pumpUp();
    });
    connect(m_tcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            m_tcpClosed = true;
            pumpUp();
            return;
        }
        fail(std::make_exception_ptr(RelayFailure(m_tcp ? m_tcp->errorString().toStdString() : "Telegram connection failed")));
    });
    if (!early.isEmpty()) {
        m_up += early.size();
        if (m_up > m_limit) {
            fail(std::make_exception_ptr(SyncError(u"TRANSFER_LIMIT"_s)));
            return;
        }
        m_stream->sendBinary(early);
    }
    pumpUp();
}

bool RelayPipe::drained() const
{
    // With the stream gone there is nothing left to wait for.
    return !m_stream || m_stream->pendingBytes() == 0;
}

void RelayPipe::pumpUp()
{
    if (!m_started || m_over || !m_tcp || !m_stream)
        return;
    QPointer<RelayPipe> self(this);
    // The backlog is tested before each read, so it can pass 1 MiB by about one piece of 256 KiB.
    // self comes first in case a call in the loop led to this pipe being deleted.
    while (self && !m_over && m_tcp && m_tcp->bytesAvailable() > 0 && m_stream->pendingBytes() < relayBacklog) {
        const QByteArray piece = m_tcp->read(relayPiece);
        m_up += piece.size();
        // Counted before sending, so the piece that crosses the limit is not passed on; reaching
        // the limit exactly is allowed.
        if (m_up > m_limit) {
            fail(std::make_exception_ptr(SyncError(u"TRANSFER_LIMIT"_s)));
            return;
        }
        m_stream->sendBinary(piece);
    }
    // If the loop stopped on a full backlog, bytes remain and the end waits for a later call.
    if (self && !m_over && m_tcpClosed && m_tcp && m_tcp->bytesAvailable() == 0)
        end();
}

void RelayPipe::onStreamData(const QByteArray &piece)
{
    if (m_over || !m_tcp)
        return;
    m_down += piece.size();
    if (m_down > m_limit) {
        fail(std::make_exception_ptr(SyncError(u"TRANSFER_LIMIT"_s)));
        return;
    }
    m_tcp->write(piece);
    // The piece already received is still written; pausing holds back what follows. Reading
    // resumes in onTcpWritten() below 512 KiB, not just under 1 MiB.
    if (m_tcp->bytesToWrite() >= relayBacklog)
        m_stream->setReadingPaused(true);
}

void RelayPipe::onTcpWritten()
{
    if (m_stream && m_tcp && m_stream->readingPaused() && m_tcp->bytesToWrite() < relayResume)
        m_stream->setReadingPaused(false);
}

void RelayPipe::fail(std::exception_ptr failure)
{
    if (m_over)
        return;
    // Stored before end() emits over(), so a listener finds the reason already set.
    m_failure = failure;
    end();
}

void RelayPipe::end()
{
    if (m_over)
        return;
    // Set before the signal, so a handler that calls back into the pipe cannot emit over() twice.
    m_over = true;
    Q_EMIT over();
}

SyncOperation::SyncOperation(SyncClient *client, QString operationId)
    : QObject(client), m_client(client), m_operationId(std::move(operationId)),
      m_frameLimit(Clock::current().createTimer(this))
{
    m_frameLimit->setSingleShot(true);
    connect(m_frameLimit, &ClockTimer::timeout, this, [this] {
        failControl(std::make_exception_ptr(RelayFailure("no control frame within 600 s")));
    });
}

void SyncOperation::attach(SyncSocket *control)
{
    m_control = control;
    connect(control, &SyncSocket::messageStarted, this, &SyncOperation::onMessageStarted);
    connect(control, &SyncSocket::messageData, this, &SyncOperation::onMessageData);
    connect(control, &SyncSocket::messageEnded, this, &SyncOperation::onMessageEnded);
    connect(control, &SyncSocket::ended, this, &SyncOperation::onEnded);
    // The first frame has the same 600 s as the gap between later ones.
    m_frameLimit->start(std::chrono::seconds(600));
}

bool SyncOperation::controlAwaitingPong() const
{
    return m_control && m_control->awaitingPong();
}

void SyncOperation::onMessageStarted(bool binary)
{
    if (m_controlOver)
        return;
    if (m_client->isDisconnected()) {
        // Cut meanwhile: stop listening, as if the socket had ended.
        m_controlOver = true;
        m_frameLimit->stop();
        Q_EMIT changed();
        return;
    }
    ++m_frames;
    // The frame is counted first, so the 64th is accepted and the 65th fails. With 8 relays open,
    // another message is refused.
    if (binary || m_openRelays >= relayMaxOpen || m_frames > relayMaxFrames) {
        failControl(std::make_exception_ptr(SyncError(u"INVALID_RESPONSE"_s)));
        return;
    }
    m_collecting = true;
    m_message.clear();
}

void SyncOperation::onMessageData(const QByteArray &piece)
{
    if (m_controlOver || !m_collecting)
        return;
    m_message += piece;
    // Checked on each piece, so an overlong message fails without waiting for its end; 1024 bytes
    // exactly still pass here.
    if (m_message.size() > controlMessageBytes)
        failControl(std::make_exception_ptr(SyncError(u"INVALID_RESPONSE"_s)));
}

void SyncOperation::onMessageEnded()
{
    if (m_controlOver || !m_collecting)
        return;
    m_collecting = false;
    QString connectionId;
    try {
        connectionId = controlConnectionId(m_message);
    } catch (...) {
        failControl(std::current_exception());
        return;
    }
    // Restarted only by a complete, valid message, so one that trickles in does not extend the
    // time.
    m_frameLimit->start(std::chrono::seconds(600));
    startRelay(connectionId);
}

void SyncOperation::startRelay(const QString &connectionId)
{
    // Counted before the relay is called, since it may finish before the call returns.
    ++m_openRelays;
    QPointer<SyncOperation> self(this);
    QPointer<SyncClient> client(m_client);
    // The lambda captures nothing and takes its values as parameters: a coroutine's frame keeps
    // its parameters, while the closure is gone when this function returns.
    auto watch = [](QPointer<SyncOperation> operation, QPointer<SyncClient> owner, QCoro::Task<> relay) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await relay;
        } catch (...) {
            failure = std::current_exception();
        }
        // The operation may be deleted while the relay runs. Otherwise the count drops once,
        // whether the relay succeeded or threw.
        if (!operation)
            co_return;
        --operation->m_openRelays;
        // The relay reported its own failure when it happened; this one is late.
        Q_UNUSED(failure);
        Q_UNUSED(owner);
        Q_EMIT operation->changed();
    };
    watch(self, client, m_client->relay(m_operationId, connectionId));
}

void SyncOperation::noteRelayFailure(std::exception_ptr failure)
{
    // Recorded before disconnecting, so failures that the disconnect itself causes do not replace
    // the real one.
    if (!m_client->isDisconnected() && !m_relayFailure)
        m_relayFailure = failure;
    m_client->disconnect();
}

void SyncOperation::onEnded(const QString &failure)
{
    if (m_controlOver)
        return;
    // A failure after the client has disconnected is a consequence of that and counts as a plain
    // end.
    if (!failure.isEmpty() && !m_client->isDisconnected()) {
        failControl(std::make_exception_ptr(RelayFailure(failure.toStdString())));
        return;
    }
    m_controlOver = true;
    m_frameLimit->stop();
    Q_EMIT changed();
}

void SyncOperation::failControl(std::exception_ptr failure)
{
    if (m_controlOver)
        return;
    // Latched before disconnect(), which may end the control socket and come back through
    // onEnded().
    m_controlOver = true;
    m_controlFailure = failure;
    m_frameLimit->stop();
    m_client->disconnect();
    Q_EMIT changed();
}

} // namespace korvath

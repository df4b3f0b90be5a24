#pragma once

#include "channel_sync/web_socket_frames.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>

class QSslSocket;

namespace korvath {

class ClockTimer;

// A secure WebSocket client (RFC 6455) over one TLS connection, made for the relay: the
// bearer token travels in the opening handshake only, payloads pass through piece by piece,
// data can pause while the other side of a relay catches up (control frames are still read),
// and every limit runs on the application clock.
class SyncSocket : public QObject
{
    Q_OBJECT

public:
    explicit SyncSocket(QObject *parent = nullptr);
    ~SyncSocket() override;

    // Connects (TCP and TLS within connectLimit) and completes the handshake (all within
    // openLimit). Throws RelayFailure when the socket cannot be opened, the limit passes, or
    // the server refuses the upgrade.
    QCoro::Task<> open(QUrl url, QString token, QSslConfiguration tls, std::chrono::milliseconds connectLimit,
                       std::chrono::milliseconds openLimit);

    bool isOpen() const { return m_state == State::Open; }
    bool hasEnded() const { return m_state == State::Ended; }
    // Why the socket ended; empty when it ended cleanly (or not yet).
    const QString &failure() const { return m_failure; }

    // Pings every interval; a peer that has not answered the previous ping by the next one
    // loses the connection, unless its answer may still wait among bytes not read yet.
    void startKeepAlive(std::chrono::milliseconds interval);
    bool awaitingPong() const { return m_awaitingPong; }

    void sendBinary(QByteArrayView payload);
    // Bytes handed to the socket that have not yet left.
    qint64 pendingBytes() const;

    // Pausing holds back the data messages only: the socket reads on, answers pings and takes
    // pongs and a Close, keeping at most a bounded amount of data until it resumes.
    void setReadingPaused(bool paused);
    bool readingPaused() const { return m_paused; }
    // Data read while paused and not yet handed on; once it reaches the bound, the socket
    // reads no more until it resumes.
    qint64 heldBytes() const { return m_heldBytes; }
    bool readAheadFull() const;

    // Sends the closing frame and completes when the closing handshake is over and the TCP
    // connection has closed after the last frame left; callers bound the wait.
    QCoro::Task<> close();
    // Drops the connection at once.
    void abort();

Q_SIGNALS:
    void messageStarted(bool binary);
    void messageData(const QByteArray &piece);
    void messageEnded();
    void written();
    void pong();
    // Emitted once, when the socket is over and every message has been handed on: failure is
    // empty for a closing handshake or a connection that ended between frames.
    void ended(const QString &failure);
    // The opening has succeeded or failed.
    void settled();

private:
    enum class State { Idle, Opening, Open, Closing, Ended };

    void onEncrypted();
    void onReadyRead();
    void readSoon();
    void readHandshake();
    void dispatch(const QList<WebSocketEvent> &events);
    void emitData(const WebSocketEvent &event);
    void deliverHeld();
    void onWireEnded(const QString &error);
    void judgeWireEnd();
    void failConnection(const QString &failure, quint16 code);
    void sendFrame(int opcode, QByteArrayView payload);
    void finish(const QString &failure);
    void reportEnd();

    QSslSocket *m_socket = nullptr;
    ClockTimer *m_pingTimer;
    ClockTimer *m_connectTimer;
    ClockTimer *m_openTimer;
    QByteArray m_handshake; // the request, sent once TLS is up
    QByteArray m_key;
    class HttpHeadReader *m_head = nullptr;
    WebSocketFrameReader m_reader;
    State m_state = State::Idle;
    QString m_failure;
    bool m_paused = false;
    bool m_opened = false;
    bool m_awaitingPong = false;
    bool m_closeSent = false;
    bool m_wireGone = false;    // TCP has ended; what it left in the buffer is still to read
    bool m_tlsClosed = false;   // the peer sent its TLS close notice
    QString m_wireError;
    bool m_endReported = false;
    bool m_readQueued = false;
    // Data events read while paused, in order, and their payload bytes.
    QList<WebSocketEvent> m_held;
    qint64 m_heldBytes = 0;
};

} // namespace korvath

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
// reading can pause while the other side of a relay catches up, and every limit runs on the
// application clock.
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
    // loses the connection.
    void startKeepAlive(std::chrono::milliseconds interval);

    void sendBinary(QByteArrayView payload);
    // Bytes handed to the socket that have not yet left.
    qint64 pendingBytes() const;

    void setReadingPaused(bool paused);
    bool readingPaused() const { return m_paused; }

    // Sends the closing frame and completes when the peer has closed too or the socket ended;
    // callers bound the wait.
    QCoro::Task<> close();
    // Drops the connection at once.
    void abort();

Q_SIGNALS:
    void messageStarted(bool binary);
    void messageData(const QByteArray &piece);
    void messageEnded();
    void written();
    void pong();
    // Emitted once, when the socket is over: failure is empty for a clean or a peer's close.
    void ended(const QString &failure);
    // The opening has succeeded or failed.
    void settled();

private:
    enum class State { Idle, Opening, Open, Closing, Ended };

    void onEncrypted();
    void onReadyRead();
    void readHandshake();
    void dispatch(const QList<WebSocketEvent> &events);
    void sendFrame(int opcode, QByteArrayView payload);
    void finish(const QString &failure);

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
};

} // namespace korvath

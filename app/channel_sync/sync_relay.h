#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>

class QTcpSocket;

namespace korvath {

class ClockTimer;
class SyncClient;
class SyncSocket;

// Copies bytes both ways between one TCP connection to Telegram and one stream socket of the
// server, unchanged and without collecting them: each direction holds at most about 1 MiB
// unsent and stops reading while the other side catches up, and passes at most the transfer
// limit. The relay is over when either side ends.
class RelayPipe : public QObject
{
    Q_OBJECT

public:
    RelayPipe(QTcpSocket *tcp, SyncSocket *stream, qint64 limit, QObject *parent = nullptr);

    // Starts both directions; early are bytes from Telegram that came with the proxy's reply.
    void start(QByteArray early);

    bool isOver() const { return m_over; }
    // Why the relay failed; empty when it ended cleanly.
    std::exception_ptr failure() const { return m_failure; }
    // Whether what came from Telegram has all been handed to the stream socket.
    bool drained() const;

    qint64 upBytes() const { return m_up; }
    qint64 downBytes() const { return m_down; }

Q_SIGNALS:
    void over();

private:
    void pumpUp();
    void onStreamData(const QByteArray &piece);
    void onTcpWritten();
    void fail(std::exception_ptr failure);
    void end();

    QPointer<QTcpSocket> m_tcp;
    QPointer<SyncSocket> m_stream;
    qint64 m_limit;
    qint64 m_up = 0;   // Telegram to server
    qint64 m_down = 0; // server to Telegram
    bool m_started = false;
    bool m_over = false;
    bool m_tcpClosed = false;
    std::exception_ptr m_failure;
};

// One operation's control socket: checks each frame and starts a relay for it, keeps the
// frame count, the open relays and the first relay failure, and watches the time between
// frames.
class SyncOperation : public QObject
{
    Q_OBJECT

public:
    SyncOperation(SyncClient *client, QString operationId);

    void attach(SyncSocket *control);

    bool controlOver() const { return m_controlOver; }
    bool controlAwaitingPong() const;
    std::exception_ptr controlFailure() const { return m_controlFailure; }
    std::exception_ptr relayFailure() const { return m_relayFailure; }
    int openRelays() const { return m_openRelays; }
    // The first relay failure while the client is connected; later ones are dropped.
    void noteRelayFailure(std::exception_ptr failure);

Q_SIGNALS:
    void changed();

private:
    void onMessageStarted(bool binary);
    void onMessageData(const QByteArray &piece);
    void onMessageEnded();
    void onEnded(const QString &failure);
    void failControl(std::exception_ptr failure);
    void startRelay(const QString &connectionId);

    SyncClient *m_client;
    QString m_operationId;
    QPointer<SyncSocket> m_control;
    ClockTimer *m_frameLimit;
    QByteArray m_message;
    bool m_collecting = false;
    int m_frames = 0;
    int m_openRelays = 0;
    bool m_controlOver = false;
    std::exception_ptr m_controlFailure;
    std::exception_ptr m_relayFailure;
};

} // namespace korvath

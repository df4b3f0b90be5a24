#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QSslSocket;

namespace korvath::devserver {

// The server end of a WebSocket connection as the stand-in's sockets use it, whichever
// implementation speaks the frames.
class DevPeerSocket : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString path() const = 0;
    virtual void sendText(const QByteArray &utf8) = 0;
    virtual void sendBinary(const QByteArray &bytes) = 0;
    // A normal close (1000): the Close frame, then the connection once the client answered.
    virtual void close() = 0;
    virtual void abort() = 0;
    virtual bool isOpen() const = 0;
    // Bytes handed over and not yet on the wire.
    virtual qint64 pendingBytes() const = 0;

Q_SIGNALS:
    void textReceived(const QByteArray &utf8);
    void binaryReceived(const QByteArray &bytes);
    void written();
    void disconnected();
};

// What a frame socket read from the client and how the connection ended.
struct DevFrameLog
{
    QList<QByteArray> pongs;               // payloads of the client's pongs
    int pingsAnswered = 0;
    std::optional<QByteArray> clientClose;  // the payload of the client's Close, if one came
    bool closedAfterClientClose = false;   // TCP ended after the client's Close had arrived
    bool ended = false;
};

// A server end of RFC 6455 written frame by frame over a TLS socket, without Qt's WebSocket
// module: it answers the upgrade itself, sends what it is told (including what a server must
// not send) and logs the client's control frames, so tests see exactly what reached the wire.
// Lives on the thread of its socket; the log may be read from any thread.
class DevFrameSocket : public DevPeerSocket
{
    Q_OBJECT

public:
    // Takes a socket whose upgrade request is still unread and answers it.
    explicit DevFrameSocket(QSslSocket *socket, QObject *parent = nullptr);
    ~DevFrameSocket() override;

    QString path() const override { return m_path; }
    void sendText(const QByteArray &utf8) override;
    void sendBinary(const QByteArray &bytes) override;
    void close() override;
    void abort() override;
    bool isOpen() const override;
    qint64 pendingBytes() const override;

    void sendPing(const QByteArray &payload = {});
    // A Close frame with this payload as it is (code and reason, or anything at all); the
    // connection closes once the client answered.
    void sendClose(const QByteArray &payload);
    // Bytes as they are, frames or not.
    void sendRaw(const QByteArray &bytes);
    // Ends the TCP connection now: an orderly end, or a reset.
    void endWire(bool reset);
    // Whether pings are answered (they are unless a test says otherwise).
    void setAnswerPings(bool answer) { m_answerPings = answer; }

    DevFrameLog log() const;

    // A frame as a server sends it: final, unmasked.
    static QByteArray serverFrame(int opcode, QByteArrayView payload, bool final = true);

private:
    void onReadable();
    bool readUpgrade();
    void readFrames();
    void onFrame(int opcode, bool final, QByteArray payload);
    void onWireEnded();

    QPointer<QSslSocket> m_socket;
    QString m_path;
    bool m_upgraded = false;
    bool m_answerPings = true;
    bool m_closeSent = false;
    bool m_ended = false;
    QByteArray m_buffer;
    QByteArray m_message;
    int m_messageOpcode = 0;
    mutable QMutex m_logLock;
    DevFrameLog m_log;
};

} // namespace korvath::devserver

#pragma once

#include "dev_certificates.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <memory>

class QThread;

namespace korvath::devserver {

class BotApiCore;

// What reached the Bot API stand-in through a relay.
struct BotApiRequest
{
    QByteArray method;
    QByteArray target;   // path and query; the bot token in it is the stand-in's own
    qint64 bodyBytes = 0;
    QByteArray body;     // at most the first 4 KiB
};

// The stand-in for the Telegram Bot API host: TLS on 127.0.0.1 with the stand-in's
// certificate, on a thread of its own. It answers every method with {"ok": true}, sends N
// bytes for "GET …/download?bytes=N" (as fast as the reader takes them) and counts the body of
// any upload without keeping it.
class DevBotApi
{
public:
    DevBotApi();
    ~DevBotApi();
    DevBotApi(const DevBotApi &) = delete;
    DevBotApi &operator=(const DevBotApi &) = delete;

    bool start(const DevCertificates &certificates, quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }

    QList<BotApiRequest> requests() const;
    int connectionCount() const;
    // Bytes of request bodies read so far, on every connection.
    qint64 bodyBytesRead() const;
    void clear();
    // A stalled messenger host: while held it reads nothing, so what the relay writes backs up.
    void holdReading(bool hold);
    // Held, and a connection's buffers are full: it takes nothing more from TCP.
    bool readingStalled() const;

    // Called by the serving thread.
    void record(const BotApiRequest &request);
    void noteConnection();
    void noteBodyBytes(qint64 count);

private:

    mutable QMutex m_mutex;
    QList<BotApiRequest> m_requests;
    int m_connections = 0;
    qint64 m_bodyBytes = 0;
    std::unique_ptr<QThread> m_thread;
    BotApiCore *m_core = nullptr;
    quint16 m_port = 0;
};

} // namespace korvath::devserver

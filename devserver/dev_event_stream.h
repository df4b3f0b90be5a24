#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class QObject;
class QTcpSocket;

namespace korvath::devserver {

// A streamed reply body that stays open after its head: every connection answered with it
// (DevReply::eventStream) receives what is sent from then on, each piece flushed at once as one
// chunk of a chunked body, so that a cut connection reads as broken and an end as an end. Tests
// and the demo's timeline feed it from any thread; the writing happens on the server's thread.
class DevEventStream : public std::enable_shared_from_this<DevEventStream>
{
public:
    static std::shared_ptr<DevEventStream> create();

    // Raw bytes to every open connection (nothing when none is open).
    void send(const QByteArray &bytes);
    // One event: "data: <compact JSON>" and a blank line.
    void sendFrame(const QJsonObject &frame);
    // A comment line (":" and the text), as servers send to keep a connection alive.
    void sendKeepAlive(const QByteArray &text = "keep-alive");
    // Ends every open body normally (the last chunk, then the connection closes).
    void end();
    // Resets every open connection at once.
    void cut();

    // Connections open now, and every one answered so far.
    int openConnections() const;
    int connectionsServed() const;

    // Calls tick every interval on the server's thread, from the first connection on, for as
    // long as the server runs (a demo's timeline). Set before the first connection.
    void setTicker(int intervalMs, std::function<void()> tick);

    // Bytes as one chunk of a chunked body (nothing for no bytes: an empty chunk would end it).
    static QByteArray chunk(const QByteArray &bytes);

private:
    friend class ServerCore;
    DevEventStream() = default;
    // On the server's thread: a connection whose head has been written.
    void attach(QTcpSocket *socket, QObject *serverContext);
    template<typename Apply>
    void onServerThread(Apply apply);

    mutable QMutex m_mutex;
    QPointer<QObject> m_context;          // lives on the server's thread
    QList<QPointer<QTcpSocket>> m_sockets; // used on the server's thread only
    QSet<const QTcpSocket *> m_open;       // addresses only, for counting
    int m_served = 0;
    int m_tickMs = 0;
    std::function<void()> m_tick;
    bool m_ticking = false;
};

} // namespace korvath::devserver

/*
 * Serves small HTTP exchanges on the loopback address and lets a handler decide each answer. An
 * accepted socket gets an entry in m_connections with its buffer and deadline; its bytes are
 * gathered until the head is complete, invalid or too long, then one answer is written and the
 * socket closes. That entry is the shared state: reading, answering and dropping first look it up
 * and do nothing once it is gone, so late or repeated signals are harmless.
 */
#include "account/loopback_callback_server.h"

#include "core/state/clock.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace korvath {

LoopbackCallbackServer::LoopbackCallbackServer(QByteArray nonce, Handler handler, QObject *parent)
    : QObject(parent), m_nonce(std::move(nonce)), m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(maxConnections);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackCallbackServer::accept);
    // The server is closed before the signal goes out, so a listener of failed() finds no open
    // connection and no listening port.
    connect(m_server, &QTcpServer::acceptError, this, [this] {
        close();
        Q_EMIT failed();
    });
}

LoopbackCallbackServer::~LoopbackCallbackServer()
{
    close();
}

bool LoopbackCallbackServer::listen()
{
    // Port 0 lets the system choose; port() has the real number only after this succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackCallbackServer::port() const
{
    return m_server->serverPort();
}

bool LoopbackCallbackServer::isListening() const
{
    return m_server->isListening();
}

void LoopbackCallbackServer::close()
{
    m_server->close();
    // The keys are copied because drop() removes entries from the hash while the loop runs.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets)
        drop(socket);
}

void LoopbackCallbackServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Only this machine's own loopback peer, and only a few at a time.
        if (!m_server->isListening() || m_connections.size() >= maxConnections
            || socket->peerAddress() != QHostAddress(QHostAddress::LocalHost)) {
            // A refused peer gets no HTTP answer and no entry in m_connections, so it does not
            // count towards the limit of 8.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Connection &connection = m_connections[socket];
        // The timer is a child of the socket and is deleted with it. It is started once and not
        // renewed by arriving data, so a peer that sends slowly still has 10 seconds in all.
        connection.deadline = Clock::current().createTimer(socket);
        connection.deadline->setSingleShot(true);
        connect(connection.deadline, &ClockTimer::timeout, this, [this, socket] { drop(socket); });
        connection.deadline->start(readDeadline);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
        // Bytes that came before readyRead was connected may not raise the signal again, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LoopbackCallbackServer::read(QTcpSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->answered)
        return;
    // Never more than the cap and the line ending after it are kept.
    found->buffer += socket->read(headLimit + 4 - found->buffer.size());
    const CallbackHead head = readCallbackHead(found->buffer, headLimit);
    switch (head.status) {
    case CallbackHead::Status::Incomplete:
        // With 8000 bytes held, at most 196 more are read; at 8196 without a complete head the
        // peer gets status 400.
        if (found->buffer.size() >= headLimit + 4)
            respond(socket, Answer{});
        return;
    case CallbackHead::Status::Invalid:
        respond(socket, Answer{});
        return;
    case CallbackHead::Status::Complete:
        // Without a handler a complete request gets the default 400. The handler may close the
        // server; respond() then finds no entry and writes nothing.
        respond(socket, m_handler ? m_handler(head.request) : Answer{});
        return;
    }
}

QByteArray LoopbackCallbackServer::answerBytes(const Answer &answer, const QByteArray &nonce)
{
    const QByteArray reason = answer.status == 200 ? "OK" : "Bad Request";
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason + "\r\n";
    bytes += "Content-Type: text/html; charset=utf-8\r\n";
    bytes += "Cache-Control: no-store\r\n";
    bytes += "Referrer-Policy: no-referrer\r\n";
    bytes += "Content-Security-Policy: default-src 'none'; script-src 'nonce-" + nonce + "'\r\n";
    bytes += "Connection: close\r\n";
    bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    bytes += answer.body;
    return bytes;
}

void LoopbackCallbackServer::respond(QTcpSocket *socket, const Answer &answer)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->answered)
        return;
    found->answered = true;
    socket->write(answerBytes(answer, m_nonce));
    // Handed to the system at once, so that closing the server right after loses nothing;
    // closed once written, and the deadline still bounds a peer that does not read.
    socket->flush();
    // This can emit disconnected at once and so remove the entry through drop(); the found
    // iterator must not be used after it.
    socket->disconnectFromHost();
}

void LoopbackCallbackServer::drop(QTcpSocket *socket)
{
    if (!m_connections.remove(socket))
        return;
    // Its signals are cut before the abort, which would otherwise call back into drop(); deletion
    // waits for the event loop because the socket itself may be emitting.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace korvath

#include "dev_event_stream.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace korvath::devserver {

std::shared_ptr<DevEventStream> DevEventStream::create()
{
    return std::shared_ptr<DevEventStream>(new DevEventStream());
}

template<typename Apply>
void DevEventStream::onServerThread(Apply apply)
{
    QObject *context = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        context = m_context.data();
    }
    if (!context)
        return;
    std::weak_ptr<DevEventStream> weak = weak_from_this();
    QMetaObject::invokeMethod(
        context,
        [weak, apply] {
            const std::shared_ptr<DevEventStream> self = weak.lock();
            if (!self)
                return;
            QList<QPointer<QTcpSocket>> sockets;
            {
                QMutexLocker lock(&self->m_mutex);
                self->m_sockets.removeAll(nullptr);
                sockets = self->m_sockets;
            }
            for (const QPointer<QTcpSocket> &socket : std::as_const(sockets)) {
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    apply(socket.data());
            }
        },
        Qt::QueuedConnection);
}

QByteArray DevEventStream::chunk(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

void DevEventStream::send(const QByteArray &bytes)
{
    const QByteArray piece = chunk(bytes);
    if (piece.isEmpty())
        return;
    onServerThread([piece](QTcpSocket *socket) {
        socket->write(piece);
        socket->flush();
    });
}

void DevEventStream::sendFrame(const QJsonObject &frame)
{
    send("data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact) + "\n\n");
}

void DevEventStream::sendKeepAlive(const QByteArray &text)
{
    send(':' + text + '\n');
}

void DevEventStream::end()
{
    onServerThread([](QTcpSocket *socket) {
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
    });
}

void DevEventStream::cut()
{
    onServerThread([](QTcpSocket *socket) { socket->abort(); });
}

int DevEventStream::openConnections() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_open.size());
}

int DevEventStream::connectionsServed() const
{
    QMutexLocker lock(&m_mutex);
    return m_served;
}

void DevEventStream::setTicker(int intervalMs, std::function<void()> tick)
{
    QMutexLocker lock(&m_mutex);
    m_tickMs = intervalMs;
    m_tick = std::move(tick);
}

void DevEventStream::attach(QTcpSocket *socket, QObject *serverContext)
{
    bool startTicking = false;
    {
        QMutexLocker lock(&m_mutex);
        m_context = serverContext;
        m_sockets.append(QPointer<QTcpSocket>(socket));
        m_open.insert(socket);
        ++m_served;
        startTicking = m_tick && !m_ticking;
        m_ticking = m_ticking || startTicking;
    }
    if (startTicking) {
        // Owned by the server, so it stops with it.
        auto *timer = new QTimer(serverContext);
        QObject::connect(timer, &QTimer::timeout, serverContext, m_tick);
        timer->start(m_tickMs);
    }
    std::weak_ptr<DevEventStream> weak = weak_from_this();
    auto closed = [weak, socket] {
        const std::shared_ptr<DevEventStream> self = weak.lock();
        if (!self)
            return;
        QMutexLocker lock(&self->m_mutex);
        self->m_open.remove(socket);
        self->m_sockets.removeAll(nullptr);
    };
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, closed);
    QObject::connect(socket, &QObject::destroyed, serverContext, closed);
}

} // namespace korvath::devserver

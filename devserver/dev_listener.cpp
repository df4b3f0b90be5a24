#include "dev_listener.h"

#include <QSslSocket>

namespace korvath::devserver {

namespace {

constexpr qsizetype listenerHeadCap = 16384;

bool isWebSocketUpgrade(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("upgrade", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
    }
    return false;
}

} // namespace

DevListener::DevListener(QSslConfiguration tls, UpgradeHandler upgrade, QObject *parent)
    : QTcpServer(parent), m_tls(std::move(tls)), m_upgrade(std::move(upgrade))
{
}

void DevListener::incomingConnection(qintptr handle)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { inspect(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void DevListener::inspect(QSslSocket *socket)
{
    const QByteArray peeked = socket->peek(listenerHeadCap);
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0 && peeked.size() < listenerHeadCap)
        return;
    socket->disconnect(this);
    QObject::disconnect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    const QByteArray head = end < 0 ? peeked : peeked.left(end + 4);
    if (m_upgrade && isWebSocketUpgrade(head)) {
        m_upgrade(socket, head);
        return;
    }
    // The HTTP server takes it from here; what was peeked is still unread.
    addPendingConnection(socket);
    Q_EMIT newConnection();
    QMetaObject::invokeMethod(socket, [socket] { Q_EMIT socket->readyRead(); }, Qt::QueuedConnection);
}

} // namespace korvath::devserver

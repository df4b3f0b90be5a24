#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>

class QSslSocket;

namespace korvath::devserver {

// The stand-in's TLS listener: it reads each connection's first request head without taking
// it, hands WebSocket upgrades to the upgrade handler and every other connection to the HTTP
// server bound to it.
class DevListener : public QTcpServer
{
public:
    using UpgradeHandler = std::function<void(QSslSocket *socket, const QByteArray &head)>;

    DevListener(QSslConfiguration tls, UpgradeHandler upgrade, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void inspect(QSslSocket *socket);

    QSslConfiguration m_tls;
    UpgradeHandler m_upgrade;
};

} // namespace korvath::devserver

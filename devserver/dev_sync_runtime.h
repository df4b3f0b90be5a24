#pragma once

#include "dev_server.h"
#include "dev_sync.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>

class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace korvath::devserver {

class DevPeerSocket;
class DevSync;
class SyncControlRun;
class SyncStreamEnd;

// The sockets of the channel-sync stand-in, on the server's thread: it checks the bearer
// before an upgrade, runs each operation's control socket by its plan and gives each stream
// socket its end.
class DevSyncRuntime : public QObject
{
public:
    DevSyncRuntime(DevSync *sync, DevServer &server, quint16 botApiPort, QString botApiHost);
    ~DevSyncRuntime() override;

    void upgrade(QSslSocket *socket, const RecordedRequest &handshake);
    void shutdown();
    int openSockets() const { return m_open.load(); }
    void releaseHeld(int count);
    void continueWith(const QList<DevSyncStep> &steps);

    DevSync *sync() const { return m_sync; }
    quint16 botApiPort() const { return m_botApiPort; }
    const QString &botApiHost() const { return m_botApiHost; }
    const DevServer &server() const { return m_server; }

    void streamEnded(const QString &operationId);
    void noteSocket(int delta) { m_open += delta; }
    void hold(SyncStreamEnd *end);

private:
    void accepted(DevPeerSocket *socket);

    DevSync *m_sync;
    DevServer &m_server;
    quint16 m_botApiPort;
    QString m_botApiHost;
    QWebSocketServer *m_sockets = nullptr;
    QHash<QString, QPointer<SyncControlRun>> m_controls;
    QList<QPointer<SyncStreamEnd>> m_held;
    std::atomic<int> m_open{0};
};

} // namespace korvath::devserver

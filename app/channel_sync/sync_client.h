#pragma once

#include "core/net/channel_sync_connection.h"
#include "core/net/endpoint.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTcpSocket;

namespace korvath {

class RelayPipe;
class SyncOperation;
class SyncSocket;

// Hands out a current access token for the sync connections; fails with SyncError.
using AccessTokenProvider = std::function<QCoro::Task<QString>()>;
// The loopback proxy port to relay through, or none.
using ProxyPortProvider = std::function<QCoro::Task<std::optional<int>>()>;

// The channel-sync client: the server's sync API (plain JSON, its endpoints described in
// channel_sync_endpoints.h, failures told by status and "code"), the operations the server runs
// through this device, and the byte relay between the server's stream sockets and the Telegram
// Bot API host. Every failure arrives as SyncError, or as RelayFailure where no code applies.
// The portal client keeps its three as channel-sync connections; SyncClient::of gives one back
// as itself.
class SyncClient : public QObject, public ChannelSyncConnection
{
    Q_OBJECT

public:
    // Throws SyncError "CONFIGURATION_REQUIRED" when the base address is not a bare https origin.
    SyncClient(const QString &baseAddress, AccessTokenProvider tokenProvider, QObject *parent = nullptr);
    ~SyncClient() override;

    // The sync client behind one of the portal client's connections; null for none.
    static SyncClient *of(ChannelSyncConnection *connection);

    const QUrl &baseUri() const { return m_baseUri; }
    bool isDisconnected() const { return m_disconnected; }
    // The current or last operation's id; empty before the first.
    const QString &operationId() const { return m_operationId; }
    bool operationRunning() const { return m_operationRunning; }

    // The selected route key; none means the server's default route.
    const std::optional<QString> &route() const { return m_route; }
    void setRoute(std::optional<QString> route) { m_route = std::move(route); }

    // The plain calls.
    QCoro::Task<QJsonObject> status();
    // Throws std::runtime_error when the reply has no list of routes.
    QCoro::Task<QList<QJsonObject>> routes();
    // The key of the route the server marks as its default, if one is.
    static std::optional<QString> defaultRouteKey(const QList<QJsonObject> &routes);
    // Keeps the chosen route, or takes the server's default when none is chosen, and makes it the
    // client's explicit route; returns it.
    std::optional<QString> settleRoute(std::optional<QString> chosen, const QList<QJsonObject> &routes);
    QCoro::Task<QJsonObject> queue(qint64 after = 0, bool review = false);
    QCoro::Task<bool> claimHourly();
    QCoro::Task<> dismiss(QJsonArray eventIds);
    QCoro::Task<> retryQueue(QJsonArray eventIds);

    // The operations: each completes once the server has confirmed it. One at a time per
    // client: a second start fails at once with "ALREADY_RUNNING".
    QCoro::Task<> refreshQueue();
    QCoro::Task<> sendSelected(QJsonArray eventIds);
    QCoro::Task<> captureMetrics();
    QCoro::Task<> publishPost(qint64 postId, QStringList botKeys);

    // Cuts every relay and closes every socket of this client; a running operation then ends
    // with its status check.
    QCoro::Task<> disconnect();
    void startDisconnect() override;

    // For tests and tools: where the relay finds the loopback proxy (the desktop's setting by
    // default), the per-direction byte limit, and what is open now.
    void setProxyPortProvider(ProxyPortProvider provider) { m_proxyPort = std::move(provider); }
    void setTransferLimit(qint64 bytes) { m_transferLimit = bytes; }
    qint64 transferLimit() const { return m_transferLimit; }
    int openSocketCount() const { return int(m_openSockets.size() + m_openingSockets.size()); }
    int relaySocketCount() const { return int(m_relaySockets.size()); }
    int keepAliveReplies() const { return m_keepAliveReplies; }
    // Stream sockets that read no more while their data waits for the messenger side to catch
    // up.
    int stalledStreamCount() const;
    // Whether the running operation's control socket waits for the answer to its last ping
    // (a stream's answer says nothing about it).
    bool controlAwaitingPong() const;
    // Sockets past their handshake, and relays the running operation counts as open.
    int establishedSocketCount() const { return int(m_openSockets.size()); }
    int openRelayCount() const;

private:
    friend class SyncOperation;

    // A call of the sync API; a 404 tells that the server predates it.
    QCoro::Task<QJsonObject> request(Endpoint endpoint, std::optional<QJsonObject> body = std::nullopt,
                                     std::optional<QueryItems> query = std::nullopt);
    // The same, with the code a 404 stands for.
    QCoro::Task<QJsonObject> call(Endpoint endpoint, std::optional<QJsonObject> body, std::optional<QueryItems> query,
                                  QString missing);
    QCoro::Task<QString> token();

    QCoro::Task<> execute(QString kind, QJsonObject members);
    QCoro::Task<> runOperation(QString kind, QJsonObject members);
    // Opens a WebSocket of this client; prepare connects its signals before any can fire.
    QCoro::Task<SyncSocket *> connectSocket(QUrl address, std::function<void(SyncSocket *)> prepare);
    // One relay the server asked for: a connection towards Telegram, a stream socket of the
    // operation, the bytes piped between them until either ends, then both closed.
    QCoro::Task<> relay(QString operationId, QString connectionId);
    // The relay's connection towards Telegram, direct or through the loopback proxy, held in
    // m_relaySockets from the start; none when the client went or was disconnected meanwhile.
    // One that cannot be opened is reported to the operation at once and thrown.
    QCoro::Task<QTcpSocket *> openRelayConnection(std::optional<int> proxyPort);
    // The stream socket for the relay and the pipe over it, until the pipe is over; `stream`
    // and `pipe` take them as soon as they exist, for relay() to close whatever happens.
    QCoro::Task<> pipeRelay(QTcpSocket *tcp, bool proxied, QString operationId, QString connectionId,
                            QPointer<SyncSocket> &stream, RelayPipe *&pipe);
    QCoro::Task<> closeSocket(SyncSocket *socket);

    QUrl m_baseUri;
    QNetworkAccessManager *m_network;
    QSet<SyncSocket *> m_openSockets;
    QSet<SyncSocket *> m_openingSockets;
    QHash<SyncSocket *, RelayPipe *> m_pipes;
    QSet<QTcpSocket *> m_relaySockets;
    bool m_disconnected = false;
    QString m_operationId;
    AccessTokenProvider m_tokenProvider;
    ProxyPortProvider m_proxyPort;
    std::optional<QString> m_route;
    qint64 m_transferLimit = 104857600;
    bool m_operationRunning = false;
    int m_keepAliveReplies = 0;
    SyncOperation *m_operation = nullptr;
};

// What the composition root gives PortalClient so that it builds its three connections here.
ChannelSyncHooks channelSyncHooks();

} // namespace korvath

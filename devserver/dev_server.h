#pragma once

#include "dev_certificates.h"
#include "dev_reply.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QWaitCondition>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <deque>
#include <functional>
#include <memory>

class QSslSocket;
class QThread;

namespace korvath::devserver {

class ServerCore;

// What the server received, for tests to assert on.
struct RecordedRequest
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    QJsonObject jsonBody() const;                    // empty when the body is not a JSON object
};

using RouteHandler = std::function<DevReply(const RecordedRequest &request)>;
// Takes a connection whose first request asks for a WebSocket upgrade; the handshake is still
// unread on the socket. Runs on the server's thread and owns the socket from then on.
using UpgradeHandler = std::function<void(QSslSocket *socket, const RecordedRequest &handshake)>;

// The local stand-in of the portal's API server: HTTPS on 127.0.0.1 with a throw-away CA,
// running on a thread of its own so that tests on the main thread never wait on it.
class DevServer
{
public:
    DevServer();
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns false (with errorString) on failure.
    bool start(quint16 port = 0);
    void stop();
    QString errorString() const;

    quint16 port() const;
    QUrl origin() const; // https://127.0.0.1:<port>
    QSslCertificate certificateAuthority() const;
    bool writeCertificateAuthority(const QString &path) const;

    static QString apiPath(const QString &action); // "/api/v1.0/" + action

    // Routes match the method ("*" for any) and the exact path. A one-shot reply is used
    // before the standing handler of the same route, in the order they were queued. A handler
    // replaced or removed from outside the server's thread is waited for if it is running
    // there: what it reaches (a stand-in going, its owner) stays whole until it returns.
    void route(const QByteArray &method, const QString &path, RouteHandler handler);
    // Callers waiting for running handlers to end (route, clearRoutes, setFallback).
    int handlersAwaited() const;
    void reply(const QByteArray &method, const QString &path, const DevReply &reply);
    void replyOnce(const QByteArray &method, const QString &path, const DevReply &reply);
    // Once, after the one-shot replies: the route's standing handler (or the fallback) runs,
    // what it changes applied and kept, and this reply goes in place of its answer (a 500
    // after applying).
    void replyOnceAfterHandling(const QByteArray &method, const QString &path, const DevReply &reply);
    // Once, after the one-shot replies: the route is served as ever, but its answer waits until
    // the gate is released (a write the client is busy with, answered by the stand-in itself).
    void holdOnce(const QByteArray &method, const QString &path, const QString &gate);
    void clearRoutes();
    // Called for requests no route matched; without it they get 404.
    void setFallback(RouteHandler handler);

    void releaseGate(const QString &gate);

    // Routes that only staff may use, each with the permissions any one of which opens it (1000
    // opens every one): their modules list them here, so that a test walks every one of them
    // with tokens that lack those permissions.
    struct StaffRoute
    {
        QString path;
        QList<qint64> permissions;
    };
    void addStaffRoute(const QString &path, const QList<qint64> &permissions);
    void removeStaffRoute(const QString &path);
    QList<StaffRoute> staffRoutes() const;

    // WebSocket upgrades go here (without one they get 404).
    void setUpgradeHandler(UpgradeHandler handler);
    // The thread that serves, and the certificates it serves with (for stand-ins beside it).
    QThread *thread() const;
    const DevCertificates &certificates() const { return m_certificates; }

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int requestCount(const QString &path) const;
    void clearRequests();

    // Number of connections the server has accepted so far.
    int connectionCount() const;
    // Connections that have ended so far, whoever closed them: with replies that never close
    // their connection, the ones the client closed.
    int closedConnectionCount() const;
    // Pieces the trickling replies have sent so far, all of them together.
    qint64 trickledPieces() const;
    // Replies sent compressed so far because their request asked for gzip. As a real host does,
    // the server compresses a reply when the request's Accept-Encoding takes gzip (Qt asks for
    // it unless told otherwise), never when it asks for the body as stored ("identity"); a
    // reply that is encoded already, shaped on the wire or written as is goes as it is
    // (DevReply::compressible()).
    int compressedReplyCount() const;

private:
    friend class ServerCore;
    DevReply dispatch(const RecordedRequest &request);
    void noteConnection();
    void noteClosedConnection();
    void noteTrickled();
    void compressAsAsked(const RecordedRequest &request, DevReply &reply);
    void upgrade(QSslSocket *socket, const QByteArray &head);
    // Called with m_mutex held, after a handler was replaced.
    void awaitHandlers();

    mutable QMutex m_mutex;
    struct Route
    {
        RouteHandler handler;
        std::deque<DevReply> once;
        std::deque<DevReply> afterHandling;
        std::deque<QString> holds;
    };
    QHash<QString, Route> m_routes; // key: method + ' ' + path
    RouteHandler m_fallback;
    // Handlers running on the server's thread, and their ends.
    int m_handling = 0;
    int m_awaiting = 0;
    QWaitCondition m_handled;
    UpgradeHandler m_upgrade;
    DevCertificates m_certificates;
    QList<RecordedRequest> m_requests;
    QList<StaffRoute> m_staffRoutes;
    int m_connections = 0;
    int m_closedConnections = 0;
    qint64 m_trickled = 0;
    int m_compressed = 0;

    std::unique_ptr<QThread> m_thread;
    ServerCore *m_core = nullptr;
    QSslCertificate m_authority;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace korvath::devserver

#pragma once

#include "core/net/endpoint.h"
#include "core/net/multipart_body.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;

namespace korvath {

class AbandonScope;
class HttpExchange;
class PortalGateway;
class SessionKeeper;

// The client's request core: one request from the endpoint to the decoded reply. It builds the
// address and the client headers, signs the request in (renewing a session about to lapse),
// caps and times the reply, maps every failure to the PortalFailure users see, and repeats a
// signed-in read answered 401 once under a renewed session of the same sign-in. What an
// endpoint needs of its own (the prediction identity, a larger cap, pictures among downloads,
// the whole reply, the message that ends the session) its description says.
//
// It belongs to the client and lives exactly as long: after every wait it looks whether the
// client still stands before it touches anything of its own.
class PortalTransport
{
public:
    // A coroutine names its options before it awaits the call: g++ 12 destroys a braced
    // temporary inside a co_await expression twice.
    struct RequestOptions
    {
        // The transport's own: call() sets it from the endpoint, request() the scope and the
        // repeat after a 401 its retry.
        bool authenticated = false;

        bool binary = false;
        std::optional<QJsonObject> body;
        std::optional<QByteArray> bodyText; // sent as it is, when the member order matters
        bool browserLogout = false;
        // Shared, never copied: the body (a private file, perhaps) has one owner.
        std::shared_ptr<const MultipartBody> multipart;
        std::optional<QueryItems> query;
        // The caller only reads, though the endpoint may be a post: a load may end it.
        bool reads = false;
        bool retry = true;
        // The caller's scope when the request started: abandoning it ends the request.
        std::shared_ptr<AbandonScope> scope;
    };

    struct Reply
    {
        QJsonValue data;
        QByteArray bytes;
    };

    // The network manager is the client's child: it goes only once the client has, so the
    // replies it drops then find the client gone.
    PortalTransport(PortalGateway &client, SessionKeeper &sessions, QNetworkAccessManager *network, QUrl baseUri);

    // The endpoint's request with what goes with it: the endpoint says the method, the session
    // and whether it only reads, and the reply's data is checked against its shape. A body on a
    // get or a delete is the caller's mistake: std::logic_error, and nothing is sent.
    QCoro::Task<Reply> call(Endpoint endpoint, RequestOptions options);
    // The reply's data of call().
    QCoro::Task<QJsonValue> callData(Endpoint endpoint, RequestOptions options);
    // A file: the endpoint's binary reply, asked for and taken only whole, as it is stored
    // (HttpExchange::Limits::whole).
    QCoro::Task<QByteArray> download(Endpoint endpoint, QueryItems query);

    // What each request under way has read of its reply so far (for tests and diagnostics).
    QList<qint64> runningReads() const;
    // How many requests under way are opening a connection of their own (for tests and
    // diagnostics).
    int openingConnections() const;

private:
    // Takes the caller's abandon scope now, before anything waits.
    QCoro::Task<Reply> request(Endpoint endpoint, RequestOptions options);
    // The same for a request begun under the session generation `noted`.
    QCoro::Task<Reply> requestUnder(int noted, Endpoint endpoint, RequestOptions options);
    // One attempt: the prediction identity when the endpoint wants it, the request sent, its
    // reply awaited and read, and the one renewed repeat of a signed-in read answered 401.
    QCoro::Task<Reply> send(int noted, Endpoint endpoint, RequestOptions options);
    // The address and every header; `tokenSent` takes the session's token when one goes.
    QNetworkRequest outgoing(int noted, const Endpoint &endpoint, const RequestOptions &options, const QString &identity,
                             QString &tokenSent) const;
    // Waits for the exchange to end, within its limits and under the same session.
    QCoro::Task<> received(HttpExchange &exchange, int noted, bool authenticated, bool reads);
    // The one repeat of a signed-in read answered 401: the same request, whole, under a
    // renewed session of the same sign-in, with its retry spent.
    QCoro::Task<Reply> repeatRenewed(int noted, Endpoint endpoint, RequestOptions options, QString tokenSent);

    PortalGateway &m_client;
    SessionKeeper &m_sessions;
    QNetworkAccessManager *m_network;
    QUrl m_baseUri;
    // The exchanges of the requests under way; each goes with its request.
    std::vector<QPointer<HttpExchange>> m_running;
};

} // namespace korvath

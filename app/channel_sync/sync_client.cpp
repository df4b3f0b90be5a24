/*
 * Talks to the channel-sync server: each operation builds a query or JSON body and goes through
 * call(), which fetches the token, runs the HTTP exchange and returns the reply's object.
 * Transport failures, refused statuses and server error codes leave call() as SyncError codes. The
 * route settled by settleRoute() is shared state that the queue operations add to what they send,
 * so it should be settled before them. The client can be destroyed during a wait, so call() checks
 * for that before it touches a member again.
 */
#include "channel_sync/sync_client.h"

#include "channel_sync/channel_sync_endpoints.h"
#include "channel_sync/sync_socket.h"
#include "channel_sync/telegram_route.h"
#include "core/net/http_exchange.h"
#include "core/net/portal_client.h"
#include "core/net/sync_error.h"
#include "core/state/abandon_scope.h"
#include "core/state/app_config.h"
#include "core/state/work_under_way.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// Whole seconds from a "retry-after" header; a date or anything else counts as none.
int retryAfterSeconds(const QByteArray &value)
{
    // Nine digits at most, so the largest value, 999999999, still fits an int. " 30 " gives 30,
    // while "-5" and an HTTP date give 0.
    const QByteArray text = value.trimmed();
    if (text.isEmpty() || text.size() > 9)
        return 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return 0;
    }
    return text.toInt();
}

// A free coroutine, so that its frame owns the pointer it uses.
QCoro::Task<QString> tokenOfPortal(QPointer<PortalClient> client)
{
    if (!client)
        throw SyncError(u"SESSION_EXPIRED"_s);
    co_return co_await client->syncToken();
}

} // namespace

SyncClient::SyncClient(const QString &baseAddress, AccessTokenProvider tokenProvider, QObject *parent)
    : QObject(parent), m_baseUri(baseAddress, QUrl::StrictMode), m_network(new QNetworkAccessManager(this)),
      m_tokenProvider(std::move(tokenProvider)), m_proxyPort(&desktopProxyPort)
{
    // Only an https address with a host is accepted, without user info, query or fragment. The
    // constructor throws otherwise, so whoever creates a client has to expect that.
    if (!m_baseUri.isValid() || m_baseUri.scheme() != u"https"_s || m_baseUri.host().isEmpty()
        || !m_baseUri.userInfo().isEmpty() || m_baseUri.hasQuery() || m_baseUri.hasFragment())
        throw SyncError(u"CONFIGURATION_REQUIRED"_s);
    // Switches off the network manager's own transfer timeout; the limits given to each
    // HttpExchange apply instead.
    m_network->setTransferTimeout(0);
    // A redirect is not followed, so a 3xx status ends in call() as an error like other statuses
    // outside 200 to 299.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SyncClient::~SyncClient()
{
    // abort() closes a socket at once and discards unsent data, where a graceful close would wait
    // for it to be written.
    for (QTcpSocket *socket : std::as_const(m_relaySockets))
        socket->abort();
}

// Without a provider the token is empty, and call() then sends no authorization header.
QCoro::Task<QString> SyncClient::token()
{
    if (!m_tokenProvider)
        co_return QString();
    co_return co_await m_tokenProvider();
}

// A 404 for an ordinary endpoint is taken to mean that the server is too old to know it; status()
// passes another code for the same reply.
QCoro::Task<QJsonObject> SyncClient::request(Endpoint endpoint, std::optional<QJsonObject> body, std::optional<QueryItems> query)
{
    return call(endpoint, std::move(body), std::move(query), u"SYNC_SERVER_UPDATE_REQUIRED"_s);
}

QCoro::Task<QJsonObject> SyncClient::call(Endpoint endpoint, std::optional<QJsonObject> body, std::optional<QueryItems> query,
                                          QString missing)
{
    QPointer<SyncClient> self(this);
    // The caller's scope, taken before anything waits: a caller that gives up ends the request.
    const std::shared_ptr<AbandonScope> scope = AbandonScope::currentFor(endpoint.reads());
    QString bearer;
    try {
        bearer = co_await token();
    } catch (const SyncError &) {
        // A SyncError from the token provider keeps its own code, such as an expired session;
        // other exceptions are reduced to an unreachable server.
        throw;
    } catch (...) {
        throw SyncError(u"SERVER_UNREACHABLE"_s);
    }
    if (!self)
        throw SyncError(u"SERVER_UNREACHABLE"_s);

    QNetworkRequest request(endpoint.address(m_baseUri, query));
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    if (!bearer.isEmpty())
        request.setRawHeader("authorization", "Bearer " + bearer.toUtf8());
    QByteArray payload;
    if (body) {
        request.setRawHeader("content-type", "application/json; charset=utf-8");
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    HttpExchange::Limits limits;
    limits.openMs = 15000;
    limits.replyStartMs = 30000;
    limits.idleMs = 30000;
    limits.cap = 65536;
    // Its answers are small JSON objects, never a stream: the body's floor holds for them as
    // for the portal's, which bounds such a body to one window.
    // What a page waits for while it runs, as for any request to the portal.
    const WorkUnderWay::Scope underWay;
    // The exchange is a child of this client and dies with it, so after the wait both pointers are
    // checked before either object is used.
    auto *exchange = new HttpExchange(m_network, request, endpoint.verb(), payload, limits, this);
    QPointer<HttpExchange> guard(exchange);
    const AbandonScope::Enlistment enlisted = exchange->abortedWith(scope);
    exchange->start();
    co_await exchange->untilFinished();
    if (!self || !guard)
        throw SyncError(u"SERVER_UNREACHABLE"_s);
    // Deletion is deferred to the event loop, so the exchange can still be read below, where its
    // body is held by reference. This relies on there being no further co_await in this function,
    // and it also frees the exchange when a later line throws.
    exchange->deleteLater();

    switch (exchange->failure()) {
    case HttpExchange::Failure::None:
        break;
    case HttpExchange::Failure::TimedOut:
        throw SyncError(u"NETWORK_TIMEOUT"_s);
    case HttpExchange::Failure::Tls:
        throw SyncError(u"TLS_FAILED"_s);
    case HttpExchange::Failure::TooLarge:
    case HttpExchange::Failure::NotWhole:
        throw SyncError(u"INVALID_RESPONSE"_s);
    case HttpExchange::Failure::Transport:
    case HttpExchange::Failure::Aborted:
        throw SyncError(u"SERVER_UNREACHABLE"_s);
    }

    const int status = exchange->status();
    // These statuses are decided before the body is parsed, so an error page that is not JSON
    // cannot hide their meaning.
    if (status == 404)
        throw SyncError(missing);
    if (status == 401)
        throw SyncError(u"SESSION_EXPIRED"_s);
    if (status == 403)
        throw SyncError(u"PERMISSION_DENIED"_s);

    QJsonObject object;
    const QByteArray &bytes = exchange->body();
    // An empty body counts as an empty object: a success returns it as it is, and an error status
    // ends as SERVER_UNREACHABLE for lack of a code.
    if (!bytes.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throw SyncError(u"SERVER_UNREACHABLE"_s);
        if (!document.isObject())
            throw SyncError(u"INVALID_RESPONSE"_s);
        object = document.object();
    }
    if (status >= 200 && status <= 299)
        co_return object;
    const QJsonValue code = object.value(u"code"_s);
    if (object.contains(u"code"_s) && !code.isString())
        throw SyncError(u"SERVER_UNREACHABLE"_s);
    // The server's own code is passed on. A 429 with the code "BUSY" and "retry-after: 30" becomes
    // a SyncError of "BUSY" and 30 seconds.
    throw SyncError(code.isString() ? code.toString() : u"SERVER_UNREACHABLE"_s,
                    retryAfterSeconds(exchange->rawHeader("retry-after")));
}

QCoro::Task<QJsonObject> SyncClient::status()
{
    // Only a server without sync answers its status with 404.
    return call(channel_sync::endpoints::status, std::nullopt, std::nullopt, u"SYNC_NOT_ENABLED"_s);
}

std::optional<QString> SyncClient::defaultRouteKey(const QList<QJsonObject> &routes)
{
    for (const QJsonObject &route : routes) {
        // Only a JSON true counts, not 1 or "true", and the first such route wins.
        if (route.value(u"isDefault"_s) == QJsonValue(true))
            return route.value(u"key"_s).toString();
    }
    return std::nullopt;
}

// An explicit choice is kept without being looked up in the list; the default is used only when
// there is none. The result is stored even when it is empty.
std::optional<QString> SyncClient::settleRoute(std::optional<QString> chosen, const QList<QJsonObject> &routes)
{
    if (!chosen)
        chosen = defaultRouteKey(routes);
    setRoute(chosen);
    return chosen;
}

QCoro::Task<QList<QJsonObject>> SyncClient::routes()
{
    const QJsonObject reply = co_await request(channel_sync::endpoints::routes);
    const QJsonValue items = reply.value(u"items"_s);
    // A malformed list raises std::runtime_error rather than a sync code, and one entry that is
    // not an object rejects the whole list.
    if (!items.isArray())
        throw std::runtime_error("routes reply has no list of items");
    QList<QJsonObject> routes;
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isObject())
            throw std::runtime_error("a route is not an object");
        routes.append(item.toObject());
    }
    co_return routes;
}

QCoro::Task<QJsonObject> SyncClient::queue(qint64 after, bool review)
{
    QueryItems query{{u"after"_s, QString::number(after)}, {u"review"_s, review ? u"true"_s : u"false"_s}};
    // With no route settled the parameter is left out rather than sent empty; dismiss() and
    // retryQueue() do the same with their bodies.
    if (m_route)
        query.append({u"route"_s, *m_route});
    co_return co_await request(channel_sync::endpoints::queue, std::nullopt, std::move(query));
}

QCoro::Task<bool> SyncClient::claimHourly()
{
    const QJsonObject reply = co_await request(channel_sync::endpoints::hourlyClaim);
    // A missing or non-boolean "claimed" counts as not claimed.
    co_return reply.value(u"claimed"_s) == QJsonValue(true);
}

QCoro::Task<> SyncClient::dismiss(QJsonArray eventIds)
{
    QJsonObject body{{u"eventIds"_s, eventIds}};
    if (m_route)
        body.insert(u"route"_s, *m_route);
    co_await request(channel_sync::endpoints::queueDismissal, body);
}

QCoro::Task<> SyncClient::retryQueue(QJsonArray eventIds)
{
    QJsonObject body{{u"eventIds"_s, eventIds}};
    if (m_route)
        body.insert(u"route"_s, *m_route);
    co_await request(channel_sync::endpoints::queueRetry, body);
}

// Gives null for a null connection or one of another class.
SyncClient *SyncClient::of(ChannelSyncConnection *connection)
{
    return dynamic_cast<SyncClient *>(connection);
}

void SyncClient::startDisconnect()
{
    disconnect();
}

ChannelSyncHooks channelSyncHooks()
{
    return {
        [](PortalClient *owner) -> ChannelSyncConnection * {
            // The token provider holds a guarded pointer, so a portal client that is gone yields
            // SESSION_EXPIRED instead of a dangling access. The new client is a child of the
            // owner, which therefore deletes it.
            QPointer<PortalClient> client(owner);
            return new SyncClient(
                owner->baseUri().toString(QUrl::FullyEncoded),
                [client] { return tokenOfPortal(client); },
                owner);
        },
    };
}

} // namespace korvath

/*
 * Runs an HTTPS server for tests on a thread of its own, answering from routes that the tests set
 * from theirs. ServerCore takes each request, has DevServer::dispatch record it and pick a reply,
 * has that compressed if the client asked for it, and sends it at once, after a delay or when its
 * gate is released. The mutex guards the routes, recordings and counters that both threads use.
 * Sockets and waiting replies belong to the server thread alone, so releaseGate and stop hand
 * their work over to it.
 */
#include "dev_server.h"

#include "dev_certificates.h"
#include "dev_event_stream.h"
#include "dev_listener.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <tuple>

namespace korvath::devserver {

namespace {

// A code outside the table still gets a phrase: 599 goes out as "HTTP/1.1 599 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 418: return "I'm a teapot";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// A method outside the table is recorded as "UNKNOWN"; a route set for "*" still serves it.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Setting and lookup must both build their keys here. GET on /a gives "GET /a", and the route for
// any method is kept under "* /a".
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

// Whether an Accept-Encoding value takes gzip: named, or "*", without a weight of 0.
bool takesGzip(const QByteArray &accepted)
{
    // Unset means not mentioned, which has to stay apart from refused (false).
    std::optional<bool> gzip;
    std::optional<bool> anything;
    for (const QByteArray &item : accepted.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.value(0).trimmed().toLower();
        bool weighted = true;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // Lowercased so that "Q=0" counts too. A weight that isn't a number converts to 0 and
            // so refuses the coding.
            const QByteArray parameter = parts.at(i).trimmed().toLower();
            if (parameter.startsWith("q="))
                weighted = parameter.mid(2).toDouble() > 0;
        }
        if (coding == "gzip" || coding == "x-gzip")
            gzip = weighted;
        else if (coding == "*")
            anything = weighted;
    }
    // What is said of gzip by name beats the wildcard: "gzip;q=0, *" gives false, "br, *;q=0.5"
    // gives true, and "br" alone or an empty value gives false.
    return gzip.value_or(anything.value_or(false));
}

} // namespace

// When a header is repeated, the first one wins.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header sent with an empty value from one not sent, which header() returns alike.
bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QJsonObject RecordedRequest::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

// Lives on the server thread. Every reply is written by hand so that tests can make it
// late, short, stalled or cut off.
class ServerCore : public QAbstractHttpServer
{
public:
    explicit ServerCore(DevServer *owner) : m_owner(owner) {}

    // Taking the entries out of the hashes means a reply goes once, and a release is not
    // remembered: what comes to wait on the gate later needs another. The stalled bodies are taken
    // after the held replies are sent, so a held reply that stalls on this same gate goes on
    // within this call, unless its head trickles.
    void releaseGate(const QString &gate)
    {
        auto held = m_held.take(gate);
        for (auto &[socket, reply] : held) {
            if (socket)
                sendReply(socket, reply);
        }
        const auto stalled = m_stalled.take(gate);
        for (const auto &[socket, reply, from] : stalled) {
            if (socket)
                finishBody(socket, reply, from);
        }
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // A kept-alive connection brings many requests on one socket; the mark makes it count
        // once.
        if (!socket->property("korvath.seen").toBool()) {
            socket->setProperty("korvath.seen", true);
            m_owner->noteConnection();
            DevServer *owner = m_owner;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [owner] { owner->noteClosedConnection(); });
        }
        RecordedRequest recorded;
        recorded.method = methodName(request.method());
        recorded.path = request.url().path();
        recorded.query = request.query();
        recorded.headers = request.headers();
        recorded.body = request.body();

        // Runs the route's handler right here, so a slow handler holds up the other connections on
        // this thread.
        DevReply reply = m_owner->dispatch(recorded);
        // Done before any waiting, so a gated or delayed reply counts as compressed even if its
        // client leaves before it goes.
        m_owner->compressAsAsked(recorded, reply);
        QPointer<QTcpSocket> guard(socket);
        // The gate goes before the delay: a reply with both waits for the gate only, since
        // releaseGate sends it directly.
        if (!reply.gate.isEmpty()) {
            m_held[reply.gate].append({guard, reply});
        } else if (reply.delayMs > 0) {
            QTimer::singleShot(reply.delayMs, socket, [this, guard, reply] {
                if (guard)
                    sendReply(guard, reply);
            });
        } else {
            sendReply(socket, reply);
        }
        // True tells the base class that the request is taken care of, even when the answer goes
        // out later.
        return true;
    }

    // handleRequest takes every request, so the 404 for an unknown path comes from dispatch, not
    // from here.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        socket->abort();
    }

private:
    // Builds the status line and headers and settles how the client finds the end of the body: by
    // chunks for an event stream, by the close when no length is given, otherwise by
    // Content-Length. A declaredLength of 0 or more replaces the real size: 500 declared for a
    // 100-byte body leaves the client waiting for 400 more.
    static QByteArray head(const DevReply &reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        if (reply.events)
            head += "Transfer-Encoding: chunked\r\n";
        else if (reply.omitContentLength)
            head += "Connection: close\r\n";
        else
            head += "Content-Length: " + QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size())
                + "\r\n";
        head += "\r\n";
        return head;
    }

    // Sends the bytes a piece at a time, `ms` apart, then goes on with `then`. The timer goes
    // with the socket, and stops as soon as the client has gone.
    void trickle(QTcpSocket *socket, QByteArray bytes, int ms, qsizetype piece, std::function<void(QTcpSocket *)> then)
    {
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guard(socket);
        // Shared because the lambda's own captures are const, while the count must last from one
        // tick to the next.
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, guard, bytes, piece, sent, then] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                timer->deleteLater();
                return;
            }
            // The end is noticed one tick after the last piece: 5 bytes in pieces of 2 go as 2, 2
            // and 1, and the fourth tick calls `then`. Empty input gets there on the first tick.
            // The piece must be above 0, or the count never moves.
            if (*sent == bytes.size()) {
                // Deleted later, not now, because this code runs inside the timer's own signal.
                timer->deleteLater();
                then(guard);
                return;
            }
            guard->write(bytes.mid(*sent, piece));
            *sent = qMin(*sent + piece, bytes.size());
            // Pushes each piece out by itself; left in the buffer, several could reach the client
            // together.
            guard->flush();
            m_owner->noteTrickled();
        });
        timer->start(ms);
    }

    // Cut the connection once everything queued so far has left, so the client sees the
    // partial body before the reset.
    static void dropWhenFlushed(QTcpSocket *socket)
    {
        // A TLS socket has two buffers, the plain bytes not yet encrypted and the encrypted ones
        // not yet sent. Both must be empty, since abort() throws away what is left in them.
        auto *ssl = qobject_cast<QSslSocket *>(socket);
        auto pending = [socket, ssl] {
            return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
        };
        socket->flush();
        // With nothing left to send, no further written signal may come to trigger the check
        // below.
        if (pending() == 0) {
            socket->abort();
            return;
        }
        auto check = [socket, pending] {
            if (pending() == 0)
                socket->abort();
        };
        // Either buffer can be the last to empty, so both signals run the check.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, check);
        if (ssl)
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, socket, check);
    }

    // Sends the body from offset `from`, which is 0 for a reply that never stalled. dropAfter
    // counts from the start of the body, not from `from`: with dropAfter 100 and `from` 40, 60
    // more bytes go before the cut. A dropAfter of 0 lets the head out and nothing of the body.
    void finishBody(QTcpSocket *socket, const DevReply &reply, qint64 from)
    {
        const QByteArray &body = reply.body;
        if (reply.dropAfter >= 0 && reply.dropAfter >= from) {
            socket->write(body.mid(from, reply.dropAfter - from));
            dropWhenFlushed(socket);
            return;
        }
        if (reply.events) {
            // Attached before its first bytes go: what a test sends in answer to them (a cut, an
            // end) must find the connection, however the threads are scheduled.
            reply.events->attach(socket, this);
            socket->write(DevEventStream::chunk(body.mid(from)));
            socket->flush();
            return;
        }
        // Without a length only the close marks the end of the body; disconnectFromHost() still
        // sends what is queued first.
        socket->write(body.mid(from));
        if (reply.omitContentLength)
            socket->disconnectFromHost();
    }

    // Immediate, delayed and gated replies all go out through here. dropBeforeHeaders beats every
    // other setting, as nothing may be written before that cut.
    void sendReply(QTcpSocket *socket, const DevReply &reply)
    {
        if (reply.dropBeforeHeaders) {
            socket->abort();
            return;
        }
        if (reply.headTrickleMs > 0) {
            // One byte per tick, so a 100-byte head at 10 ms takes about a second. The reply is
            // captured by value because the caller's may be gone when the body's turn comes.
            trickle(socket, head(reply), reply.headTrickleMs, 1, [this, reply](QTcpSocket *open) { sendBody(open, reply); });
            return;
        }
        socket->write(head(reply));
        sendBody(socket, reply);
    }

    // Picks how the body goes once the head is out. Trickling comes first, so a trickled body
    // takes no notice of stallAfter or dropAfter; a negative stallAfter means no stall.
    void sendBody(QTcpSocket *socket, const DevReply &reply)
    {
        if (reply.trickleMs > 0) {
            trickle(socket, reply.body, reply.trickleMs, reply.tricklePiece, [](QTcpSocket *) {});
            return;
        }
        if (reply.stallAfter < 0) {
            finishBody(socket, reply, 0);
            return;
        }
        // For a 10-byte body with stallAfter 4, dropAfter 6 sends 4 bytes, stalls, then sends 2
        // and cuts; dropAfter 3 sends 3 and cuts without stalling. A stallAfter of 50 is brought
        // down to 10.
        const qint64 first = qMin<qint64>(reply.stallAfter, reply.body.size());
        const qint64 untilDrop = reply.dropAfter >= 0 ? qMin(first, reply.dropAfter) : first;
        socket->write(reply.body.left(untilDrop));
        if (reply.dropAfter >= 0 && reply.dropAfter <= first) {
            dropWhenFlushed(socket);
            return;
        }
        // The client must have the first part in hand while the stall lasts.
        socket->flush();
        // A stall gate goes before stallMs, which is then not looked at.
        if (!reply.stallGate.isEmpty()) {
            m_stalled[reply.stallGate].append({QPointer<QTcpSocket>(socket), reply, first});
            return;
        }
        if (reply.stallMs < 0)
            return; // held until the client gives up
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.stallMs, socket, [this, guard, reply, first] {
            if (guard)
                finishBody(guard, reply, first);
        });
    }

    // Not owned. It outlives the core, because DevServer::stop() deletes the core first.
    DevServer *m_owner;
    // Replies of which nothing has been sent yet, by gate. The socket pointer turns null when its
    // client's socket is deleted. Used on the server thread only, hence no lock.
    QHash<QString, QList<QPair<QPointer<QTcpSocket>, DevReply>>> m_held;
    // Bodies stopped midway, with the offset to go on from.
    QHash<QString, QList<std::tuple<QPointer<QTcpSocket>, DevReply, qint64>>> m_stalled;
};

DevServer::DevServer() = default;

// The thread must have ended before the members it uses go, and Qt aborts the program when a
// running QThread is destroyed.
DevServer::~DevServer()
{
    stop();
}

// Builds the core on the new thread, so that it and its sockets live where they are served. A
// failure to listen takes the thread down again, which leaves the object ready for another try.
bool DevServer::start(quint16 port)
{
    // Already running: the port asked for now is ignored.
    if (m_core)
        return true;
    DevCertificates certificates;
    try {
        certificates = DevCertificates::ofThisProcess();
    } catch (const std::exception &error) {
        m_error = QString::fromUtf8(error.what());
        return false;
    }
    m_authority = certificates.authority;
    m_certificates = certificates;

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("korvath-devserver"));
    m_thread->start();

    quint16 bound = 0;
    // Gives invokeMethod an object that lives on the new thread, so the lambda runs there. It is
    // deleted there too, as its last step.
    auto *holder = new QObject;
    holder->moveToThread(m_thread.get());
    // The blocking call is what allows capturing locals by reference: this frame stays until the
    // lambda is done, and m_core and `bound` are set when it returns.
    QMetaObject::invokeMethod(
        holder,
        [&, holder] {
            auto *core = new ServerCore(this);
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(certificates.server);
            tls.setPrivateKey(certificates.serverKey);
            tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients don't present certificates
            auto *listener = new DevListener(
                tls, [this](QSslSocket *socket, const QByteArray &head) { upgrade(socket, head); }, core);
            if (listener->listen(QHostAddress::LocalHost, port)) {
                core->bind(listener);
                // Asked of the listener because port 0 lets the system choose.
                bound = listener->serverPort();
                m_core = core;
            } else {
                delete core;
            }
            delete holder;
        },
        Qt::BlockingQueuedConnection);
    if (!m_core) {
        m_error = QStringLiteral("could not listen on 127.0.0.1:%1").arg(port);
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
        return false;
    }
    m_port = bound;
    return true;
}

// Order matters: the core is deleted on its own thread while that still runs its event loop, and
// only then does the thread quit. Must not be called from the server thread, where the blocking
// call would wait for itself. Routes, recorded requests and counters stay, so they can be read
// afterwards.
void DevServer::stop()
{
    if (!m_thread)
        return;
    if (m_core) {
        ServerCore *core = m_core;
        QMetaObject::invokeMethod(core, [core] { delete core; }, Qt::BlockingQueuedConnection);
        m_core = nullptr;
    }
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}

QString DevServer::errorString() const
{
    return m_error;
}

// 0 until a start has succeeded.
quint16 DevServer::port() const
{
    return m_port;
}

QUrl DevServer::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

QSslCertificate DevServer::certificateAuthority() const
{
    return m_authority;
}

bool DevServer::writeCertificateAuthority(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // QFile buffers, so a failing write may show only in flush().
    return file.write(m_authority.toPem()) >= 0 && file.flush();
}

QString DevServer::apiPath(const QString &action)
{
    return QStringLiteral("/api/v1.0/") + action;
}

// Replaces the standing handler only; one-shot replies and holds already queued for the route
// stay.
void DevServer::route(const QByteArray &method, const QString &path, RouteHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_routes[routeKey(method, path)].handler = std::move(handler);
    awaitHandlers();
}

// Waits until no handler is running at all, not just the replaced one. The wait gives up m_mutex
// meanwhile, which dispatch needs to count its handler as ended.
void DevServer::awaitHandlers()
{
    // A handler calling back from the server's own thread would wait for itself.
    if (m_handling == 0 || !m_thread || QThread::currentThread() == m_thread.get())
        return;
    ++m_awaiting;
    // Checked again after each wake-up, since another request may have started a handler by then.
    while (m_handling > 0)
        m_handled.wait(&m_mutex);
    --m_awaiting;
}

// Gets through while a caller is waiting, because that wait has released the mutex.
int DevServer::handlersAwaited() const
{
    QMutexLocker lock(&m_mutex);
    return m_awaiting;
}

void DevServer::reply(const QByteArray &method, const QString &path, const DevReply &reply)
{
    route(method, path, [reply](const RecordedRequest &) { return reply; });
}

// Replaces no handler, so there is nothing to wait for. It may create a route without a handler;
// once its queue is empty, dispatch looks on to "*" and the fallback.
void DevServer::replyOnce(const QByteArray &method, const QString &path, const DevReply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_routes[routeKey(method, path)].once.push_back(reply);
}

void DevServer::replyOnceAfterHandling(const QByteArray &method, const QString &path, const DevReply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_routes[routeKey(method, path)].afterHandling.push_back(reply);
}

// The gate needs a name, as dispatch takes an empty one for no hold.
void DevServer::holdOnce(const QByteArray &method, const QString &path, const QString &gate)
{
    QMutexLocker lock(&m_mutex);
    m_routes[routeKey(method, path)].holds.push_back(gate);
}

// Drops queued replies and holds along with the handlers, but keeps the fallback, the upgrade
// handler and the staff routes.
void DevServer::clearRoutes()
{
    QMutexLocker lock(&m_mutex);
    m_routes.clear();
    awaitHandlers();
}

// An empty function takes the fallback away, and unmatched requests get 404 again.
void DevServer::setFallback(RouteHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_fallback = std::move(handler);
    awaitHandlers();
}

// Only queued, so this returns before the replies go out; the sockets may be used on their own
// thread alone.
void DevServer::releaseGate(const QString &gate)
{
    if (!m_core)
        return;
    ServerCore *core = m_core;
    QMetaObject::invokeMethod(core, [core, gate] { core->releaseGate(gate); }, Qt::QueuedConnection);
}

QList<RecordedRequest> DevServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Compares the path without its query, whatever the method, and keeps the order of arrival.
QList<RecordedRequest> DevServer::requestsTo(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    QList<RecordedRequest> matching;
    for (const auto &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

int DevServer::requestCount(const QString &path) const
{
    return int(requestsTo(path).size());
}

void DevServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

// Does not wait for a running upgrade handler, since upgrades are not counted in m_handling.
void DevServer::setUpgradeHandler(UpgradeHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_upgrade = std::move(handler);
}

void DevServer::addStaffRoute(const QString &path, const QList<qint64> &permissions)
{
    QMutexLocker lock(&m_mutex);
    m_staffRoutes.append({path, permissions});
}

// Removes every entry with this path, should it have been added more than once.
void DevServer::removeStaffRoute(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_staffRoutes.removeIf([&path](const StaffRoute &route) { return route.path == path; });
}

QList<DevServer::StaffRoute> DevServer::staffRoutes() const
{
    QMutexLocker lock(&m_mutex);
    return m_staffRoutes;
}

// Null before start and after stop.
QThread *DevServer::thread() const
{
    return m_thread.get();
}

// Does for an upgrade what handleRequest and dispatch do for a request, from the raw head: "GET
// /ws?x=1 HTTP/1.1" gives method GET, path /ws and query x=1.
void DevServer::upgrade(QSslSocket *socket, const QByteArray &head)
{
    noteConnection();
    // The handshake is recorded like any request, so tests see what it carried.
    RecordedRequest recorded;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    recorded.method = first.value(0);
    const QUrl target(QString::fromLatin1(first.value(1)));
    recorded.path = target.path();
    recorded.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            recorded.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Copied under the lock and called outside it, so that the handler can call back into this
    // object without blocking on the mutex.
    UpgradeHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(recorded);
        handler = m_upgrade;
    }
    if (handler) {
        handler(socket, recorded);
        return;
    }
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

// A connection counts from its first request or its upgrade.
int DevServer::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

int DevServer::closedConnectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_closedConnections;
}

qint64 DevServer::trickledPieces() const
{
    QMutexLocker lock(&m_mutex);
    return m_trickled;
}

int DevServer::compressedReplyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_compressed;
}

// Changes the reply in place, one-shot replies included, as it runs on whatever dispatch returned.
// The lock is taken only to count, so other threads don't wait for the compression.
void DevServer::compressAsAsked(const RecordedRequest &request, DevReply &reply)
{
    if (!reply.compressible() || !takesGzip(request.header("Accept-Encoding")))
        return;
    reply.gzipped();
    QMutexLocker lock(&m_mutex);
    ++m_compressed;
}

void DevServer::noteClosedConnection()
{
    QMutexLocker lock(&m_mutex);
    ++m_closedConnections;
}

void DevServer::noteTrickled()
{
    QMutexLocker lock(&m_mutex);
    ++m_trickled;
}

void DevServer::noteConnection()
{
    QMutexLocker lock(&m_mutex);
    ++m_connections;
}

// With reply A from replyOnce, B from replyOnceAfterHandling and a hold all queued on one route,
// the first request gets A and runs no handler. The second runs the handler, but B goes out, and
// waits at the gate, since both queues give up an entry at once. The third gets the handler's own
// answer.
DevReply DevServer::dispatch(const RecordedRequest &request)
{
    RouteHandler handler;
    std::optional<DevReply> instead;
    QString hold;
    {
        // Recorded before any answer exists, so a client that has its reply can count on finding
        // the request here.
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        // What is set once for the request's method goes before what is set for any method;
        // the handler is the first route's that has one (a hold for one method of a route
        // served for any method is served by that route).
        bool taken = false;
        for (const QByteArray &method : {request.method, QByteArray("*")}) {
            auto found = m_routes.find(routeKey(method, request.path));
            if (found == m_routes.end())
                continue;
            // Once the exact method has supplied something, the pass for "*" only looks for a
            // handler and leaves its queues for later requests.
            if (!taken) {
                if (!found->once.empty()) {
                    DevReply next = found->once.front();
                    found->once.pop_front();
                    return next;
                }
                if (!found->afterHandling.empty()) {
                    instead = found->afterHandling.front();
                    found->afterHandling.pop_front();
                }
                if (!found->holds.empty()) {
                    hold = found->holds.front();
                    found->holds.pop_front();
                }
                taken = instead || !hold.isEmpty();
            }
            // This also ends the search: while the exact method has a handler, what is queued
            // under "*" is not reached.
            if (found->handler) {
                handler = found->handler;
                break;
            }
        }
        if (!handler)
            handler = m_fallback;
        // Counted under the same lock that copied the handler, so awaitHandlers can't miss one
        // that is picked but not yet running.
        if (handler)
            ++m_handling;
    }
    // Handlers run unlocked: they may call back into this object.
    if (handler) {
        // A scope guard, so the count also falls when the handler throws; otherwise waiting
        // callers would never wake.
        const auto ended = qScopeGuard([this] {
            QMutexLocker lock(&m_mutex);
            if (--m_handling == 0)
                m_handled.wakeAll();
        });
        DevReply answer = handler(request);
        if (instead)
            answer = *instead;
        // Put on the final answer, so it also holds a reply that took the handler's place.
        if (!hold.isEmpty())
            answer.withGate(hold);
        return answer;
    }
    return DevReply::raw(404, "not found", "text/plain");
}

} // namespace korvath::devserver

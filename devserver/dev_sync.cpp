/*
 * Answers the channel-sync HTTP calls from scripted state and records what the operations and
 * their sockets did. A POST to "operations" stores the operation with a copy of the current plan
 * and returns its id. The runtime looks both up when the client opens the operation's sockets,
 * notes streams and frame logs here, and ends with finishOperation, which turns the plan's outcome
 * into the "latest" and "lastSuccess" of the status reply. Plans and one-time replies must
 * therefore be set before the request they are meant for. A non-recursive mutex guards this state
 * between the server's thread and other callers.
 */
#include "dev_sync.h"

#include "dev_sync_runtime.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>

namespace korvath::devserver {

namespace {

const QString syncPrefix = QStringLiteral("/api/v1.0/Bot/ChannelSync/");
// The constructor and the destructor both walk this list, so a call added here is registered and
// taken down together. It also needs its own branch in handle(), which otherwise answers it with
// 404.
const char *const syncCalls[] = {"status", "routes", "queue", "automatic/claim", "queue/dismiss", "queue/retry", "operations"};

DevReply syncJson(int status, const QJsonObject &body)
{
    return DevReply::raw(status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

QString syncNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

// The runtime gets `this` before the constructor's body has run and may only store it at that
// point. The routes and the upgrade handler, through which requests reach both objects, are set
// last.
DevSync::DevSync(DevServer &server, const DevTokens &tokens, quint16 botApiPort, QString botApiHost)
    : m_server(server), m_tokens(tokens),
      m_runtime(new DevSyncRuntime(this, server, botApiPort, std::move(botApiHost)))
{
    m_routes = QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("telegram-bale")},
                                      {QStringLiteral("source"), QStringLiteral("Telegram")},
                                      {QStringLiteral("target"), QStringLiteral("Bale")},
                                      {QStringLiteral("isDefault"), true}}};
    for (const char *call : syncCalls) {
        const QString path = syncPrefix + QLatin1StringView(call);
        // The route takes every HTTP method, so handle() has to tell GET from POST itself; a known
        // path with the wrong method ends in its final 404.
        server.route("*", path, [this](const RecordedRequest &request) { return handle(request); });
        // Editors' 1050 also reads the status (and starts a post's sending, which the body tells).
        server.addStaffRoute(path, path.endsWith(QStringLiteral("/status")) ? QList<qint64>{1138, 1050} : QList<qint64>{1138});
    }
    server.setUpgradeHandler([this](QSslSocket *socket, const RecordedRequest &handshake) {
        m_runtime->upgrade(socket, handshake);
    });
}

// The handlers capture `this`, so they are replaced by empty ones before anything they use is torn
// down.
DevSync::~DevSync()
{
    m_server.setUpgradeHandler({});
    for (const char *call : syncCalls) {
        m_server.route("*", syncPrefix + QLatin1StringView(call), {});
        m_server.removeStaffRoute(syncPrefix + QLatin1StringView(call));
    }
    // This has to come before the runtime is deleted: the destructor of a stream end still calls
    // the runtime, and QObject's own removal of children would run only after the runtime's
    // members are gone.
    m_runtime->shutdown();
    DevSyncRuntime *runtime = m_runtime;
    QThread *thread = runtime->thread();
    // An object is deleted on the thread it lives on, and the blocking call keeps this DevSync
    // alive until that is done. On the same thread a blocking call would deadlock, and on a
    // stopped thread it would never return, so both cases delete directly.
    if (thread && thread->isRunning() && thread != QThread::currentThread())
        QMetaObject::invokeMethod(runtime, [runtime] { delete runtime; }, Qt::BlockingQueuedConnection);
    else
        delete runtime;
}

bool DevSync::hasOperation(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_operations.contains(id);
}

// An operation keeps the plan it started with. An id that is unknown or already finished gets the
// current plan instead, so a caller that needs a live operation has to ask hasOperation first.
DevSyncPlan DevSync::planOf(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_operationPlans.value(id, m_plan);
}

// The returned index is the stream's handle for the other note methods. It stays valid because
// streams are only appended and never removed, even after they have ended.
int DevSync::noteStream(const QString &operationId, const QString &connectionId)
{
    QMutexLocker lock(&m_mutex);
    DevSyncStream stream;
    stream.operationId = operationId;
    stream.connectionId = connectionId;
    m_streams.append(stream);
    return int(m_streams.size() - 1);
}

// With the default count the bytes are kept up to 64 KiB in total, while the sum counts them all:
// with 65000 bytes kept, a further 1000 add 536 to `received` and 1000 to `receivedBytes`. An
// explicit count leaves `received` alone. An index out of range is ignored.
void DevSync::noteStreamBytes(int index, const QByteArray &bytes, qint64 count)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_streams.size())
        return;
    DevSyncStream &stream = m_streams[index];
    if (count < 0) {
        count = bytes.size();
        if (stream.received.size() < 65536)
            stream.received += bytes.left(65536 - stream.received.size());
    }
    stream.receivedBytes += count;
}

qint64 DevSync::streamBytes(int index) const
{
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < m_streams.size() ? m_streams.at(index).receivedBytes : 0;
}

void DevSync::noteStreamCompleted(int index)
{
    QMutexLocker lock(&m_mutex);
    if (index >= 0 && index < m_streams.size())
        m_streams[index].completed = true;
}

void DevSync::noteStreamEnded(int index, const QByteArray &digest)
{
    QMutexLocker lock(&m_mutex);
    if (index >= 0 && index < m_streams.size()) {
        m_streams[index].ended = true;
        m_streams[index].digest = digest;
    }
}

void DevSync::noteControlLog(const DevFrameLog &log)
{
    QMutexLocker lock(&m_mutex);
    m_controlLogs.append(log);
}

QList<DevFrameLog> DevSync::controlLogs() const
{
    QMutexLocker lock(&m_mutex);
    return m_controlLogs;
}

void DevSync::setPlan(const DevSyncPlan &plan)
{
    QMutexLocker lock(&m_mutex);
    m_plan = plan;
}

void DevSync::setStatusExtras(const QJsonObject &extras)
{
    QMutexLocker lock(&m_mutex);
    m_extras = extras;
}

void DevSync::setLatest(const QJsonValue &latest)
{
    QMutexLocker lock(&m_mutex);
    m_latest = latest;
}

void DevSync::setLastSuccess(const QJsonValue &lastSuccess)
{
    QMutexLocker lock(&m_mutex);
    m_lastSuccess = lastSuccess;
}

void DevSync::setRoutes(const QJsonArray &routes)
{
    QMutexLocker lock(&m_mutex);
    m_routes = routes;
}

// The key is built from the route exactly as given. Reading maps an empty route to the default one
// but this does not, so pass the real route key, such as "telegram-bale", which is stored under
// "telegram-bale|ready" or "telegram-bale|review".
void DevSync::setQueue(const QString &route, bool review, const QJsonArray &events)
{
    QMutexLocker lock(&m_mutex);
    m_queues.insert(route + (review ? QStringLiteral("|review") : QStringLiteral("|ready")), events);
}

void DevSync::setQueuePageSize(int size)
{
    QMutexLocker lock(&m_mutex);
    // A page holds at least one event. With a size of 0 the queue call would answer no items and
    // "hasMore" true, and a client that pages on would never get further.
    m_pageSize = qMax(1, size);
}

// Zero or less stops finishOperation from writing "nextAllowedAt"; a value it wrote earlier stays
// in the extras until they are replaced.
void DevSync::setCooldown(int seconds)
{
    QMutexLocker lock(&m_mutex);
    m_cooldown = seconds;
}

void DevSync::setClaim(bool claimed)
{
    QMutexLocker lock(&m_mutex);
    m_claim = claimed;
}

// There is one slot for each kind: a second call before the first reply was used replaces it.
void DevSync::replyToNext(const QString &kind, const DevReply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_nextReplies.insert(kind, reply);
}

// Routes stay as they are when the sample has no array for them, and its queues are added over
// those already set, under full keys such as "telegram-bale|ready". The extras, cooldown, latest
// and lastSuccess are overwritten even when the sample lacks them.
void DevSync::loadSample(const QJsonObject &sample)
{
    QMutexLocker lock(&m_mutex);
    if (sample.value(QStringLiteral("routes")).isArray())
        m_routes = sample.value(QStringLiteral("routes")).toArray();
    const QJsonObject queues = sample.value(QStringLiteral("queues")).toObject();
    for (auto it = queues.begin(); it != queues.end(); ++it)
        m_queues.insert(it.key(), it.value().toArray());
    m_extras = sample.value(QStringLiteral("status")).toObject();
    m_cooldown = sample.value(QStringLiteral("cooldownSeconds")).toInt(0);
    m_latest = sample.value(QStringLiteral("latest"));
    m_lastSuccess = sample.value(QStringLiteral("lastSuccess"));
}

// A latest that is null or was never set comes back as an empty object.
QJsonObject DevSync::latest() const
{
    QMutexLocker lock(&m_mutex);
    return m_latest.toObject();
}

QList<DevSyncStream> DevSync::streams() const
{
    QMutexLocker lock(&m_mutex);
    return m_streams;
}

QList<QJsonObject> DevSync::startedOperations() const
{
    QMutexLocker lock(&m_mutex);
    return m_started;
}

int DevSync::openSockets() const
{
    return m_runtime->openSockets();
}

// Passed on without taking m_mutex: on the server's thread the runtime acts at once, and a stream
// that ends there calls noteStreamEnded, which locks the same mutex.
void DevSync::releaseHeld(int count)
{
    m_runtime->releaseHeld(count);
}

void DevSync::continueWith(const QList<DevSyncStep> &steps)
{
    m_runtime->continueWith(steps);
}

// The first route marked with a true "isDefault" wins, otherwise the first in the list, and with
// no routes the key is empty. The caller must hold m_mutex; locking it here again would deadlock.
QString DevSync::defaultRoute() const
{
    for (const QJsonValue &route : m_routes) {
        if (route.toObject().value(QStringLiteral("isDefault")) == QJsonValue(true))
            return route.toObject().value(QStringLiteral("key")).toString();
    }
    return m_routes.isEmpty() ? QString() : m_routes.first().toObject().value(QStringLiteral("key")).toString();
}

// Also needs m_mutex held by the caller. A key that was never set gives an empty list.
QJsonArray DevSync::queueOf(const QString &route, bool review) const
{
    return m_queues.value((route.isEmpty() ? defaultRoute() : route)
                          + (review ? QStringLiteral("|review") : QStringLiteral("|ready")));
}

DevReply DevSync::handle(const RecordedRequest &request)
{
    const QString call = request.path.mid(syncPrefix.size());
    std::optional<DevTokens::Claims> claims;
    // A refusal is overruled only when it is a 403, the claims were read, they contain 1050 and
    // the call is one that publishing needs. A 401 is never overruled, so an expired session is
    // still reported as one.
    if (const auto refused = m_tokens.authorize(request, 1138, &claims)) {
        // Sending a post to messengers (and reading how it went) needs only the editors' 1050.
        const bool publishing = (request.method == "GET" && call == QStringLiteral("status"))
            || (request.method == "POST" && call == QStringLiteral("operations")
                && request.jsonBody().value(QStringLiteral("kind")) == QStringLiteral("post-publish"));
        if (refused->status != 403 || !claims || !claims->permissions.contains(1050) || !publishing)
            return syncJson(refused->status, QJsonObject{{QStringLiteral("code"), refused->status == 401
                                                                                        ? QStringLiteral("SESSION_EXPIRED")
                                                                                        : QStringLiteral("PERMISSION_DENIED")}});
    }
    // Locked once for all the branches below, which is why they use the unlocked helpers and the
    // fields directly instead of the public getters.
    QMutexLocker lock(&m_mutex);
    if (request.method == "GET" && call == QStringLiteral("status")) {
        QJsonObject status{{QStringLiteral("serverTime"), syncNow()},
                           {QStringLiteral("canCaptureTelegramMetrics"), true}};
        // Extras come after the two built-in members and can replace them, for instance to give a
        // fixed "serverTime". "latest" and "lastSuccess" are written after the extras, so the
        // fields win over extras of the same name.
        for (auto it = m_extras.begin(); it != m_extras.end(); ++it)
            status.insert(it.key(), it.value());
        // Inserting an undefined value into a QJsonObject removes the key, so a value the sample
        // lacked is turned into null to keep the member in the reply.
        status.insert(QStringLiteral("latest"), m_latest.isUndefined() ? QJsonValue(QJsonValue::Null) : m_latest);
        status.insert(QStringLiteral("lastSuccess"),
                      m_lastSuccess.isUndefined() ? QJsonValue(QJsonValue::Null) : m_lastSuccess);
        return syncJson(200, status);
    }
    if (request.method == "GET" && call == QStringLiteral("routes"))
        return syncJson(200, QJsonObject{{QStringLiteral("items"), m_routes}});
    if (request.method == "GET" && call == QStringLiteral("queue")) {
        // `after` is exclusive, and a missing or unreadable one counts as 0. With a page size of 2
        // and the ids 1, 2 and 3, after=0 gives 1 and 2 with "hasMore" true, and after=2 gives 3
        // with false.
        const qint64 after = request.query.queryItemValue(QStringLiteral("after")).toLongLong();
        const bool review = request.query.queryItemValue(QStringLiteral("review")) == QStringLiteral("true");
        const QString route = request.query.queryItemValue(QStringLiteral("route"), QUrl::FullyDecoded);
        QJsonArray page;
        bool more = false;
        for (const QJsonValue &event : queueOf(route, review)) {
            if (event.toObject().value(QStringLiteral("id")).toInteger() <= after)
                continue;
            // Tested only when a further matching event turns up, so a page that is exactly full
            // at the end of the list does not claim more. Stopping here relies on the list being
            // in ascending ids.
            if (page.size() == m_pageSize) {
                more = true;
                break;
            }
            page.append(event);
        }
        return syncJson(200, QJsonObject{{QStringLiteral("items"), page}, {QStringLiteral("hasMore"), more}});
    }
    if (request.method == "POST" && call == QStringLiteral("automatic/claim"))
        return syncJson(200, QJsonObject{{QStringLiteral("claimed"), m_claim}});
    if (request.method == "POST" && (call == QStringLiteral("queue/dismiss") || call == QStringLiteral("queue/retry"))) {
        const QJsonObject body = request.jsonBody();
        const QString route = body.value(QStringLiteral("route")).toString();
        const QString key = route.isEmpty() ? defaultRoute() : route;
        QSet<qint64> ids;
        for (const QJsonValue &id : body.value(QStringLiteral("eventIds")).toArray())
            ids.insert(id.toInteger());
        QJsonArray review = m_queues.value(key + QStringLiteral("|review"));
        QJsonArray ready = m_queues.value(key + QStringLiteral("|ready"));
        const bool retry = call.endsWith(QStringLiteral("retry"));
        for (QJsonArray *list : {&review, &ready}) {
            for (qsizetype i = list->size() - 1; i >= 0; --i) {
                QJsonObject event = list->at(i).toObject();
                if (!ids.contains(event.value(QStringLiteral("id")).toInteger()))
                    continue;
                list->removeAt(i);
                if (retry && list == &review) {
                    event.remove(QStringLiteral("canRetry"));
                    ready.append(event);
                }
            }
        }
        m_queues.insert(key + QStringLiteral("|review"), review);
        m_queues.insert(key + QStringLiteral("|ready"), ready);
        return syncJson(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (request.method == "POST" && call == QStringLiteral("operations")) {
        const QJsonObject body = request.jsonBody();
        if (body.value(QStringLiteral("kind")) == QStringLiteral("post-publish")) {
            // A post and at least one bot to send it through.
            const QJsonValue post = body.value(QStringLiteral("postId"));
            const QJsonArray keys = body.value(QStringLiteral("botKeys")).toArray();
            bool keysValid = !keys.isEmpty();
            for (const QJsonValue &key : keys)
                keysValid = keysValid && key.isString() && !key.toString().isEmpty();
            // JSON numbers are doubles in Qt, so isDouble also accepts whole numbers. A missing
            // post, 0, or a single empty or non-text bot key refuses the whole request.
            if (!post.isDouble() || post.toDouble() <= 0 || !keysValid)
                return syncJson(400, QJsonObject{{QStringLiteral("code"), QStringLiteral("INVALID_REQUEST")}});
        }
        // Looked up after the check above, so an invalid post-publish does not use up the scripted
        // reply. The reply is copied before its entry is erased, and no operation is started or
        // recorded for it.
        if (const auto scripted = m_nextReplies.constFind(body.value(QStringLiteral("kind")).toString());
            scripted != m_nextReplies.constEnd()) {
            const DevReply reply = *scripted;
            m_nextReplies.erase(scripted);
            return reply;
        }
        // The id becomes a segment of the socket paths, so it is written without braces.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonObject operation{{QStringLiteral("id"), id},
                              {QStringLiteral("kind"), body.value(QStringLiteral("kind"))},
                              {QStringLiteral("state"), QStringLiteral("AwaitingDevice")},
                              {QStringLiteral("startedAt"), syncNow()},
                              {QStringLiteral("received"), 0},
                              {QStringLiteral("delivered"), 0},
                              {QStringLiteral("failed"), 0},
                              {QStringLiteral("pending"), body.value(QStringLiteral("eventIds")).toArray().size()}};
        m_started.append(body);
        m_operations.insert(id, operation);
        // This copy pins the outcome: a later setPlan changes only operations that start after it.
        m_operationPlans.insert(id, m_plan);
        // Kept for the sockets: which events the operation sends.
        m_operations[id].insert(QStringLiteral("_body"), body);
        // `operation` is the copy without "_body", so the request never shows up in the status
        // reply. The client sees the state AwaitingDevice here until finishOperation replaces it.
        if (m_plan.record)
            m_latest = operation;
        return syncJson(200, QJsonObject{{QStringLiteral("id"), id}});
    }
    return syncJson(404, QJsonObject{{QStringLiteral("code"), QStringLiteral("NOT_FOUND")}});
}

bool DevSync::publishesPost(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_operations.constFind(id);
    return found != m_operations.constEnd()
        && found->value(QStringLiteral("_body")).toObject().value(QStringLiteral("kind")) == QStringLiteral("post-publish");
}

// Closes the books on an operation once. The entry is removed at the end, so a second call for the
// same id finds nothing and returns, and a new control socket for it is refused.
void DevSync::finishOperation(const QString &id, bool interrupted)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_operations.find(id);
    if (found == m_operations.end())
        return;
    const DevSyncPlan plan = m_operationPlans.value(id);
    QJsonObject operation = *found;
    const QJsonObject body = operation.take(QStringLiteral("_body")).toObject();
    const QString kind = body.value(QStringLiteral("kind")).toString();
    const QJsonArray ids = body.value(QStringLiteral("eventIds")).toArray();
    // An interruption overrides whatever the plan wanted: a plan for "Succeeded" still ends as
    // "Interrupted" with DEVICE_DISCONNECTED, and its events stay in the ready list.
    const QString state = interrupted ? QStringLiteral("Interrupted") : plan.state;
    operation.insert(QStringLiteral("state"), state);
    operation.insert(QStringLiteral("finishedAt"), syncNow());
    if (interrupted)
        operation.insert(QStringLiteral("errorCode"), QStringLiteral("DEVICE_DISCONNECTED"));
    else if (!plan.errorCode.isEmpty())
        operation.insert(QStringLiteral("errorCode"), plan.errorCode);
    if (state == QStringLiteral("Succeeded")) {
        if (kind == QStringLiteral("selected-messages")) {
            operation.insert(QStringLiteral("received"), ids.size());
            operation.insert(QStringLiteral("delivered"), ids.size());
            operation.insert(QStringLiteral("pending"), 0);
            // Delivered events leave the route's ready list.
            const QString route = body.value(QStringLiteral("route")).toString();
            const QString key = (route.isEmpty() ? defaultRoute() : route) + QStringLiteral("|ready");
            QSet<qint64> sent;
            for (const QJsonValue &value : ids)
                sent.insert(value.toInteger());
            QJsonArray ready = m_queues.value(key);
            // Going from the end keeps the indexes still to be visited valid when an element is
            // removed.
            for (qsizetype i = ready.size() - 1; i >= 0; --i) {
                if (sent.contains(ready.at(i).toObject().value(QStringLiteral("id")).toInteger()))
                    ready.removeAt(i);
            }
            m_queues.insert(key, ready);
        } else if (kind == QStringLiteral("telegram-members")) {
            operation.insert(QStringLiteral("memberCount"), 48213);
        }
    }
    m_operations.remove(id);
    m_operationPlans.remove(id);
    // Stored among the extras so that the next status reply carries it; it is set after failed and
    // interrupted operations too.
    if (m_cooldown > 0)
        m_extras.insert(QStringLiteral("nextAllowedAt"), QDateTime::currentDateTimeUtc().addSecs(m_cooldown).toString(Qt::ISODateWithMs));
    // Without `record` the status keeps showing the earlier history. A failed operation replaces
    // "latest" but leaves the last success standing.
    if (plan.record) {
        m_latest = operation;
        if (state == QStringLiteral("Succeeded"))
            m_lastSuccess = operation;
    }
}

} // namespace korvath::devserver

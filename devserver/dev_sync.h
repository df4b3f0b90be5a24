#pragma once

#include "dev_frame_socket.h"
#include "dev_server.h"
#include "dev_tokens.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace korvath::devserver {

class DevSyncRuntime;

// One step of what an operation's control socket does once it is open.
struct DevSyncStep
{
    enum Kind {
        Relay,       // ask for a relay (a fresh connection id unless one is given)
        Frame,       // send this text as it is
        BinaryFrame, // send these bytes as a binary message
        WaitRelays,  // wait until `count` relays have ended (-1: every one asked for so far)
        Release,     // let `count` held relays end
        Close,       // record the outcome and end the control socket
        Hold,        // do nothing more
    };
    Kind kind = Relay;
    QByteArray frame;
    QString connectionId;
    int count = -1;
    bool hold = false; // Relay: the stream end waits for a Release before it ends

    static DevSyncStep relay(bool hold = false) { return {Relay, {}, {}, -1, hold}; }
    static DevSyncStep text(const QByteArray &frame) { return {Frame, frame, {}, -1, false}; }
    static DevSyncStep binary(const QByteArray &frame) { return {BinaryFrame, frame, {}, -1, false}; }
    static DevSyncStep waitRelays(int count = -1) { return {WaitRelays, {}, {}, count, false}; }
    static DevSyncStep release(int count) { return {Release, {}, {}, count, false}; }
    static DevSyncStep close() { return {Close, {}, {}, -1, false}; }
    static DevSyncStep holdOpen() { return {Hold, {}, {}, -1, false}; }
};

// How the server runs the operations that start from now on.
struct DevSyncPlan
{
    // Empty: one relay, wait for it, close.
    QList<DevSyncStep> steps;
    // What each stream end does through its relay.
    enum class StreamEnd {
        Message,  // TLS to the Bot API stand-in, one sendMessage, then close
        Download, // TLS, reads `bytes` from the Bot API stand-in
        Upload,   // TLS, sends `bytes` to it
        Raw,      // no TLS: records what arrives until `bytes` are in, sends `raw` first
        Source,   // no TLS: sends `bytes` of the byte pattern, then waits for the relay to end
    };
    StreamEnd stream = StreamEnd::Message;
    qint64 bytes = 0;
    QByteArray raw;
    bool textOnStream = false; // the stream end sends a text message first
    // The server ends of the sockets speak through the stand-in's own frame writer instead of
    // Qt's WebSocket server: a peer that keeps up with the relay, and one that can misbehave.
    bool ownFrames = false;
    // Own frames: how the control socket's Close step ends it.
    enum class ControlEnd {
        Close,              // a Close of 1000
        CloseWith,          // a Close whose payload is `closePayload`, as it is
        FinInsideFrame,     // half a frame, then an orderly TCP end
        ResetInsideFrame,   // half a frame, then a reset
        FinInsideMessage,   // the first frame of a fragmented message, then an orderly TCP end
        FinBetweenFrames,   // an orderly TCP end without a Close
    };
    ControlEnd controlEnd = ControlEnd::Close;
    QByteArray closePayload;
    // What "latest" says once the control socket ends normally.
    QString state = QStringLiteral("Succeeded");
    QString errorCode;
    bool record = true;
};

// What a stream end saw.
struct DevSyncStream
{
    QString operationId;
    QString connectionId;
    QByteArray received;     // Raw: the first 64 KiB that arrived
    qint64 receivedBytes = 0;
    QByteArray digest;       // Raw: SHA-256 of all that arrived, once the stream ended
    bool completed = false;  // its exchange with the Bot API stand-in finished
    bool ended = false;
};

// The channel-sync stand-in: the API under "/api/v1.0/Bot/ChannelSync/" (bearer with 1138 or
// 1000), its operation sockets (control and streams, bearer required before the upgrade), the
// routes and per-route queues, "latest" and "lastSuccess", and stream ends that speak real
// TLS to the Bot API stand-in through the client's relay.
class DevSync
{
public:
    DevSync(DevServer &server, const DevTokens &tokens, quint16 botApiPort, QString botApiHost = QStringLiteral("127.0.0.1"));
    ~DevSync();
    DevSync(const DevSync &) = delete;
    DevSync &operator=(const DevSync &) = delete;

    void setPlan(const DevSyncPlan &plan);
    // Members merged into every status reply ("serverTime", "nextAllowedAt", …).
    void setStatusExtras(const QJsonObject &extras);
    void setLatest(const QJsonValue &latest);
    void setLastSuccess(const QJsonValue &lastSuccess);
    void setRoutes(const QJsonArray &routes);
    // The events of a route's ready (review false) or review list, in ascending ids.
    void setQueue(const QString &route, bool review, const QJsonArray &events);
    void setQueuePageSize(int size);
    void setClaim(bool claimed);
    // After each operation, "nextAllowedAt" lies this many seconds ahead (0: never set).
    void setCooldown(int seconds);
    // The next start of an operation of this kind gets this reply instead.
    void replyToNext(const QString &kind, const DevReply &reply);
    // The demo's routes, queues and history.
    void loadSample(const QJsonObject &sample);

    QJsonObject latest() const;
    QList<DevSyncStream> streams() const;
    // Own frames: what each control socket's server end read from the client, in order.
    QList<DevFrameLog> controlLogs() const;
    QList<QJsonObject> startedOperations() const; // the bodies of POST "operations"
    int openSockets() const;
    void releaseHeld(int count);
    // Appends steps to every control socket that is open now; one waiting at Hold goes on.
    void continueWith(const QList<DevSyncStep> &steps);

    // For the sockets' runtime, on the server's thread.
    bool hasOperation(const QString &id) const;
    // Whether the operation sends a post to messengers (which permission 1050 also allows).
    bool publishesPost(const QString &id) const;
    DevSyncPlan planOf(const QString &id) const;
    int noteStream(const QString &operationId, const QString &connectionId);
    // Raw bytes are kept (the first 64 KiB); count alone adds to the total.
    void noteStreamBytes(int index, const QByteArray &bytes, qint64 count = -1);
    qint64 streamBytes(int index) const;
    void noteStreamCompleted(int index);
    void noteStreamEnded(int index, const QByteArray &digest = {});
    void noteControlLog(const DevFrameLog &log);

private:
    friend class DevSyncRuntime;
    DevReply handle(const RecordedRequest &request);
    QJsonArray queueOf(const QString &route, bool review) const;
    QString defaultRoute() const;
public:
    void finishOperation(const QString &id, bool interrupted);

private:

    DevServer &m_server;
    const DevTokens &m_tokens;
    mutable QMutex m_mutex;
    DevSyncPlan m_plan;
    QJsonObject m_extras;
    QJsonValue m_latest;
    QJsonValue m_lastSuccess;
    QJsonArray m_routes;
    QHash<QString, QJsonArray> m_queues; // route + "|ready" or "|review"
    int m_pageSize = 50;
    bool m_claim = true;
    int m_cooldown = 0;
    QHash<QString, DevReply> m_nextReplies;
    QHash<QString, QJsonObject> m_operations;
    QHash<QString, DevSyncPlan> m_operationPlans;
    QList<QJsonObject> m_started;
    QList<DevSyncStream> m_streams;
    QList<DevFrameLog> m_controlLogs;
    DevSyncRuntime *m_runtime; // lives on the server's thread
};

} // namespace korvath::devserver

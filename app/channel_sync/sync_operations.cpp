// The operations of the channel-sync client: starting one, its control socket, the relays
// it asks for, and the confirmation by status.
#include "channel_sync/channel_sync_endpoints.h"
#include "channel_sync/relay_wire.h"
#include "channel_sync/signal_latch.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_relay.h"
#include "channel_sync/sync_socket.h"
#include "channel_sync/telegram_route.h"
#include "core/channel/next_signal.h"
#include "core/net/request_id.h"
#include "core/net/sync_error.h"
#include "core/state/app_config.h"
#include "core/state/time_limit.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// The first two limits go to SyncSocket::open. shutdownWait bounds each closing step by itself, so
// a relay's stream, which is drained and then closed, can take about 4 seconds.
constexpr std::chrono::seconds socketConnectLimit(15);
constexpr std::chrono::seconds socketOpenLimit(20);
constexpr std::chrono::seconds socketKeepAlive(15);
constexpr std::chrono::seconds shutdownWait(2);

// Waits until a relay's transfer towards the server has left, or the socket is gone.
QCoro::Task<> pipeDrained(QPointer<RelayPipe> pipe, QPointer<SyncSocket> socket)
{
    // One write may carry only part of the data, so each wake checks everything again. Both
    // pointers are guarded because either object can be deleted during the wait.
    while (pipe && socket && !socket->hasEnded() && !pipe->drained()) {
        NextSignal wake(socket.data(), &SyncSocket::written);
        co_await wake;
    }
}

// A guard that is already null completes at once, so callers need not check it first.
QCoro::Task<> closeWithin(QPointer<SyncSocket> socket)
{
    if (socket)
        co_await socket->close();
}

} // namespace

// Without a chosen route the member is left out of the request altogether.
QCoro::Task<> SyncClient::refreshQueue()
{
    QJsonObject members;
    if (m_route)
        members.insert(u"route"_s, *m_route);
    co_await execute(u"queue-refresh"_s, members);
}

// The ids go to the server as given, with the chosen route beside them if there is one.
QCoro::Task<> SyncClient::sendSelected(QJsonArray eventIds)
{
    QJsonObject members;
    members.insert(u"eventIds"_s, eventIds);
    if (m_route)
        members.insert(u"route"_s, *m_route);
    co_await execute(u"selected-messages"_s, members);
}

// Sends no members of its own; a chosen route plays no part here.
QCoro::Task<> SyncClient::captureMetrics()
{
    const QJsonObject none;
    co_await execute(u"telegram-members"_s, none);
}

// The bot keys name the targets, so the chosen route is not sent.
QCoro::Task<> SyncClient::publishPost(qint64 postId, QStringList botKeys)
{
    QJsonObject members;
    members.insert(u"postId"_s, postId);
    members.insert(u"botKeys"_s, QJsonArray::fromStringList(botKeys));
    co_await execute(u"post-publish"_s, members);
}

// Wraps each operation so that its state is cleared on success and failure alike. A refused second
// start throws before the flag is touched and leaves the running operation as it was.
QCoro::Task<> SyncClient::execute(QString kind, QJsonObject members)
{
    // Two operations on one client would cut each other's sockets when either ends.
    if (m_operationRunning)
        throw SyncError(u"ALREADY_RUNNING"_s);
    m_operationRunning = true;
    QPointer<SyncClient> self(this);
    std::exception_ptr failure;
    try {
        co_await runOperation(kind, members);
    } catch (...) {
        // Kept rather than handled here, because the cleanup below must run first.
        failure = std::current_exception();
    }
    // The client may have been destroyed during the wait; its members are touched only if it still
    // lives.
    if (self) {
        m_operationRunning = false;
        if (m_operation) {
            m_operation->deleteLater();
            m_operation = nullptr;
        }
    }
    // Thrown last, so a caller that catches it can start another operation at once.
    if (failure)
        std::rethrow_exception(failure);
}

// Starts the operation on the server, keeps the control socket until it is over, cuts what is
// still open, and lets the server's status decide the outcome. A failed control socket throws
// before that status check.
QCoro::Task<> SyncClient::runOperation(QString kind, QJsonObject members)
{
    QPointer<SyncClient> self(this);
    // Cleared before the first wait: a cut left from the previous operation must not count, while
    // one arriving during the start request must be seen after it.
    m_disconnected = false;
    m_operationId.clear();

    QJsonObject body{{u"requestId"_s, newRequestId()}, {u"kind"_s, kind}};
    for (auto it = members.begin(); it != members.end(); ++it)
        body.insert(it.key(), it.value());
    const QJsonObject started = co_await request(channel_sync::endpoints::operationStart, body);
    if (!self)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    if (m_disconnected)
        co_return; // cut while starting: nothing was opened
    const QJsonValue idValue = started.value(u"id"_s);
    // toString() would turn a number or a missing id into an empty string, so the type is checked
    // first.
    if (!idValue.isString())
        throw std::runtime_error("operation reply has no text id");
    const QString id = idValue.toString();
    // The id becomes part of the socket paths: only a plain one may.
    if (!isSafeOperationId(id))
        throw SyncError(u"INVALID_RESPONSE"_s);
    m_operationId = id;

    // Created before the control socket opens, so that frames arriving with the handshake already
    // have a receiver.
    auto *operation = new SyncOperation(this, id);
    m_operation = operation;
    QPointer<SyncOperation> watched(operation);
    const QUrl control = channel_sync::endpoints::operationControl.filledAddress(m_baseUri, {id});
    std::exception_ptr controlFailure;
    try {
        co_await connectSocket(control, [operation](SyncSocket *socket) { operation->attach(socket); });
    } catch (...) {
        controlFailure = std::current_exception();
    }
    if (!self)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    // Frames that came with the handshake reply are handled while the socket opens: what they
    // decided stands over how the opening ended.
    if (watched && watched->controlOver())
        controlFailure = watched->controlFailure();
    // The operation lasts as long as its control socket; changed() only wakes the loop, and
    // controlOver() decides.
    if (!controlFailure) {
        while (watched && !watched->controlOver()) {
            NextSignal wake(operation, &SyncOperation::changed);
            co_await wake;
        }
        if (!self || !watched)
            throw SyncError(u"DEVICE_DISCONNECTED"_s);
        controlFailure = watched->controlFailure();
    }
    if (controlFailure) {
        // Not awaited: a QCoro task starts at once, so the relays are cut here while the closing
        // handshakes run on without delaying the failure.
        disconnect();
        while (self && watched && watched->openRelays() > 0) {
            NextSignal wake(operation, &SyncOperation::changed);
            co_await wake;
        }
        std::rethrow_exception(controlFailure);
    }

    co_await disconnect();
    // Relays still unwinding after the cut may yet report a failure, so they are waited for before
    // relayFailure() is read.
    while (self && watched && watched->openRelays() > 0) {
        NextSignal wake(operation, &SyncOperation::changed);
        co_await wake;
    }
    if (!self || !watched)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    if (const std::exception_ptr relayFailure = watched->relayFailure())
        std::rethrow_exception(relayFailure);

    // Only a latest entry with this id and this kind counts. With state Succeeded the operation
    // completes; with another state and errorCode QUEUE_BUSY it throws QUEUE_BUSY; with no text
    // code, or another operation's entry, it throws OPERATION_UNCONFIRMED.
    const QJsonObject state = co_await status();
    const QJsonValue latestValue = state.value(u"latest"_s);
    if (latestValue.isObject()) {
        const QJsonObject latest = latestValue.toObject();
        if (latest.value(u"id"_s).toString() == id && latest.value(u"id"_s).isString()
            && latest.value(u"kind"_s).toString() == kind) {
            if (latest.value(u"state"_s).toString() == u"Succeeded"_s)
                co_return;
            const QJsonValue code = latest.value(u"errorCode"_s);
            if (code.isString() && !code.toString().isEmpty())
                throw SyncError(code.toString());
        }
    }
    throw SyncError(u"OPERATION_UNCONFIRMED"_s);
}

// A socket sits in m_openingSockets during its handshake and in m_openSockets afterwards, so
// disconnect() can reach it at either stage.
QCoro::Task<SyncSocket *> SyncClient::connectSocket(QUrl address, std::function<void(SyncSocket *)> prepare)
{
    QPointer<SyncClient> self(this);
    const QString bearer = co_await token();
    // The token may take a while; a cut in the meantime must not open a new socket.
    if (!self || m_disconnected)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    address.setScheme(u"wss"_s);
    auto *socket = new SyncSocket(this);
    QPointer<SyncSocket> guard(socket);
    if (prepare)
        prepare(socket);
    m_openingSockets.insert(socket);
    std::exception_ptr failure;
    try {
        co_await socket->open(address, bearer, AppConfig::current().tlsConfiguration(), socketConnectLimit,
                              socketOpenLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    // The pointer serves only as a key here, so this holds even if the socket is already deleted.
    m_openingSockets.remove(socket);
    if (failure) {
        if (guard)
            guard->deleteLater();
        // disconnect() aborts opening sockets, which shows up as a failed opening; the cut is
        // reported instead of that side effect.
        if (m_disconnected)
            throw SyncError(u"DEVICE_DISCONNECTED"_s);
        std::rethrow_exception(failure);
    }
    // The handshake can succeed just as the cut arrives. disconnect() closes only the sockets in
    // m_openSockets, so this one is closed here.
    if (m_disconnected || !guard) {
        co_await finishesWithin(closeWithin(guard), shutdownWait);
        if (guard) {
            guard->abort();
            guard->deleteLater();
        }
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    }
    socket->startKeepAlive(socketKeepAlive);
    connect(socket, &SyncSocket::pong, this, [this] { ++m_keepAliveReplies; });
    m_openSockets.insert(socket);
    co_return socket;
}

QCoro::Task<> SyncClient::relay(QString operationId, QString connectionId)
{
    QPointer<SyncClient> self(this);
    std::optional<int> proxyPort;
    // Without a provider the port stays empty and the connection goes out directly.
    if (m_proxyPort)
        proxyPort = co_await m_proxyPort();
    if (!self || m_disconnected)
        co_return;
    QTcpSocket *const opened = co_await openRelayConnection(proxyPort);
    if (!self || !opened)
        co_return;
    QPointer<QTcpSocket> connection(opened);

    std::exception_ptr failure;
    // Filled by pipeRelay() through references, so they are still known here when it throws
    // halfway.
    QPointer<SyncSocket> stream;
    RelayPipe *pipe = nullptr;
    try {
        co_await pipeRelay(opened, proxyPort.has_value(), operationId, connectionId, stream, pipe);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Reported as it happens: the cut that follows must not hide it.
    if (failure && m_operation)
        m_operation->noteRelayFailure(failure);
    if (connection) {
        // What is still on its way to Telegram gets a moment to leave.
        if (connection->state() == QAbstractSocket::ConnectedState && connection->bytesToWrite() > 0 && !m_disconnected)
            connection->flush();
        m_relaySockets.remove(opened);
        connection->abort();
        connection->deleteLater();
    }
    // remove() succeeds for only one party: disconnect() empties the set when it takes the sockets
    // over, so each stream is closed once.
    if (stream && m_openSockets.remove(stream.data()))
        co_await closeSocket(stream.data());
    else if (pipe && !stream)
        pipe->deleteLater();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<QTcpSocket *> SyncClient::openRelayConnection(std::optional<int> proxyPort)
{
    QPointer<SyncClient> self(this);
    const AppConfig &config = AppConfig::current();
    auto *tcp = new QTcpSocket(this);
    QPointer<QTcpSocket> connection(tcp);
    // Once 262144 bytes wait unread, Qt stops reading and TCP flow control slows the sender, so
    // memory stays bounded.
    tcp->setReadBufferSize(256 * 1024);
    // Held from the start, so that a disconnect also stops a connection still being opened.
    m_relaySockets.insert(tcp);
    {
        // Connected to the signals before connectToHost(), so that an early result is not missed.
        SignalLatch latch;
        latch.watch(tcp, &QTcpSocket::connected);
        latch.watch(tcp, &QTcpSocket::errorOccurred);
        latch.watch(tcp, &QObject::destroyed);
        if (proxyPort)
            tcp->connectToHost(u"127.0.0.1"_s, quint16(*proxyPort));
        else
            tcp->connectToHost(config.telegramHost, config.telegramPort);
        // The state decides, not which signal fired: host lookup and connecting go on waiting,
        // while connected and unconnected end the loop.
        while (connection && connection->state() != QAbstractSocket::ConnectedState
               && connection->state() != QAbstractSocket::UnconnectedState) {
            NextSignal wake(&latch, &SignalLatch::fired);
            co_await wake;
        }
    }
    if (!self)
        co_return nullptr;
    const bool opened = connection && connection->state() == QAbstractSocket::ConnectedState;
    if (!opened || m_disconnected) {
        if (connection) {
            m_relaySockets.remove(tcp);
            tcp->abort();
            tcp->deleteLater();
        }
        // A cut is no failure of the route: the relay ends quietly with null.
        if (m_disconnected)
            co_return nullptr;
        // Reported here like every other relay failure: the operation ends on it at once.
        const auto unreachable = std::make_exception_ptr(SyncError(u"TELEGRAM_DEVICE_UNREACHABLE"_s));
        // relay() calls this method outside its try block, so it would not report this failure
        // itself.
        if (m_operation)
            m_operation->noteRelayFailure(unreachable);
        std::rethrow_exception(unreachable);
    }
    // Turns off Nagle's algorithm, so small writes are not held back to be joined.
    tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    co_return tcp;
}

QCoro::Task<> SyncClient::pipeRelay(QTcpSocket *tcp, bool proxied, QString operationId, QString connectionId,
                                    QPointer<SyncSocket> &stream, RelayPipe *&pipe)
{
    QPointer<SyncClient> self(this);
    QPointer<QTcpSocket> connection(tcp);
    QByteArray early;
    if (proxied) {
        try {
            // Whatever the proxy handshake returns is handed to the pipe at its start; on a direct
            // connection it stays empty.
            early = co_await connectTelegramProxy(tcp);
        } catch (...) {
            throw SyncError(u"TELEGRAM_DEVICE_UNREACHABLE"_s);
        }
        if (!self || !connection)
            throw SyncError(u"DEVICE_DISCONNECTED"_s);
    }
    const QUrl address = channel_sync::endpoints::operationStream.filledAddress(m_baseUri, {operationId, connectionId});
    // Copied now, so a later setTransferLimit() affects only relays that have not come this far.
    const qint64 limit = m_transferLimit;
    // The pipe is created in the prepare step, before the handshake, so that it is connected
    // before any frame can arrive.
    stream = co_await connectSocket(address, [&pipe, tcp, limit, this](SyncSocket *socket) {
        pipe = new RelayPipe(tcp, socket, limit, this);
    });
    if (!self)
        throw SyncError(u"DEVICE_DISCONNECTED"_s);
    // Lets closeSocket() find the pipe to drain and delete.
    m_pipes.insert(stream, pipe);
    QPointer<RelayPipe> watched(pipe);
    pipe->start(early);
    while (watched && !watched->isOver()) {
        NextSignal wake(pipe, &RelayPipe::over);
        co_await wake;
    }
    if (watched && watched->failure())
        std::rethrow_exception(watched->failure());
}

int SyncClient::stalledStreamCount() const
{
    return int(std::count_if(m_openSockets.begin(), m_openSockets.end(), [](const SyncSocket *socket) { return socket->readAheadFull(); }));
}

bool SyncClient::controlAwaitingPong() const
{
    return m_operation && m_operation->controlAwaitingPong();
}

int SyncClient::openRelayCount() const
{
    return m_operation ? m_operation->openRelays() : 0;
}

// Drains, closes, then aborts, and frees the socket whether or not the bounded steps finished. A
// control socket has no pipe, so its drain is skipped.
QCoro::Task<> SyncClient::closeSocket(SyncSocket *socket)
{
    QPointer<SyncClient> self(this);
    QPointer<SyncSocket> guard(socket);
    QPointer<RelayPipe> pipe(m_pipes.value(socket));
    if (pipe)
        co_await finishesWithin(pipeDrained(pipe, guard), shutdownWait);
    if (guard)
        co_await finishesWithin(closeWithin(guard), shutdownWait);
    if (guard) {
        guard->abort();
        guard->deleteLater();
    }
    if (pipe)
        pipe->deleteLater();
    if (self)
        m_pipes.remove(socket);
}

QCoro::Task<> SyncClient::disconnect()
{
    // Set before anything is aborted, so coroutines woken by the aborts already see the cut.
    m_disconnected = true;
    // The set is emptied first, so a relay that wakes during the loop cannot change what is being
    // walked.
    const QSet<QTcpSocket *> relays = std::exchange(m_relaySockets, {});
    for (QTcpSocket *socket : relays) {
        socket->abort();
        socket->deleteLater();
    }
    // These stay in their set; connectSocket() removes each one when its opening ends.
    for (SyncSocket *socket : std::as_const(m_openingSockets))
        socket->abort();
    const QSet<SyncSocket *> sockets = std::exchange(m_openSockets, {});
    // Each closing starts as it is added, so they run side by side and the wait is about that of
    // the slowest, not their sum.
    std::vector<QCoro::Task<>> closing;
    for (SyncSocket *socket : sockets)
        closing.push_back(closeSocket(socket));
    for (QCoro::Task<> &task : closing)
        co_await task;
}

} // namespace korvath

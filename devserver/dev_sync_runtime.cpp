/*
 * Runs the server ends of an operation's control and stream sockets on the server's thread. An
 * upgrade is checked for its path, bearer and operation, then wrapped as a peer socket, and
 * becomes either a control run or a stream end. The control run works through the plan's steps and
 * announces connection ids; a stream socket is let in only with an id its live control run has
 * announced. When a stream ends, its run is told and may pass a waiting step. The runtime owns
 * these objects, and they report results to DevSync, so it has to outlive them.
 */
#include "dev_sync_runtime.h"

#include "dev_bytes.h"
#include "dev_frame_socket.h"
#include "dev_sync.h"

#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

namespace korvath::devserver {

namespace {

// What follows is split at slashes: "<id>/control" gives two parts and "<id>/streams/<connection
// id>" gives three, and the number of parts tells the two kinds of socket apart.
const QString socketPrefix = QStringLiteral("/api/v1.0/Bot/ChannelSync/operations/");

// Answers in plain HTTP, as the WebSocket has not been opened yet. disconnectFromHost sends what
// is still buffered before it closes, and deletion is connected beforehand so that an immediate
// disconnect is not missed.
void refuseUpgrade(QSslSocket *socket, int status, const QByteArray &reason)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

// Qt's WebSocket server end behind the stand-in's socket interface.
class QtPeerSocket : public DevPeerSocket
{
public:
    QtPeerSocket(QWebSocket *socket, QObject *parent) : DevPeerSocket(parent), m_socket(socket)
    {
        // Taking over the parent ties the Qt socket's life to this wrapper, which in turn becomes
        // a child of the run or stream end that uses it.
        socket->setParent(this);
        connect(socket, &QWebSocket::disconnected, this, &DevPeerSocket::disconnected);
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { Q_EMIT textReceived(text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, &DevPeerSocket::binaryReceived);
        connect(socket, &QWebSocket::bytesWritten, this, &DevPeerSocket::written);
    }

    QString path() const override { return m_socket->requestUrl().path(); }
    void sendText(const QByteArray &utf8) override { m_socket->sendTextMessage(QString::fromUtf8(utf8)); }
    void sendBinary(const QByteArray &bytes) override { m_socket->sendBinaryMessage(bytes); }
    void close() override { m_socket->close(); }
    void abort() override { m_socket->abort(); }
    bool isOpen() const override { return m_socket->state() == QAbstractSocket::ConnectedState; }
    qint64 pendingBytes() const override { return 0; }

private:
    QWebSocket *m_socket;
};

// What the Source stream end keeps unsent at most.
constexpr qint64 sourceBacklog = 4 * 1024 * 1024;
// A new piece is started only below the backlog, so on a socket that reports its pending bytes the
// unsent part stays under 4 MiB plus one piece.
constexpr qsizetype sourcePiece = 256 * 1024;

} // namespace

// A stream socket's end: a loopback bridge carries its bytes to a TLS client of its own, so
// that the TLS session with the Bot API stand-in runs through the client's relay, as the real
// server's does.
class SyncStreamEnd : public QObject
{
public:
    // Counts the socket as open at once; over() or the destructor takes that back, whichever comes
    // first. A text message from the client breaks the rule that streams carry only binary data,
    // so it aborts the socket.
    SyncStreamEnd(DevSyncRuntime *runtime, DevPeerSocket *socket, DevSyncPlan plan, int index, bool held)
        : QObject(runtime), m_runtime(runtime), m_socket(socket), m_plan(std::move(plan)), m_index(index), m_held(held)
    {
        socket->setParent(this);
        runtime->noteSocket(1);
        connect(socket, &DevPeerSocket::disconnected, this, [this] { over(); });
        connect(socket, &DevPeerSocket::textReceived, this, [this] { m_socket->abort(); });
        connect(socket, &DevPeerSocket::binaryReceived, this, &SyncStreamEnd::fromRelay);
        connect(socket, &DevPeerSocket::written, this, &SyncStreamEnd::pumpSource);
    }

    // Reached without over() when the runtime is shut down under an open stream. The check on
    // m_over keeps the socket from being counted off twice.
    ~SyncStreamEnd() override
    {
        if (!m_over)
            m_runtime->noteSocket(-1);
    }

    // Call it only after m_operationId is set, since a stream that ends at once reports under that
    // id. A held end comes first and sends nothing, whatever its plan says; otherwise textOnStream
    // goes before the kind of stream.
    void begin()
    {
        if (m_held) {
            m_runtime->hold(this);
            return;
        }
        if (m_plan.textOnStream) {
            m_socket->sendText("not bytes");
            return;
        }
        if (m_plan.stream == DevSyncPlan::StreamEnd::Source) {
            m_sourceLeft = m_plan.bytes;
            // A Source end never finishes by itself: the written signal keeps calling pumpSource,
            // and the client's side closes the socket.
            pumpSource();
            return;
        }
        if (m_plan.stream == DevSyncPlan::StreamEnd::Raw) {
            if (!m_plan.raw.isEmpty())
                m_socket->sendBinary(m_plan.raw);
            // With no byte count there is nothing to wait for, so the end closes right after its
            // greeting; with one, fromRelay finishes it.
            if (m_plan.bytes <= 0)
                finish();
            return;
        }
        startTls();
    }

    void release()
    {
        // Has to be cleared first, because finish() does nothing while the end is held.
        m_held = false;
        finish();
    }

private:
    // QSslSocket needs a TCP connection, so it gets one to a loopback listener. Its encrypted
    // bytes come out at m_inner and go to the client as binary messages, and the client's bytes
    // take the same way back. The relay thus carries a complete TLS session it cannot read.
    void startTls()
    {
        m_bridge = new QTcpServer(this);
        // Port 0 lets the system choose a free one, so several streams can have their bridges open
        // at the same time.
        m_bridge->listen(QHostAddress::LocalHost, 0);
        connect(m_bridge, &QTcpServer::newConnection, this, [this] {
            m_inner = m_bridge->nextPendingConnection();
            // One connection is all the bridge needs, so it stops listening after the first.
            m_bridge->close();
            connect(m_inner, &QTcpSocket::readyRead, this, [this] {
                if (m_socket->isOpen())
                    m_socket->sendBinary(m_inner->readAll());
            });
            // The client may have sent bytes before the bridge was connected. They go in first, as
            // TLS would fail on missing or reordered bytes.
            if (!m_pendingInner.isEmpty())
                m_inner->write(std::exchange(m_pendingInner, {}));
        });
        m_tls = new QSslSocket(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities, so the certificate seen through the relay has to come
        // from the dev server's own one.
        config.setCaCertificates({m_runtime->server().certificateAuthority()});
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_tls->setSslConfiguration(config);
        m_tls->setPeerVerifyName(m_runtime->botApiHost());
        connect(m_tls, &QSslSocket::encrypted, this, &SyncStreamEnd::sendRequest);
        connect(m_tls, &QSslSocket::readyRead, this, &SyncStreamEnd::readReply);
        connect(m_tls, &QSslSocket::bytesWritten, this, &SyncStreamEnd::pumpUpload);
        connect(m_tls, &QSslSocket::encryptedBytesWritten, this, &SyncStreamEnd::pumpUpload);
        // Also fires when the other side closes early. The stream then ends without being marked
        // completed, which is how a broken exchange shows in streams().
        connect(m_tls, &QSslSocket::errorOccurred, this, [this] { finish(); });
        m_tls->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_bridge->serverPort(), m_runtime->botApiHost());
    }

    // Bytes from the client take one of three ways: a Source drops them, a Raw or held end hashes
    // and keeps them, and a TLS end passes them on to the bridge.
    void fromRelay(const QByteArray &bytes)
    {
        if (m_plan.stream == DevSyncPlan::StreamEnd::Source)
            return;
        if (m_plan.stream == DevSyncPlan::StreamEnd::Raw || m_held) {
            m_digest.add(bytes);
            m_runtime->sync()->noteStreamBytes(m_index, bytes);
            // The total is read back from DevSync, so the bytes must be noted before this test. A
            // plan of 1000 bytes finishes on the message that brings the total to 1000 or more.
            if (!m_held && m_plan.bytes > 0 && receivedTotal() >= m_plan.bytes)
                finish();
            return;
        }
        // Only the size is noted, as these bytes are encrypted and of no use to a test.
        m_runtime->sync()->noteStreamBytes(m_index, {}, bytes.size());
        if (m_inner)
            m_inner->write(bytes);
        else
            m_pendingInner += bytes;
    }

    qint64 receivedTotal() const { return m_runtime->sync()->streamBytes(m_index); }

    // The pattern's bytes as binary messages, never much more unsent than the backlog.
    void pumpSource()
    {
        while (m_sourceLeft > 0 && m_socket->isOpen() && m_socket->pendingBytes() < sourceBacklog) {
            // m_sourceSent is the offset into the pattern, which lets the receiver check the
            // stream as one run. For 600 KiB the pieces asked for are 256, 256 and 88 KiB, at
            // offsets 0, 256 and 512 KiB.
            const QByteArrayView piece = DevBytePattern::piece(m_sourceSent, qsizetype(qMin<qint64>(m_sourceLeft, sourcePiece)));
            // fromRawData does not copy, so the pattern's memory has to stay valid for as long as
            // the send uses it.
            m_socket->sendBinary(QByteArray::fromRawData(piece.data(), piece.size()));
            m_sourceSent += piece.size();
            m_sourceLeft -= piece.size();
        }
    }

    void sendRequest()
    {
        const QByteArray host = m_runtime->botApiHost().toLatin1();
        switch (m_plan.stream) {
        case DevSyncPlan::StreamEnd::Download:
            m_tls->write("GET /bot000000:stand-in/download?bytes=" + QByteArray::number(m_plan.bytes)
                         + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
            m_expect = m_plan.bytes;
            break;
        case DevSyncPlan::StreamEnd::Upload:
            m_tls->write("POST /bot000000:stand-in/sendDocument HTTP/1.1\r\nHost: " + host
                         + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                         + QByteArray::number(m_plan.bytes) + "\r\n\r\n");
            // Set after the head is written: pumpUpload does nothing while this is 0, so no body
            // byte can get ahead of the head.
            m_uploadLeft = m_plan.bytes;
            pumpUpload();
            break;
        // Only Message gets here, as begin() handles Raw and Source without TLS. The length is
        // taken from the UTF-8 bytes, which outnumber the characters of the Persian text.
        default: {
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("@korvath_fans")},
                                                              {QStringLiteral("text"), QStringLiteral("پیام همگام‌سازی")}})
                                        .toJson(QJsonDocument::Compact);
            m_tls->write("POST /bot000000:stand-in/sendMessage HTTP/1.1\r\nHost: " + host
                         + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                         + "\r\n\r\n" + body);
            break;
        }
        }
    }

    void pumpUpload()
    {
        static const QByteArray filler(256 * 1024, 'u');
        // Counts both the bytes not yet encrypted and those not yet sent, so a large upload waits
        // for the relay and does not pile up in memory. Both write signals call this again; for
        // other plans nothing is left and it returns at once.
        while (m_uploadLeft > 0 && m_tls->bytesToWrite() + m_tls->encryptedBytesToWrite() < 1024 * 1024) {
            const qint64 size = qMin<qint64>(m_uploadLeft, filler.size());
            m_tls->write(filler.constData(), size);
            m_uploadLeft -= size;
        }
    }

    // Reads the Bot API's answer: its head, then the body by its length.
    void readReply()
    {
        const QByteArray bytes = m_tls->readAll();
        // -1 means the head is still incomplete. It is collected over several reads, because the
        // blank line that ends it can be split between two of them.
        if (m_replyBody < 0) {
            m_replyHead += bytes;
            const qsizetype end = m_replyHead.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Without a Content-Length the body counts as empty, and the reply is complete with
            // its head.
            qint64 length = 0;
            for (const QByteArray &line : m_replyHead.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            m_replyLength = length;
            // What came after the head already belongs to the body: with the blank line at index
            // 100 and 150 bytes read, 150 - 100 - 4 leaves 46.
            m_replyBody = m_replyHead.size() - end - 4;
            m_replyHead.clear();
        } else {
            m_replyBody += bytes.size();
        }
        if (m_replyBody >= m_replyLength) {
            // Noted before finish() ends the stream, so a stream seen as ended already has its
            // completed mark. The reply's status line plays no part in it.
            m_runtime->sync()->noteStreamCompleted(m_index);
            finish();
        }
    }

    // Starts an orderly end, and over() completes it. The flag stops signals raised by the aborts
    // and closes below from starting it a second time.
    void finish()
    {
        if (m_held || m_finishing)
            return;
        m_finishing = true;
        if (m_tls)
            m_tls->abort();
        // An open socket reports its disconnect later, and that leads to over(). One that is
        // already closed sends no further signal, so over() is called directly.
        if (m_socket->isOpen())
            m_socket->close();
        else
            over();
    }

    // The single place where a stream's end is recorded. The record is written before the control
    // run is told, so a step that waited for this relay finds it final. Deletion is put off
    // because this can run inside a signal of the socket, which is a child of this object.
    void over()
    {
        if (m_over)
            return;
        m_over = true;
        m_runtime->noteSocket(-1);
        m_runtime->sync()->noteStreamEnded(m_index, m_digest.result());
        m_runtime->streamEnded(m_operationId);
        deleteLater();
    }

public:
    QString m_operationId;

private:
    DevSyncRuntime *m_runtime;
    DevPeerSocket *m_socket;
    DevSyncPlan m_plan;
    int m_index;
    bool m_held;
    DevDigest m_digest;
    qint64 m_sourceLeft = 0;
    qint64 m_sourceSent = 0;
    bool m_finishing = false;
    bool m_over = false;
    QTcpServer *m_bridge = nullptr;
    QTcpSocket *m_inner = nullptr;
    // Client bytes that arrived before m_inner existed.
    QByteArray m_pendingInner;
    QSslSocket *m_tls = nullptr;
    QByteArray m_replyHead;
    qint64 m_replyBody = -1;
    qint64 m_replyLength = 0;
    qint64 m_expect = 0;
    qint64 m_uploadLeft = 0;
};

// An operation's control socket, driven by its plan.
class SyncControlRun : public QObject
{
public:
    // An empty plan becomes one relay, a wait for it and a close. The first step runs from the
    // event loop, after accepted() has put this run into m_controls, where stream sockets look for
    // it.
    SyncControlRun(DevSyncRuntime *runtime, DevPeerSocket *socket, QString operationId, DevSyncPlan plan)
        : QObject(runtime), m_runtime(runtime), m_socket(socket), m_operationId(std::move(operationId)),
          m_plan(std::move(plan))
    {
        socket->setParent(this);
        runtime->noteSocket(1);
        if (m_plan.steps.isEmpty())
            m_plan.steps = {DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()};
        connect(socket, &DevPeerSocket::disconnected, this, [this] {
            if (const auto *frames = qobject_cast<DevFrameSocket *>(m_socket))
                m_runtime->sync()->noteControlLog(frames->log());
            // A disconnect before the Close step means the client went away, so the operation ends
            // as interrupted. After the Close step the outcome is already recorded.
            if (!m_closed)
                m_runtime->sync()->finishOperation(m_operationId, true);
            m_closed = true;
            m_runtime->noteSocket(-1);
            deleteLater();
        });
        QTimer::singleShot(0, this, &SyncControlRun::advance);
    }

    // Which stream end a connection id gets, and whether it was announced.
    bool announced(const QString &connectionId, bool *held) const
    {
        // The two answers are kept apart: the return value says whether the id is known, and
        // `held` is written only if it is.
        if (!m_announced.contains(connectionId))
            return false;
        *held = m_announced.value(connectionId);
        return true;
    }

    const DevSyncPlan &plan() const { return m_plan; }

    // Removing the Hold lets the same index point at what follows. With the steps Relay and Hold
    // and m_next at 1, appending Close gives Relay and Close, and step 1 is now Close. A run that
    // had used up its steps goes on in the same way.
    void append(const QList<DevSyncStep> &steps)
    {
        if (m_next < m_plan.steps.size() && m_plan.steps.at(m_next).kind == DevSyncStep::Hold)
            m_plan.steps.removeAt(m_next);
        m_plan.steps += steps;
        advance();
    }

    void relayEnded()
    {
        ++m_ended;
        advance();
    }

private:
    // Runs steps until one has to wait. A wait returns without moving m_next, so the next call,
    // from relayEnded or append, tests the same step again.
    void advance()
    {
        while (!m_closed && m_next < m_plan.steps.size()) {
            const DevSyncStep &step = m_plan.steps.at(m_next);
            switch (step.kind) {
            case DevSyncStep::Relay: {
                const QString id = step.connectionId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                               : step.connectionId;
                // Recorded before the id goes out, since upgrade() refuses a stream whose id is
                // not found here.
                m_announced.insert(id, step.hold);
                ++m_asked;
                m_socket->sendText(QJsonDocument(QJsonObject{{QStringLiteral("connectionId"), id}}).toJson(QJsonDocument::Compact));
                break;
            }
            case DevSyncStep::Frame:
                m_socket->sendText(step.frame);
                break;
            case DevSyncStep::BinaryFrame:
                m_socket->sendBinary(step.frame);
                break;
            case DevSyncStep::WaitRelays:
                // The count is a total since the run began, not since the last wait. With three
                // relays asked for and one ended, -1 waits for two more, while a count of 2 waits
                // for one. A relay the client never opens does not count as ended.
                if (m_ended < (step.count < 0 ? m_asked : step.count))
                    return;
                break;
            case DevSyncStep::Release:
                // Takes from the runtime's common list in the order the ends were held. It does
                // not wait: a held stream that has not connected yet is not released by this step.
                m_runtime->releaseHeld(step.count);
                break;
            case DevSyncStep::Close:
                // Set first so that the disconnect that follows is not taken for an interruption.
                // The outcome is recorded before the socket closes, so a client that asks for the
                // status after the close finds it.
                m_closed = true;
                m_runtime->sync()->finishOperation(m_operationId, false);
                end();
                return;
            case DevSyncStep::Hold:
                return;
            }
            ++m_next;
        }
    }

    // The Close step: a normal close, or with own frames the way the plan asks for.
    void end()
    {
        // The Qt socket can only close normally, so the plan's other endings take effect with
        // ownFrames alone.
        auto *frames = qobject_cast<DevFrameSocket *>(m_socket);
        if (!frames || m_plan.controlEnd == DevSyncPlan::ControlEnd::Close) {
            m_socket->close();
            return;
        }
        // A text frame that promises ten bytes and brings three.
        const QByteArray halfFrame = QByteArray("\x81\x0a", 2) + "{\"c";
        switch (m_plan.controlEnd) {
        case DevSyncPlan::ControlEnd::Close:
            break;
        case DevSyncPlan::ControlEnd::CloseWith:
            frames->sendClose(m_plan.closePayload);
            break;
        case DevSyncPlan::ControlEnd::FinInsideFrame:
            frames->sendRaw(halfFrame);
            // The argument chooses how TCP ends: false is an orderly end after the bytes sent,
            // true a reset.
            frames->endWire(false);
            break;
        case DevSyncPlan::ControlEnd::ResetInsideFrame:
            frames->sendRaw(halfFrame);
            frames->endWire(true);
            break;
        case DevSyncPlan::ControlEnd::FinInsideMessage:
            // A text frame without the final flag, so the client is left waiting for a
            // continuation that never comes.
            frames->sendRaw(DevFrameSocket::serverFrame(0x1, "{\"connectionId\":", false));
            frames->endWire(false);
            break;
        case DevSyncPlan::ControlEnd::FinBetweenFrames:
            frames->endWire(false);
            break;
        }
    }

    DevSyncRuntime *m_runtime;
    DevPeerSocket *m_socket;
    QString m_operationId;
    DevSyncPlan m_plan;
    // The step to run next, or the one being waited at.
    qsizetype m_next = 0;
    int m_asked = 0;
    int m_ended = 0;
    bool m_closed = false;
    // Connection id to whether its stream end is held.
    QHash<QString, bool> m_announced;
};

// Created without a parent, which moveToThread requires. Living on the server's thread, it can
// take over the server's sockets and receive their signals there.
DevSyncRuntime::DevSyncRuntime(DevSync *sync, DevServer &server, quint16 botApiPort, QString botApiHost)
    : m_sync(sync), m_server(server), m_botApiPort(botApiPort), m_botApiHost(std::move(botApiHost))
{
    if (server.thread())
        moveToThread(server.thread());
}

DevSyncRuntime::~DevSyncRuntime() = default;

void DevSyncRuntime::shutdown()
{
    QThread *thread = server().thread();
    if (thread && thread->isRunning() && thread != QThread::currentThread()) {
        QMetaObject::invokeMethod(
            this, [this] { qDeleteAll(children()); }, Qt::BlockingQueuedConnection);
    } else {
        qDeleteAll(children());
    }
}

// Takes ownership of the socket and lets it through only after every check. Each refusal is a
// plain HTTP answer, so the client sees a failed handshake and not a socket that opens and closes.
void DevSyncRuntime::upgrade(QSslSocket *socket, const RecordedRequest &handshake)
{
    socket->setParent(this);
    const QString path = handshake.path;
    if (!path.startsWith(socketPrefix)) {
        refuseUpgrade(socket, 404, "Not Found");
        return;
    }
    const QStringList parts = path.mid(socketPrefix.size()).split(QLatin1Char('/'));
    // The bearer is checked before the upgrade, so a refused socket never opens; a post's
    // sending needs only the editors' 1050.
    std::optional<DevTokens::Claims> claims;
    if (const auto refused = m_sync->m_tokens.authorize(handshake, 1138, &claims);
        refused
        && (refused->status != 403 || !claims || !claims->permissions.contains(1050) || !m_sync->publishesPost(parts.value(0)))) {
        refuseUpgrade(socket, refused->status, refused->status == 401 ? "Unauthorized" : "Forbidden");
        return;
    }
    const bool control = parts.size() == 2 && parts.at(1) == QStringLiteral("control");
    const bool stream = parts.size() == 3 && parts.at(1) == QStringLiteral("streams");
    bool held = false;
    // Comes after the bearer check, so a wrong path below the prefix gives 404 only to callers who
    // passed it; others get 401 or 403.
    if (!control && !stream) {
        refuseUpgrade(socket, 404, "Not Found");
        return;
    }
    if (stream) {
        const QPointer<SyncControlRun> run = m_controls.value(parts.at(0));
        // The pointer is null once the control socket is gone, so streams cannot be opened without
        // a living control run.
        if (!run || !run->announced(parts.at(2), &held)) {
            refuseUpgrade(socket, 404, "Not Found");
            return;
        }
    } else if (!m_sync->hasOperation(parts.at(0))) {
        refuseUpgrade(socket, 404, "Not Found");
        return;
    }
    if (m_sync->planOf(parts.at(0)).ownFrames) {
        accepted(new DevFrameSocket(socket, this));
        return;
    }
    if (!m_sockets) {
        // This server never listens; it only performs the WebSocket handshake on sockets handed to
        // it. It is in non-secure mode because the QSslSocket already deals with TLS.
        m_sockets = new QWebSocketServer(QStringLiteral("korvath-sync"), QWebSocketServer::NonSecureMode, this);
        connect(m_sockets, &QWebSocketServer::newConnection, this, [this] {
            while (m_sockets->hasPendingConnections())
                accepted(new QtPeerSocket(m_sockets->nextPendingConnection(), this));
        });
    }
    m_sockets->handleConnection(socket);
    // The handshake may have arrived before Qt's server was listening to this socket, and then no
    // new readyRead would follow. The signal is raised again from the event loop so that the
    // waiting bytes are read.
    QMetaObject::invokeMethod(socket, [socket] { Q_EMIT socket->readyRead(); }, Qt::QueuedConnection);
}

// Both kinds of socket arrive here once the upgrade is accepted. The path is read again from the
// socket because Qt finishes its handshake later, when upgrade() has long returned.
void DevSyncRuntime::accepted(DevPeerSocket *socket)
{
    const QStringList parts = socket->path().mid(socketPrefix.size()).split(QLatin1Char('/'));
    const QString operationId = parts.value(0);
    if (parts.size() == 2) {
        auto *run = new SyncControlRun(this, socket, operationId, m_sync->planOf(operationId));
        // A second control socket for the same operation takes the first one's place here, so new
        // streams are looked up in the newer run.
        m_controls.insert(operationId, run);
        return;
    }
    const QPointer<SyncControlRun> run = m_controls.value(operationId);
    bool held = false;
    // Checked a second time, as the control socket may have closed during the handshake. The
    // WebSocket is open by now, so it is aborted instead of refused.
    if (!run || !run->announced(parts.value(2), &held)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    const int index = m_sync->noteStream(operationId, parts.value(2));
    // The stream follows its control run's copy of the plan, which still holds after the operation
    // has finished and DevSync has dropped its own.
    auto *end = new SyncStreamEnd(this, socket, run->plan(), index, held);
    end->m_operationId = operationId;
    end->begin();
}

void DevSyncRuntime::hold(SyncStreamEnd *end)
{
    m_held.append(end);
}

void DevSyncRuntime::releaseHeld(int count)
{
    // From another thread the call is queued and returns before anything is released; the lists
    // here are touched only on the runtime's thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, count] { releaseHeld(count); }, Qt::QueuedConnection);
        return;
    }
    // An end that was destroyed while held does not use up the count: with a dead entry before a
    // live one and a count of 1, the dead one is skipped and the live one released. Asking for
    // more than are held releases what there is.
    for (int i = 0; i < count && !m_held.isEmpty(); ++i) {
        QPointer<SyncStreamEnd> end = m_held.takeFirst();
        if (end)
            end->release();
        else
            --i;
    }
}

void DevSyncRuntime::continueWith(const QList<DevSyncStep> &steps)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, steps] { continueWith(steps); }, Qt::QueuedConnection);
        return;
    }
    // Runs that have ended stay in the map as null pointers and are passed over. Which sockets are
    // open is decided when this loop runs, which for a queued call is later than the call itself.
    for (const QPointer<SyncControlRun> &run : std::as_const(m_controls)) {
        if (run)
            run->append(steps);
    }
}

// The control socket may have closed before its streams did; then nobody is waiting and the end is
// not counted.
void DevSyncRuntime::streamEnded(const QString &operationId)
{
    if (const QPointer<SyncControlRun> run = m_controls.value(operationId))
        run->relayEnded();
}

} // namespace korvath::devserver

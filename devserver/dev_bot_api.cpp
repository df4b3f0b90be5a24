/*
 * Runs a small HTTPS server on its own thread and notes what reaches it, so that a test can look
 * at it from another thread. The core accepts sockets and gives each a connection object, which
 * parses requests, counts body bytes and writes the replies. The request list and the counters are
 * shared between threads under m_mutex. Work on sockets is instead sent to the serving thread by
 * blocking queued calls, which would deadlock if made from that thread itself.
 */
#include "dev_bot_api.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <algorithm>

namespace korvath::devserver {

namespace {

// The limit is tested before each piece is queued, so with 256 KiB pieces an empty queue takes
// four and then waits.
constexpr qint64 botBacklog = 1024 * 1024;
constexpr qint64 botPiece = 256 * 1024;

// One keep-alive connection: reads requests one after another and answers each.
class BotApiConnection : public QObject
{
public:
    // Letting go has to read at once: readyRead is not repeated for bytes that are already
    // buffered, so a request received during the hold would otherwise wait for more data.
    void setHeld(bool held)
    {
        m_held = held;
        if (!held)
            onReadable();
    }

    // Held, with both of the socket's buffers full (what TLS decrypted and what waits for it),
    // so that it takes nothing more from TCP.
    bool takesNothing() const
    {
        return m_held && m_socket->bytesAvailable() >= m_socket->readBufferSize()
               && m_socket->encryptedBytesAvailable() >= m_socket->readBufferSize();
    }

    // The connection is a child of its socket, so deleting the socket after a disconnect deletes
    // both, and the core's QPointer to it becomes null.
    BotApiConnection(QSslSocket *socket, DevBotApi *owner) : QObject(socket), m_socket(socket), m_owner(owner)
    {
        connect(socket, &QSslSocket::readyRead, this, &BotApiConnection::onReadable);
        // pump() counts plain and encrypted bytes together, so a drain of either buffer can make
        // room for the next piece.
        connect(socket, &QSslSocket::bytesWritten, this, &BotApiConnection::pump);
        connect(socket, &QSslSocket::encryptedBytesWritten, this, &BotApiConnection::pump);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onReadable()
    {
        // Each pass takes either a piece of the current body or more of a head, depending on
        // m_bodyLeft. A hold set between passes leaves the rest in the socket.
        while (!m_held && m_socket->bytesAvailable() > 0) {
            if (m_bodyLeft > 0) {
                const QByteArray piece = m_socket->read(qMin<qint64>(m_bodyLeft, botPiece));
                m_owner->noteBodyBytes(piece.size());
                m_bodyLeft -= piece.size();
                m_current.bodyBytes += piece.size();
                // With 3,000 bytes kept and a piece of 2,000, only 1,096 are added. bodyBytes
                // still counts the whole piece.
                if (m_current.body.size() < 4096)
                    m_current.body += piece.left(4096 - m_current.body.size());
                if (m_bodyLeft == 0)
                    answer();
                continue;
            }
            m_head += m_socket->read(16384);
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            // An unfinished head stays in m_head for the next readyRead. One that passes 64 KiB
            // without a blank line ends the connection.
            if (end < 0) {
                if (m_head.size() > 65536)
                    m_socket->abort();
                return;
            }
            const QByteArray head = m_head.left(end);
            QByteArray rest = m_head.mid(end + 4);
            m_head.clear();
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes before the values are used.
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            m_current = {};
            m_current.method = first.value(0);
            m_current.target = first.value(1);
            // A request without Content-Length keeps 0 here and is answered right after its head.
            qint64 length = 0;
            for (const QByteArray &line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            m_bodyLeft = length;
            // The read that completed the head may have brought body bytes too. With a length of
            // 100 and 30 bytes already here, 30 are counted now and m_bodyLeft becomes 70 for the
            // later passes.
            const QByteArray take = rest.left(m_bodyLeft);
            m_bodyLeft -= take.size();
            m_current.bodyBytes = take.size();
            m_owner->noteBodyBytes(take.size());
            m_current.body = take.left(4096);
            m_head = rest.mid(take.size());
            if (m_bodyLeft == 0)
                answer();
        }
    }

    void answer()
    {
        // Recording comes before the reply, so whoever has received the reply also finds the
        // request in requests().
        m_owner->record(m_current);
        const qsizetype mark = m_current.target.indexOf("/download?bytes=");
        if (m_current.method == "GET" && mark >= 0) {
            // 16 is the length of "/download?bytes=". If anything but a number follows, the
            // conversion gives 0 and the reply has an empty body.
            m_downloadLeft = m_current.target.mid(mark + 16).toLongLong();
            m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                            + QByteArray::number(m_downloadLeft) + "\r\n\r\n");
            pump();
            return;
        }
        const QByteArray body = "{\"ok\":true,\"result\":{\"message_id\":" + QByteArray::number(++m_messages) + "}}";
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    // Sends the download as fast as the reader takes it, never holding much unsent.
    void pump()
    {
        // Runs again whenever the socket reports written bytes, and does nothing when no download
        // is under way.
        while (m_downloadLeft > 0 && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < botBacklog) {
            const qint64 size = qMin(m_downloadLeft, botPiece);
            if (m_filler.size() < size)
                m_filler = QByteArray(botPiece, 'k');
            m_socket->write(m_filler.constData(), size);
            m_downloadLeft -= size;
        }
    }

    QSslSocket *m_socket;
    DevBotApi *m_owner;
    QByteArray m_head;
    BotApiRequest m_current;
    // Above zero, the next bytes belong to a body; at zero, they belong to a head.
    qint64 m_bodyLeft = 0;
    qint64 m_downloadLeft = 0;
    QByteArray m_filler;
    int m_messages = 0;
    bool m_held = false;
};

} // namespace

class BotApiCore : public QTcpServer
{
public:
    BotApiCore(DevBotApi *owner, QSslConfiguration tls) : m_owner(owner), m_tls(std::move(tls)) {}

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        m_owner->noteConnection();
        socket->setSslConfiguration(m_tls);
        // Without a limit Qt would buffer everything that arrives, and a held connection would
        // never push back on the sender. takesNothing() compares against this same size.
        socket->setReadBufferSize(botPiece);
        auto *connection = new BotApiConnection(socket, m_owner);
        // A connection accepted during a hold starts out held. This and the signal connections are
        // in place before the handshake begins.
        connection->setHeld(m_held);
        // Entries of closed connections stay in the list as null pointers, so each loop over it
        // tests them.
        m_connections.append(connection);
        socket->startServerEncryption();
    }

public:
    void setHeld(bool held)
    {
        m_held = held;
        for (const QPointer<BotApiConnection> &connection : std::as_const(m_connections)) {
            if (connection)
                connection->setHeld(held);
        }
    }

    bool anyTakesNothing() const
    {
        return std::any_of(m_connections.begin(), m_connections.end(),
                           [](const QPointer<BotApiConnection> &connection) { return connection && connection->takesNothing(); });
    }

private:
    QList<QPointer<BotApiConnection>> m_connections;
    bool m_held = false;
    DevBotApi *m_owner;
    QSslConfiguration m_tls;
};

DevBotApi::DevBotApi() = default;

DevBotApi::~DevBotApi()
{
    stop();
}

// A second call while running returns true and keeps the first port and certificates.
bool DevBotApi::start(const DevCertificates &certificates, quint16 port)
{
    if (m_core)
        return true;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("korvath-dev-botapi"));
    m_thread->start();
    // The QThread object itself belongs to the caller's thread, so this helper is moved over to
    // have the server created where its events will run. The call blocks, which keeps the captured
    // references valid and has m_core set before it is tested below.
    auto *holder = new QObject;
    holder->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        holder,
        [&, holder] {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(certificates.server);
            tls.setPrivateKey(certificates.serverKey);
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
            auto *core = new BotApiCore(this, tls);
            if (core->listen(QHostAddress::LocalHost, port)) {
                m_core = core;
                // With port 0 the system picks a free port, so the real one is read back.
                m_port = core->serverPort();
            } else {
                delete core;
            }
            delete holder;
        },
        Qt::BlockingQueuedConnection);
    // The thread is taken down again, so a later start() begins afresh.
    if (!m_core) {
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
        return false;
    }
    return true;
}

// The core is deleted on its own thread, where its sockets live, and they go with it as its
// children. This must come before quit(): without a running event loop the blocking call would
// never return.
void DevBotApi::stop()
{
    if (!m_thread)
        return;
    if (m_core) {
        BotApiCore *core = m_core;
        QMetaObject::invokeMethod(core, [core] { delete core; }, Qt::BlockingQueuedConnection);
        m_core = nullptr;
    }
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}

// Returns a copy taken under the lock, so the caller can walk through it while the serving thread
// appends.
QList<BotApiRequest> DevBotApi::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int DevBotApi::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void DevBotApi::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_connections = 0;
    m_bodyBytes = 0;
}

qint64 DevBotApi::bodyBytesRead() const
{
    QMutexLocker lock(&m_mutex);
    return m_bodyBytes;
}

void DevBotApi::noteBodyBytes(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    m_bodyBytes += count;
}

// On return every open connection has switched. Without a running server the call does nothing and
// is not remembered for the next start().
void DevBotApi::holdReading(bool hold)
{
    if (BotApiCore *core = m_core)
        QMetaObject::invokeMethod(core, [core, hold] { core->setHeld(hold); }, Qt::BlockingQueuedConnection);
}

bool DevBotApi::readingStalled() const
{
    bool stalled = false;
    if (BotApiCore *core = m_core)
        QMetaObject::invokeMethod(core, [core, &stalled] { stalled = core->anyTakesNothing(); }, Qt::BlockingQueuedConnection);
    return stalled;
}

void DevBotApi::record(const BotApiRequest &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

void DevBotApi::noteConnection()
{
    QMutexLocker lock(&m_mutex);
    ++m_connections;
}

} // namespace korvath::devserver

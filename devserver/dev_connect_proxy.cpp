/*
 * Runs a small CONNECT proxy on its own thread. The core collects each client's request head,
 * records it and answers by the current mode: some modes send a fixed reply and stop there, the
 * others connect upstream, grant the tunnel and then copy bytes both ways. The recorded heads are
 * shared between threads under a mutex and the mode is atomic, so both can be used from a test
 * while the proxy runs.
 */
#include "dev_connect_proxy.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace korvath::devserver {

namespace {

// Joins two sockets both ways until either closes.
void joinSockets(QTcpSocket *a, QTcpSocket *b)
{
    QPointer<QTcpSocket> left(a);
    QPointer<QTcpSocket> right(b);
    // The receiving socket is the context object, so the link disappears when either socket is
    // deleted.
    QObject::connect(a, &QTcpSocket::readyRead, b, [left, right] {
        if (left && right)
            right->write(left->readAll());
    });
    QObject::connect(b, &QTcpSocket::readyRead, a, [left, right] {
        if (left && right)
            left->write(right->readAll());
    });
    // A side may say it disconnected from its own destructor, when it is a QTcpSocket no longer:
    // closing is QAbstractSocket's, and the ends are held as such.
    auto close = [leftEnd = QPointer<QAbstractSocket>(a), rightEnd = QPointer<QAbstractSocket>(b)] {
        // Pending writes are still sent before the close. On a socket that is already closed the
        // call has no effect, so the two sides do not keep triggering each other.
        if (leftEnd)
            leftEnd->disconnectFromHost();
        if (rightEnd)
            rightEnd->disconnectFromHost();
    };
    QObject::connect(a, &QTcpSocket::disconnected, b, close);
    QObject::connect(b, &QTcpSocket::disconnected, a, close);
}

// The size includes the status line, the padding header and the blank line. These take 52 bytes,
// so 8192 leaves 8140 for padding; the size must not be below 52.
QByteArray grantingHeadOf(qsizetype size)
{
    const QByteArray start = "HTTP/1.1 200 Connection established\r\nX-Padding: ";
    const QByteArray end = "\r\n\r\n";
    return start + QByteArray(size - start.size() - end.size(), 'p') + end;
}

} // namespace

class ConnectProxyCore : public QTcpServer
{
public:
    ConnectProxyCore(DevConnectProxy *owner, quint16 upstream) : m_owner(owner), m_upstream(upstream) {}

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *client = new QTcpSocket(this);
        if (!client->setSocketDescriptor(handle)) {
            delete client;
            return;
        }
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // The head can arrive in several reads, so the buffer is shared with the lambda and lives
        // as long as that connection does.
        auto head = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, head] {
            // Once the head is complete, later bytes belong to the tunnel. They are left in the
            // socket for the code that forwards them.
            if (client->property("korvath.tunnel").toBool())
                return;
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            client->setProperty("korvath.tunnel", true);
            m_owner->record(head->left(end + 4));
            // A client may send tunnel bytes right behind its head; they go along as the rest and
            // are forwarded first.
            answer(client, head->mid(end + 4));
        });
    }

private:
    void answer(QTcpSocket *client, const QByteArray &rest)
    {
        switch (m_owner->mode()) {
        case DevConnectProxy::Mode::Require407:
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n");
            client->disconnectFromHost();
            return;
        case DevConnectProxy::Mode::Http2:
            client->write("HTTP/2 200\r\n\r\n");
            // Here, as with the oversized and the slow head, the connection stays open, so it is
            // up to the client to give up.
            return;
        case DevConnectProxy::Mode::HeadOf8193:
            client->write(grantingHeadOf(8193));
            return;
        case DevConnectProxy::Mode::SlowHead:
            client->write("HTTP/1.1 200 Conn");
            return;
        case DevConnectProxy::Mode::CloseEarly:
            client->write("HTTP/1.1 200 Connection est");
            client->disconnectFromHost();
            return;
        default:
            break;
        }
        // As a child of the client, the upstream socket is deleted together with it.
        auto *upstream = new QTcpSocket(client);
        // The mode is copied so that a change made while the upstream is still connecting does not
        // alter this reply.
        const DevConnectProxy::Mode mode = m_owner->mode();
        QPointer<QTcpSocket> guard(client);
        connect(upstream, &QTcpSocket::connected, client, [guard, upstream, mode, rest] {
            if (!guard)
                return;
            QByteArray reply = mode == DevConnectProxy::Mode::HeadOf8192
                                   ? grantingHeadOf(8192)
                                   : QByteArray("HTTP/1.1 200 Connection established\r\n\r\n");
            // The early bytes join the same write, so they follow directly after the head.
            if (mode == DevConnectProxy::Mode::GrantWithEarly)
                reply += DevConnectProxy::earlyBytes();
            // The reply is queued before the sockets are joined, so no upstream byte can come
            // ahead of it.
            guard->write(reply);
            if (!rest.isEmpty())
                upstream->write(rest);
            joinSockets(guard, upstream);
            // These bytes arrived while the upstream was connecting. Their readyRead has already
            // passed, so they are forwarded here, after the rest, to keep the order.
            if (guard->bytesAvailable() > 0)
                upstream->write(guard->readAll());
        });
        // If the upstream port refuses, the client is cut off without any reply.
        connect(upstream, &QTcpSocket::errorOccurred, client, [guard] {
            if (guard)
                guard->abort();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
    }

    DevConnectProxy *m_owner;
    quint16 m_upstream;
};

DevConnectProxy::DevConnectProxy() = default;

DevConnectProxy::~DevConnectProxy()
{
    stop();
}

bool DevConnectProxy::start(quint16 upstreamPort)
{
    if (m_core)
        return true;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("korvath-dev-proxy"));
    m_thread->start();
    // A helper object on the new thread lets the server be created there. The blocking call
    // returns only once m_core and m_port are set, or listening has failed.
    auto *holder = new QObject;
    holder->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        holder,
        [&, holder] {
            auto *core = new ConnectProxyCore(this, upstreamPort);
            if (core->listen(QHostAddress::LocalHost, 0)) {
                m_core = core;
                m_port = core->serverPort();
            } else {
                delete core;
            }
            delete holder;
        },
        Qt::BlockingQueuedConnection);
    if (!m_core) {
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
        return false;
    }
    return true;
}

void DevConnectProxy::stop()
{
    if (!m_thread)
        return;
    if (m_core) {
        ConnectProxyCore *core = m_core;
        // Deleting the core on its own thread also deletes the sockets it owns. The event loop
        // must still be running for this, so quit() comes after it.
        QMetaObject::invokeMethod(core, [core] { delete core; }, Qt::BlockingQueuedConnection);
        m_core = nullptr;
    }
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}

QList<QByteArray> DevConnectProxy::heads() const
{
    QMutexLocker lock(&m_mutex);
    return m_heads;
}

void DevConnectProxy::record(const QByteArray &head)
{
    QMutexLocker lock(&m_mutex);
    m_heads.append(head);
}

} // namespace korvath::devserver

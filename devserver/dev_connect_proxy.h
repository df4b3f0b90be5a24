#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>

#include <atomic>
#include <memory>

class QThread;

namespace korvath::devserver {

class ConnectProxyCore;

// A stand-in for the loopback HTTP proxy that a desktop's Internet settings name: it takes
// "CONNECT host:port" and joins the connection to the upstream port on 127.0.0.1 (the Bot
// API stand-in), whatever host was asked for. Its modes misbehave as tests need.
class DevConnectProxy
{
public:
    enum class Mode {
        Grant,            // "HTTP/1.1 200 Connection established"
        GrantWithEarly,   // the same, with the first bytes of the tunnel in the same write
        Require407,       // proxy authentication required
        Http2,            // "HTTP/2 200"
        HeadOf8192,       // a granting head of exactly 8,192 bytes
        HeadOf8193,       // one byte more
        SlowHead,         // half a head, then nothing
        CloseEarly,       // closes before the head is complete
    };

    DevConnectProxy();
    ~DevConnectProxy();
    DevConnectProxy(const DevConnectProxy &) = delete;
    DevConnectProxy &operator=(const DevConnectProxy &) = delete;

    bool start(quint16 upstreamPort);
    void stop();
    quint16 port() const { return m_port; }

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    static QByteArray earlyBytes() { return QByteArrayLiteral("EARLY-TUNNEL-BYTES"); }

    // The request heads received, in order.
    QList<QByteArray> heads() const;

private:
    friend class ConnectProxyCore;
    void record(const QByteArray &head);

    mutable QMutex m_mutex;
    QList<QByteArray> m_heads;
    std::atomic<Mode> m_mode{Mode::Grant};
    std::unique_ptr<QThread> m_thread;
    ConnectProxyCore *m_core = nullptr;
    quint16 m_port = 0;
};

} // namespace korvath::devserver

// Tests run one case per way of connecting.
Q_DECLARE_METATYPE(korvath::devserver::DevConnectProxy::Mode)

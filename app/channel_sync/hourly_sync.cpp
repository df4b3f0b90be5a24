#include "channel_sync/hourly_sync.h"

#include "channel_sync/sync_client.h"
#include "core/state/clock.h"
#include "core/channel/next_signal.h"
#include "core/net/portal_client.h"

#include <QSslSocket>

using namespace Qt::StringLiterals;

namespace korvath {

HourlySync::HourlySync(PortalClient *client, ForegroundTest foreground, ReachabilityProbe reachable, Delay delay,
                       QObject *parent)
    : QObject(parent), m_client(client), m_foreground(std::move(foreground)), m_reachable(std::move(reachable)),
      m_delay(std::move(delay)), m_timer(Clock::current().createTimer(this))
{
    connect(m_timer, &ClockTimer::timeout, this, &HourlySync::tick);
}

HourlySync::~HourlySync() = default;

QCoro::Task<bool> HourlySync::telegramReachable()
{
    QSslSocket socket;
    socket.connectToHostEncrypted(u"api.telegram.org"_s, 443);
    NextSignal encrypted(&socket, &QSslSocket::encrypted);
    // The socket reports either success or an error; wait for whichever comes first.
    bool failed = false;
    auto connection = QObject::connect(&socket, &QSslSocket::errorOccurred, &socket, [&failed, &socket] {
        failed = true;
        Q_EMIT socket.encrypted();
    });
    co_await encrypted;
    QObject::disconnect(connection);
    const bool reachable = !failed && socket.isEncrypted();
    socket.abort();
    co_return reachable;
}

void HourlySync::start()
{
    if (m_disposed)
        return;
    m_timer->setSingleShot(false);
    m_timer->start(std::chrono::seconds(60));
}

void HourlySync::pause()
{
    ++m_generation;
    if (m_client)
        m_client->automaticChannelSync()->disconnect();
}

void HourlySync::dispose()
{
    m_disposed = true;
    m_timer->stop();
    pause();
}

bool HourlySync::isRunning() const
{
    return m_timer->isActive();
}

void HourlySync::tick()
{
    if (m_disposed || !m_client || !m_foreground || !m_foreground())
        return;
    if (!m_client->signedIn() || !m_client->canSync())
        return;
    ++m_eligibleTicks;
}

} // namespace korvath

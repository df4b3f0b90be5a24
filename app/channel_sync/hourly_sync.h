#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace korvath {

class ClockTimer;
class PortalClient;

// The hourly automatic channel-sync driver: a 60 s tick that runs one automatic transfer when
// one is due, only while the application is in the foreground, a session exists and the user
// may sync. The transfer itself arrives with the channel-sync area; until then an eligible
// tick only counts itself.
class HourlySync : public QObject
{
    Q_OBJECT

public:
    using ForegroundTest = std::function<bool()>;
    using ReachabilityProbe = std::function<QCoro::Task<bool>()>;
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    HourlySync(PortalClient *client, ForegroundTest foreground, ReachabilityProbe reachable, Delay delay,
               QObject *parent = nullptr);
    ~HourlySync() override;

    // Whether a TLS connection to the Telegram Bot API can be opened.
    static QCoro::Task<bool> telegramReachable();

    void start();
    void pause();
    void dispose();

    bool isRunning() const;
    int runGeneration() const { return m_generation; }
    int eligibleTicks() const { return m_eligibleTicks; }

private:
    void tick();

    QPointer<PortalClient> m_client;
    ForegroundTest m_foreground;
    ReachabilityProbe m_reachable;
    Delay m_delay;
    ClockTimer *m_timer;
    int m_generation = 0;
    int m_eligibleTicks = 0;
    bool m_disposed = false;
};

} // namespace korvath

#include "core/state/clock.h"

#include "core/channel/next_signal.h"
#include <QTimer>

#include <atomic>
#include <memory>

namespace korvath {

namespace {

class SystemTimer : public ClockTimer
{
public:
    explicit SystemTimer(QObject *parent) : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock *> installedClock{nullptr};

} // namespace

Clock &Clock::current()
{
    Clock *clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void Clock::setCurrent(Clock *clock)
{
    installedClock.store(clock, std::memory_order_release);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

ClockTimer *SystemClock::createTimer(QObject *parent)
{
    return new SystemTimer(parent);
}

QCoro::Task<> delay(std::chrono::milliseconds interval)
{
    std::unique_ptr<ClockTimer> timer(Clock::current().createTimer(nullptr));
    timer->setSingleShot(true);
    timer->start(interval);
    NextSignal wake(timer.get(), &ClockTimer::timeout);
    co_await wake;
}

} // namespace korvath

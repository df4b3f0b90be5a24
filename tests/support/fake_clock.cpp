/*
 * Timers driven by a settable time instead of the system's. Each timer registers with its clock on
 * construction and holds only a due time in milliseconds since the epoch; nothing fires until
 * advance() walks the clock from one due time to the next. Timers belong to their parent, not to
 * the clock, so either may be destroyed first.
 */
#include "fake_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvath::test {

class FakeTimer : public ClockTimer
{
public:
    FakeTimer(FakeClock *clock, QObject *parent) : ClockTimer(parent), m_clock(clock) { m_clock->registerTimer(this); }
    ~FakeTimer() override
    {
        if (m_clock)
            m_clock->unregisterTimer(this);
    }

    void start(std::chrono::milliseconds interval) override
    {
        m_interval = interval.count();
        m_due = m_clock->now().toMSecsSinceEpoch() + qMax<qint64>(0, m_interval);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    qint64 due() const { return m_due; }
    void fire()
    {
        // State changes before the signal, so a handler that calls start() or stop() has the last
        // word. A repeating timer moves on by at least 1 ms; with interval 0 it would otherwise
        // stay due and advance() would never end.
        if (m_singleShot)
            m_active = false;
        else
            m_due += qMax<qint64>(1, m_interval);
        Q_EMIT timeout();
    }

    FakeClock *m_clock;

private:
    qint64 m_interval = 0;
    qint64 m_due = 0;
    bool m_active = false;
    bool m_singleShot = false;
};

FakeClock::FakeClock(QDateTime start) : m_now(start.toUTC()) {}

FakeClock::~FakeClock()
{
    // A timer that outlives the clock must not unregister from it.
    for (FakeTimer *timer : std::as_const(m_timers))
        timer->m_clock = nullptr;
}

ClockTimer *FakeClock::createTimer(QObject *parent)
{
    return new FakeTimer(this, parent);
}

void FakeClock::registerTimer(FakeTimer *timer)
{
    m_timers.append(timer);
}

void FakeClock::unregisterTimer(FakeTimer *timer)
{
    m_timers.removeAll(timer);
}

int FakeClock::activeTimers() const
{
    int count = 0;
    for (const FakeTimer *timer : m_timers)
        count += timer->isActive() ? 1 : 0;
    return count;
}

QList<QDateTime> FakeClock::dueTimes() const
{
    QList<QDateTime> times;
    for (const FakeTimer *timer : m_timers) {
        if (timer->isActive())
            times.append(QDateTime::fromMSecsSinceEpoch(timer->due(), Qt::UTC));
    }
    std::sort(times.begin(), times.end());
    return times;
}

void FakeClock::advance(std::chrono::milliseconds interval)
{
    const qint64 target = m_now.toMSecsSinceEpoch() + interval.count();
    // Lets events already queued start their timers before the first pick.
    QCoreApplication::processEvents();
    for (;;) {
        // The earliest due timer; timers may be created, stopped or deleted while firing.
        QPointer<FakeTimer> next;
        for (FakeTimer *timer : std::as_const(m_timers)) {
            // On equal due times the timer registered first wins.
            if (timer->isActive() && timer->due() <= target && (!next || timer->due() < next->due()))
                next = timer;
        }
        if (!next)
            break;
        // A timer can be overdue after setNow(); it fires without turning time back.
        if (next->due() > m_now.toMSecsSinceEpoch())
            m_now = QDateTime::fromMSecsSinceEpoch(next->due(), Qt::UTC);
        next->fire();
        QCoreApplication::processEvents();
    }
    m_now = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
    QCoreApplication::processEvents();
}

} // namespace korvath::test

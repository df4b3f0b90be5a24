#include "news/clock_deadline.h"

#include "core/state/clock.h"

namespace korvath {

ClockDeadline::ClockDeadline(QObject *parent) : QObject(parent), m_timer(Clock::current().createTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this] {
        if (Clock::current().now() >= m_at) {
            Q_EMIT reached();
            return;
        }
        wait();
    });
}

void ClockDeadline::start(const QDateTime &at)
{
    m_at = at;
    wait();
}

void ClockDeadline::stop()
{
    m_timer->stop();
}

bool ClockDeadline::isActive() const
{
    return m_timer->isActive();
}

void ClockDeadline::wait()
{
    const qint64 remaining = qMax<qint64>(0, Clock::current().now().msecsTo(m_at));
    m_timer->start(std::chrono::milliseconds(qMin(remaining, longestWait)));
}

} // namespace korvath

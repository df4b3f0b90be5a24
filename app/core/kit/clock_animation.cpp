#include "core/kit/clock_animation.h"

#include "core/state/clock.h"

namespace korvath {

ClockAnimation::ClockAnimation(qreal value, QObject *parent) : QObject(parent), m_value(value), m_to(value) {}

void ClockAnimation::setValue(qreal value)
{
    halt();
    m_to = value;
    if (m_value != value) {
        m_value = value;
        Q_EMIT valueChanged(value);
    }
}

void ClockAnimation::animateTo(qreal target, int durationMs)
{
    if (m_running)
        halt();
    m_repeating = false;
    m_from = m_value;
    m_to = target;
    if (durationMs <= 0) {
        if (m_value != target) {
            m_value = target;
            Q_EMIT valueChanged(target);
        }
        Q_EMIT finished();
        return;
    }
    m_duration = durationMs;
    m_startedAt = Clock::current().nowMsecs();
    m_running = true;
    if (!m_timer) {
        m_timer = Clock::current().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, &ClockAnimation::tick);
    }
    scheduleTick(0);
}

void ClockAnimation::repeat(int cycleMs, qreal from)
{
    if (m_running)
        halt();
    m_repeating = true;
    m_from = 0;
    m_to = 1;
    m_duration = qMax(1, cycleMs);
    const qreal start = qBound<qreal>(0, from, 1);
    m_startedAt = Clock::current().nowMsecs() - qRound64(start * m_duration);
    m_running = true;
    if (m_value != start) {
        m_value = start;
        Q_EMIT valueChanged(start);
    }
    if (!m_timer) {
        m_timer = Clock::current().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, &ClockAnimation::tick);
    }
    scheduleTick(0);
}

void ClockAnimation::scheduleTick(qint64 elapsed)
{
    // The last frame falls exactly on the end, so the animation ends when its time is up.
    const qint64 remaining = m_repeating ? frameInterval : m_duration - elapsed;
    m_timer->start(std::chrono::milliseconds(qBound(qint64(1), remaining, qint64(frameInterval))));
}

void ClockAnimation::stop()
{
    if (!m_running)
        return;
    halt();
    m_to = m_value;
}

void ClockAnimation::halt()
{
    m_running = false;
    m_repeating = false;
    if (m_timer)
        m_timer->stop();
}

void ClockAnimation::tick()
{
    if (!m_running)
        return;
    const qint64 elapsed = qMax<qint64>(0, Clock::current().nowMsecs() - m_startedAt);
    if (m_repeating) {
        m_value = qreal(elapsed % m_duration) / m_duration;
        scheduleTick(elapsed);
        Q_EMIT valueChanged(m_value);
        return;
    }
    if (elapsed >= m_duration) {
        halt();
        m_value = m_to;
        Q_EMIT valueChanged(m_value);
        Q_EMIT finished();
        return;
    }
    const qreal progress = m_easing.valueForProgress(qreal(elapsed) / m_duration);
    m_value = m_from + (m_to - m_from) * progress;
    scheduleTick(elapsed);
    Q_EMIT valueChanged(m_value);
}

} // namespace korvath

#include "core/kit/held_timer.h"

#include "core/kit/attention_hold.h"
#include "core/state/clock.h"

#include <QWidget>

namespace korvath {

HeldTimer::HeldTimer(QWidget *area, QObject *parent)
    : QObject(parent ? parent : area), m_hold(new AttentionHold(area))
{
    connect(m_hold, &AttentionHold::heldChanged, this, [this](bool held) {
        if (!m_active)
            return;
        if (held) {
            if (m_timer)
                m_timer->stop();
        } else {
            run();
        }
    });
}

bool HeldTimer::isHeld() const
{
    return m_hold && m_hold->held();
}

void HeldTimer::start(std::chrono::milliseconds interval)
{
    m_interval = interval;
    m_active = true;
    if (!isHeld())
        run();
    else if (m_timer)
        m_timer->stop();
}

void HeldTimer::stop()
{
    m_active = false;
    if (m_timer)
        m_timer->stop();
}

void HeldTimer::run()
{
    // A timer of the clock in use now (a test may have put in its own since the last); the
    // last one may be inside its own timeout.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = Clock::current().createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this] {
        m_active = false;
        Q_EMIT timeout();
    });
    m_timer->start(m_interval);
}

} // namespace korvath

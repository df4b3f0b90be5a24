#pragma once

// What the benches that watch the UI thread measure: the longest gap between the ticks of a
// 1 ms timer (what a frame would have waited for).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace korvath::bench {

// The longest gap between ticks of a 1 ms timer on the UI thread between start() and stop().
class TickWatch : public QObject
{
public:
    TickWatch()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, (now - m_last) / 1e6);
            m_last = now;
        });
    }

    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The longest gap in milliseconds, the one still open included.
    double stop()
    {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        return std::max(m_longest, (now - m_last) / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

} // namespace korvath::bench

#pragma once

#include <QEasingCurve>
#include <QObject>

#include <chrono>

namespace korvath {

class ClockTimer;

// One animated value driven by the application Clock, so that a fake clock in tests moves it
// exactly like real time does. Durations come from the caller (usually Motion::duration); a
// duration of 0 jumps to the target at once, still emitting valueChanged and finished.
class ClockAnimation : public QObject
{
    Q_OBJECT

public:
    explicit ClockAnimation(qreal value = 0, QObject *parent = nullptr);

    qreal value() const { return m_value; }
    qreal target() const { return m_to; }
    bool isRunning() const { return m_running; }

    void setEasing(const QEasingCurve &curve) { m_easing = curve; }

    // Jumps to the value; a running animation is interrupted.
    void setValue(qreal value);
    // Runs from the current value to the target; a running animation is interrupted first.
    void animateTo(qreal target, int durationMs);
    // Runs the value from 0 to 1 over each cycle, over and over, until stopped; the first cycle
    // takes up at `from` (where a held one stopped).
    void repeat(int cycleMs, qreal from = 0);
    // Stops where it is.
    void stop();

    // Milliseconds between frames.
    static constexpr int frameInterval = 16;

Q_SIGNALS:
    void valueChanged(qreal value);
    // The target was reached.
    void finished();

private:
    void tick();
    void scheduleTick(qint64 elapsed);
    void halt();

    QEasingCurve m_easing{QEasingCurve::Linear};
    ClockTimer *m_timer = nullptr;
    qreal m_value = 0;
    qreal m_from = 0;
    qreal m_to = 0;
    qint64 m_startedAt = 0;
    int m_duration = 0;
    bool m_running = false;
    bool m_repeating = false;
};

} // namespace korvath

#pragma once

#include <QDateTime>
#include <QObject>

namespace korvath {

class ClockTimer;

// Fires once when the application clock reaches an instant, however far ahead: a single timer
// waits at most about 24.8 days, so longer waits are chained and the clock is read again
// after each one.
class ClockDeadline : public QObject
{
    Q_OBJECT

public:
    explicit ClockDeadline(QObject *parent = nullptr);

    // The longest single wait of a timer, in milliseconds.
    static constexpr qint64 longestWait = 2147483647;

    // Starts (or moves) the deadline; an instant already past fires from the event loop.
    void start(const QDateTime &at);
    void stop();
    bool isActive() const;
    QDateTime at() const { return m_at; }

Q_SIGNALS:
    void reached();

private:
    void wait();

    ClockTimer *m_timer;
    QDateTime m_at;
};

} // namespace korvath

#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>

namespace korvath {

// A timer whose time comes from a Clock, so tests can run time forward without waiting.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

Q_SIGNALS:
    void timeout();
};

// The application's one source of time: the current instant and timers. Every time-based
// behaviour reads it; tests install a fake one.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current instant in UTC.
    virtual QDateTime now() const = 0;
    // A new stopped timer owned by the parent.
    virtual ClockTimer *createTimer(QObject *parent) = 0;

    qint64 nowMsecs() const { return now().toMSecsSinceEpoch(); }
    QDateTime localNow() const { return now().toLocalTime(); }

    // The clock in use (the system clock unless a test installed another). Safe from any
    // thread; installing happens on the main thread before anything runs.
    static Clock &current();
    // Installs a clock; null goes back to the system clock. The caller keeps ownership.
    static void setCurrent(Clock *clock);
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    ClockTimer *createTimer(QObject *parent) override;
};

// Completes after the interval on the current clock.
QCoro::Task<> delay(std::chrono::milliseconds interval);

} // namespace korvath

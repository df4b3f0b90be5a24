#pragma once

#include "core/state/clock.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <chrono>

namespace korvath::test {

// A clock that only moves when a test moves it. Timers fire in due order while time advances,
// with the event loop run between them so that woken coroutines can react.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    ClockTimer *createTimer(QObject *parent) override;

    void setNow(const QDateTime &now) { m_now = now.toUTC(); }
    // Moves time forward by the interval, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds interval);
    // Number of timers currently running.
    int activeTimers() const;
    // When the running timers fall due, earliest first.
    QList<QDateTime> dueTimes() const;

    // Installs itself as the current clock for the lifetime of the object.
    class Scope;

private:
    friend class FakeTimer;
    void registerTimer(class FakeTimer *timer);
    void unregisterTimer(class FakeTimer *timer);

    QDateTime m_now;
    QList<class FakeTimer *> m_timers;
};

class FakeClock::Scope
{
public:
    explicit Scope(FakeClock &clock) { Clock::setCurrent(&clock); }
    ~Scope() { Clock::setCurrent(nullptr); }
};

} // namespace korvath::test

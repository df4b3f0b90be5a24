#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace korvath::test {

// Runs the event loop until `done` holds or `timeoutMs` have passed; returns whether it holds.
// QTest::qWaitFor sleeps 10 ms between its rounds of events, so a request over the stand-in,
// which crosses the loop several times, spends most of its time asleep; this waits inside the
// loop and goes on the moment an event comes. A short timer wakes it for what changes without
// an event on this thread (the stand-in's records) and for the deadline.
template<typename Done>
bool waitUntil(Done done, int timeoutMs = 5000)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::chrono::milliseconds(5));
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace korvath::test

#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include <chrono>

namespace korvath::test {

// How long any wait of a test goes on before it gives up. A wait ends the moment what it waits
// for holds, so a generous cap costs nothing when the test passes; only a hang reaches it, however
// busy the machine is. It stays under CTest's limit on a test, so a wait that runs out still
// reports its line; Qt Test's own limit on a test function agrees with it (test_main.h). The
// gate's own test shortens it (KORVATH_TEST_WAIT_CAP_MS) to show waits that run out.
inline const int waitCapMs = [] {
    bool given = false;
    const int cap = qEnvironmentVariableIntValue("KORVATH_TEST_WAIT_CAP_MS", &given);
    return given && cap > 0 ? cap : 60'000;
}();

// Runs the event loop until `done` holds or `timeoutMs` have passed; returns whether it holds.
// QTest::qWaitFor sleeps 10 ms between its rounds of events, so a request over the stand-in,
// which crosses the loop several times, spends most of its time asleep; this waits inside the
// loop and goes on the moment an event comes. A short timer wakes it for what changes without
// an event on this thread (the stand-in's records) and for the deadline. Once `done` holds, what
// was posted to this thread by then is delivered first, as a running program would have by then:
// a queued signal from the network's thread, sent before the peer saw what `done` reads, has
// reached its receiver when the wait ends. `done` must still hold after it.
template<typename Done>
bool waitUntil(Done done, int timeoutMs = waitCapMs)
{
    const auto settled = [&done] {
        if (!done())
            return false;
        QCoreApplication::sendPostedEvents();
        return bool(done());
    };
    if (settled())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::chrono::milliseconds(5));
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (settled())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace korvath::test

// The one wait of the tests' checks. Qt's QTRY_* give up after 5 s, which a busy machine reaches
// where nothing is wrong; these wait as waitUntil does, up to the cap, until the condition holds
// or the running case has failed (an exception from an event handler fails it, escape_guard.h),
// and then check as QVERIFY and QCOMPARE do; a case that failed meanwhile just ends.
#define KORVATH_TRY_WAIT(condition)                                                                                    \
    ::korvath::test::waitUntil([&]() -> bool { return (QTest::runningTest() && QTest::currentTestFailed()) || bool(condition); })
#define KORVATH_TRY_CHECK(condition, check)                                                                            \
    do {                                                                                                               \
        KORVATH_TRY_WAIT(condition);                                                                                   \
        if (QTest::runningTest() && QTest::currentTestFailed())                                                        \
            return;                                                                                                    \
        check;                                                                                                         \
    } while (false)

#define KORVATH_TRY_VERIFY(expr) KORVATH_TRY_CHECK(expr, QVERIFY(expr))
#define KORVATH_TRY_VERIFY2(expr, messageExpression) KORVATH_TRY_CHECK(expr, QVERIFY2(expr, messageExpression))
#define KORVATH_TRY_COMPARE(expr, expected) KORVATH_TRY_CHECK((expr) == (expected), QCOMPARE(expr, expected))
#define KORVATH_TRY_COMPARE_EQ(left, right) KORVATH_TRY_CHECK((left) == (right), QCOMPARE_EQ(left, right))
#define KORVATH_TRY_COMPARE_NE(left, right) KORVATH_TRY_CHECK((left) != (right), QCOMPARE_NE(left, right))
#define KORVATH_TRY_COMPARE_LT(left, right) KORVATH_TRY_CHECK((left) < (right), QCOMPARE_LT(left, right))
#define KORVATH_TRY_COMPARE_LE(left, right) KORVATH_TRY_CHECK((left) <= (right), QCOMPARE_LE(left, right))
#define KORVATH_TRY_COMPARE_GT(left, right) KORVATH_TRY_CHECK((left) > (right), QCOMPARE_GT(left, right))
#define KORVATH_TRY_COMPARE_GE(left, right) KORVATH_TRY_CHECK((left) >= (right), QCOMPARE_GE(left, right))

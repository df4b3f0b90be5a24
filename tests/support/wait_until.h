#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace korvath::test {

// How long any wait of a test goes on before it gives up. A wait ends the moment what it waits
// for holds, so a generous cap costs nothing when the test passes; only a hang reaches it, however
// busy the machine is. It stays under CTest's limit on a test, so a wait that runs out still
// reports its line.
inline constexpr int waitCapMs = 60'000;

// Runs the event loop until `done` holds or `timeoutMs` have passed; returns whether it holds.
// QTest::qWaitFor sleeps 10 ms between its rounds of events, so a request over the stand-in,
// which crosses the loop several times, spends most of its time asleep; this waits inside the
// loop and goes on the moment an event comes. A short timer wakes it for what changes without
// an event on this thread (the stand-in's records) and for the deadline.
template<typename Done>
bool waitUntil(Done done, int timeoutMs = waitCapMs)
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

// Qt's QTRY_* give up after 5 s, which a busy machine reaches where nothing is wrong. In the
// tests they wait as waitUntil does, up to the cap (or until the running case has failed), and
// then check as Qt's would. The _WITH_TIMEOUT forms stay Qt's.
#define KORVATH_TRY_WAIT(condition)                                                                                    \
    ::korvath::test::waitUntil([&]() -> bool { return (QTest::runningTest() && QTest::currentTestFailed()) || bool(condition); })

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr)                                                                                              \
    do {                                                                                                               \
        KORVATH_TRY_WAIT(expr);                                                                                        \
        QVERIFY(expr);                                                                                                 \
    } while (false)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    do {                                                                                                               \
        KORVATH_TRY_WAIT(expr);                                                                                        \
        QVERIFY2(expr, messageExpression);                                                                             \
    } while (false)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                                                   \
    do {                                                                                                               \
        KORVATH_TRY_WAIT((expr) == (expected));                                                                        \
        QCOMPARE(expr, expected);                                                                                      \
    } while (false)
#define KORVATH_TRY_COMPARE_OP(left, right, op, check)                                                                 \
    do {                                                                                                               \
        KORVATH_TRY_WAIT((left) op (right));                                                                           \
        check(left, right);                                                                                            \
    } while (false)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) KORVATH_TRY_COMPARE_OP(left, right, ==, QCOMPARE_EQ)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) KORVATH_TRY_COMPARE_OP(left, right, !=, QCOMPARE_NE)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) KORVATH_TRY_COMPARE_OP(left, right, <, QCOMPARE_LT)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) KORVATH_TRY_COMPARE_OP(left, right, <=, QCOMPARE_LE)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) KORVATH_TRY_COMPARE_OP(left, right, >, QCOMPARE_GT)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) KORVATH_TRY_COMPARE_OP(left, right, >=, QCOMPARE_GE)

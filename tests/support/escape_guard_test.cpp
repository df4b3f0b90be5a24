// An exception that a test function does not catch fails that function, saying what was thrown,
// and the next function runs: thrown in the function itself, by a task it awaits (at the line
// that waited), or by an event handler while it waits (the wait ends there). Four functions fail
// on purpose: the CTest entry expects their failures and the functions after them passing.
#include "await_task.h"
#include "test_main.h"
#include "wait_until.h"

#include <QTimer>
#include <QtTest>

#include <stdexcept>

using korvath::test::await;

namespace {

QCoro::Task<int> refusedOnPurpose()
{
    throw std::runtime_error("refused");
    co_return 0;
}

} // namespace

class EscapeGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thrownPastItsEnd()
    {
        m_reached = true;
        throw std::runtime_error("thrown on purpose");
    }

    void nextFunctionRuns() { QVERIFY(m_reached); }

    void taskExceptionFailsAtItsWait()
    {
        const int value = await(refusedOnPurpose());
        QCOMPARE(value, 0);
    }

    void handlerExceptionEndsTheWait()
    {
        m_handler.setObjectName(QStringLiteral("handler"));
        connect(&m_ticker, &QTimer::timeout, this, [this] { ++m_ticks; });
        m_ticker.start(0);
        QTimer::singleShot(0, &m_handler, [this] {
            m_ticksAtFailure = m_ticks;
            throw std::logic_error("thrown by a handler");
        });
        KORVATH_TRY_VERIFY(m_ticks < 0);
    }

    // The wait above ended at the failure: the loop turned a few times after it, not for the
    // whole cap.
    void waitEndedAtTheFailure()
    {
        m_ticker.stop();
        QVERIFY(m_ticksAtFailure >= 0);
        QCOMPARE_LT(m_ticks - m_ticksAtFailure, 100);
    }

    void rowThrows_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("throws") << true;
        QTest::newRow("passes") << false;
    }

    void rowThrows()
    {
        QFETCH(bool, throws);
        if (throws)
            throw 7;
        QVERIFY(!throws);
    }

private:
    bool m_reached = false;
    QObject m_handler;
    QTimer m_ticker;
    int m_ticks = 0;
    int m_ticksAtFailure = -1;
};

KORVATH_TEST_GUILESS_MAIN(EscapeGuardTest)
#include "escape_guard_test.moc"

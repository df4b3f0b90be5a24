// A wait that runs out fails the case that waited and the program goes on. The first case
// fails on purpose: the CTest entry expects its failure and the cases after it passing.
#include "await_task.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <thread>

using korvath::test::await;

namespace {

class Gate : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void opened();
};

QCoro::Task<int> sevenOnceOpen(Gate *gate)
{
    auto opening = qCoro(gate, &Gate::opened); // a named awaiter (g++ 12)
    co_await opening;
    co_return 7;
}

QCoro::Task<int> refused()
{
    throw std::runtime_error("refused");
    co_return 0;
}

} // namespace

class AwaitTaskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitThatRunsOutFailsItsCase()
    {
        const int value = await(sevenOnceOpen(&m_gate), 50);
        m_ranOutWith = value;
    }

    void nextCaseRuns()
    {
        // The case before got its empty value back rather than leaving by an exception.
        QCOMPARE(m_ranOutWith, std::optional<int>(0));
        // Its task still waits and ends with the next one once the gate opens.
        QTimer::singleShot(0, &m_gate, &Gate::opened);
        QCOMPARE(await(sevenOnceOpen(&m_gate)), 7);
    }

    void taskFailureIsRethrown()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(refused()));
    }

    void waitSeesAChangeWithoutAnEvent()
    {
        // Another thread changes what the wait looks at and posts nothing here.
        std::atomic_bool set = false;
        std::thread other([&set] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            set = true;
        });
        const bool seen = korvath::test::waitUntil([&set] { return set.load(); });
        other.join();
        QVERIFY(seen);
        QVERIFY(!korvath::test::waitUntil([] { return false; }, 20));
    }

    // A wait that ends once its condition holds first delivers what was posted here by then: a
    // test reads the state that a queued signal sent before that moment has set.
    void waitDeliversWhatWasPostedBeforeItHeld()
    {
        bool held = false;
        bool delivered = false;
        QObject context;
        QTimer::singleShot(1, &context, [&] {
            QMetaObject::invokeMethod(&context, [&delivered] { delivered = true; }, Qt::QueuedConnection);
            held = true;
        });
        QVERIFY(korvath::test::waitUntil([&held] { return held; }));
        QVERIFY(delivered);
    }

    // KORVATH_TRY_* wait as waitUntil does, up to the shared cap, not Qt's five seconds, which a
    // busy machine reaches where nothing is wrong.
    void tryWaitsAsWaitUntilDoes()
    {
#define KORVATH_TEXT(...) #__VA_ARGS__
#define KORVATH_EXPANDED(...) KORVATH_TEXT(__VA_ARGS__)
        const std::string_view tryCompare = KORVATH_EXPANDED(KORVATH_TRY_COMPARE(1, 1));
        QVERIFY(tryCompare.find("waitUntil") != std::string_view::npos);
        QVERIFY(tryCompare.find("5000") == std::string_view::npos);
        // It goes on once its condition holds, set by another thread without an event here.
        std::atomic_int value = 0;
        const std::jthread other([&value] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            value = 3;
        });
        KORVATH_TRY_COMPARE(value.load(), 3);
    }

private:
    Gate m_gate;
    std::optional<int> m_ranOutWith;
};

KORVATH_TEST_GUILESS_MAIN(AwaitTaskTest)
#include "await_task_test.moc"

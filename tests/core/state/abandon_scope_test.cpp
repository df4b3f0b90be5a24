// Abandon scopes and the time-limit wrappers that abandon what they started: which work a
// scope reaches, and which it must not (work shared with other callers).
#include "core/state/abandon_scope.h"
#include "core/state/pending_result.h"
#include "core/state/time_limit.h"
#include "core/channel/next_signal.h"

#include "await_task.h"
#include "fake_clock.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;
using namespace korvath::test;

// Work that never ends by itself, as a request held by a slow server: started under the scope
// current at the time, it counts its aborts and then ends.
class HeldWork : public QObject
{
    Q_OBJECT

public:
    QCoro::Task<int> start()
    {
        m_enlisted = AbandonScope::enlist(AbandonScope::current(), [this] {
            ++aborted;
            Q_EMIT ended();
        });
        return waitFor(this);
    }

    int aborted = 0;

Q_SIGNALS:
    void ended();

private:
    static QCoro::Task<int> waitFor(QPointer<HeldWork> work)
    {
        NextSignal wake(work.data(), &HeldWork::ended);
        co_await wake;
        throw std::runtime_error("aborted");
    }

    AbandonScope::Enlistment m_enlisted;
};

namespace {

QCoro::Task<> heldWorkDone(HeldWork *work)
{
    co_await work->start();
}

} // namespace

class AbandonScopeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scopesReachWhatStartedUnderThem();
    void lateAndEndedWork();
    void wrappersAbandonWhatTheyStarted_data();
    void wrappersAbandonWhatTheyStarted();
    void sharedResultIsNotTheCallersToAbandon();
    void loadsScopeReachesOnlyReads_data();
    void loadsScopeReachesOnlyReads();

private:
    FakeClock m_clock;
};

void AbandonScopeTest::scopesReachWhatStartedUnderThem()
{
    QVERIFY(!AbandonScope::current());
    const auto outer = AbandonScope::detached();
    std::shared_ptr<AbandonScope> inner;
    std::shared_ptr<AbandonScope> apart;
    HeldWork inOuter;
    HeldWork inInner;
    HeldWork inApart;
    {
        const AbandonScope::Activation active(outer);
        QCOMPARE(AbandonScope::current(), outer);
        inOuter.start();
        inner = AbandonScope::nested();
        apart = AbandonScope::detached();
        AbandonScope::within(inner, [&] { return inInner.start(); });
        AbandonScope::within(apart, [&] { return inApart.start(); });
        // Each call had its scope current, and the caller's came back after it.
        QCOMPARE(AbandonScope::current(), outer);
    }
    QVERIFY(!AbandonScope::current());

    // A nested scope is abandoned alone, or with the one it was made under.
    inner->abandon();
    QCOMPARE(inInner.aborted, 1);
    QCOMPARE(inOuter.aborted, 0);
    outer->abandon();
    QCOMPARE(inOuter.aborted, 1);
    QCOMPARE(inInner.aborted, 1);
    QCOMPARE(inApart.aborted, 0);
    QVERIFY(!apart->abandoned());
}

void AbandonScopeTest::lateAndEndedWork()
{
    const auto scope = AbandonScope::detached();
    int ended = 0;
    int late = 0;
    {
        // Work that ended lets go of its enlistment: abandoning reaches it no more.
        const AbandonScope::Enlistment done = AbandonScope::enlist(scope, [&ended] { ++ended; });
    }
    scope->abandon();
    scope->abandon();
    QCOMPARE(ended, 0);
    // Work that starts after its caller gave up stops as it starts.
    const AbandonScope::Enlistment after = AbandonScope::enlist(scope, [&late] { ++late; });
    QCOMPARE(late, 1);
    // A scope made under an abandoned one is abandoned from the start.
    const AbandonScope::Activation active(scope);
    QVERIFY(AbandonScope::nested()->abandoned());
}

void AbandonScopeTest::wrappersAbandonWhatTheyStarted_data()
{
    QTest::addColumn<QString>("wrapper");
    QTest::newRow("withinLimit") << QStringLiteral("withinLimit");
    QTest::newRow("pending result") << QStringLiteral("pending");
    QTest::newRow("finishesWithin") << QStringLiteral("finishesWithin");
    // Its task was started before the wrapper saw it: the limit ends the wait alone.
    QTest::newRow("withinLimit on a started task") << QStringLiteral("plain");
}

void AbandonScopeTest::wrappersAbandonWhatTheyStarted()
{
    QFETCH(QString, wrapper);
    const FakeClock::Scope clockScope(m_clock);
    HeldWork work;
    const std::chrono::seconds limit(10);
    std::optional<Started<int>> value;
    std::optional<Started<bool>> finished;
    if (wrapper == QLatin1String("withinLimit"))
        value.emplace(withinLimit([&] { return work.start(); }, limit));
    else if (wrapper == QLatin1String("pending"))
        value.emplace(Pending<int>::start([&] { return work.start(); }, limit).wait());
    else if (wrapper == QLatin1String("finishesWithin"))
        finished.emplace(finishesWithin([&] { return heldWorkDone(&work); }, limit));
    else
        value.emplace(withinLimit(work.start(), limit));

    m_clock.advance(std::chrono::milliseconds(9999));
    QCOMPARE(work.aborted, 0);
    m_clock.advance(std::chrono::milliseconds(1));
    if (finished) {
        QCOMPARE(finished->result(), false);
    } else {
        try {
            value->result();
            QFAIL("the limit passed first");
        } catch (const TimeLimitReached &) {
        }
    }
    QCOMPARE(work.aborted, wrapper == QLatin1String("plain") ? 0 : 1);
}

void AbandonScopeTest::sharedResultIsNotTheCallersToAbandon()
{
    // A caller's wrapped task starts work that other callers share (a list several sections
    // show): the caller's limit ends its own wait, never the shared work.
    const FakeClock::Scope clockScope(m_clock);
    HeldWork shared;
    HeldWork own;
    Pending<int> sharedResult;
    auto ownTask = [&]() -> QCoro::Task<int> {
        sharedResult = Pending<int>::start([&] { return shared.start(); });
        return own.start();
    };
    Started<int> caller(withinLimit(ownTask, std::chrono::seconds(5)));
    QVERIFY(sharedResult.isValid());
    m_clock.advance(std::chrono::seconds(5));
    try {
        caller.result();
        QFAIL("the limit passed first");
    } catch (const TimeLimitReached &) {
    }
    QCOMPARE(own.aborted, 1);
    QCOMPARE(shared.aborted, 0);
    QVERIFY(!sharedResult.isDone());
    // The shared work ends in its own time, for those who share it.
    Q_EMIT shared.ended();
    QTRY_VERIFY(sharedResult.isDone());
}

void AbandonScopeTest::loadsScopeReachesOnlyReads_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("writesUnder");
    QTest::newRow("a load's") << QStringLiteral("load") << false;
    // A time limit inside a load.
    QTest::newRow("nested in a load's") << QStringLiteral("nested") << false;
    // Work that many share, started during a load.
    QTest::newRow("detached in a load's") << QStringLiteral("detached") << true;
    QTest::newRow("nested with no load") << QStringLiteral("plain") << true;
}

void AbandonScopeTest::loadsScopeReachesOnlyReads()
{
    QFETCH(QString, current);
    QFETCH(bool, writesUnder);
    const auto load = AbandonScope::nestedForReads();
    std::shared_ptr<AbandonScope> scope = load;
    if (current == QLatin1String("plain")) {
        scope = AbandonScope::nested();
    } else if (current != QLatin1String("load")) {
        const AbandonScope::Activation inLoad(load);
        scope = current == QLatin1String("nested") ? AbandonScope::nested() : AbandonScope::detached();
    }
    const AbandonScope::Activation active(scope);
    QCOMPARE(AbandonScope::currentFor(true), scope);
    QCOMPARE(AbandonScope::currentFor(false), writesUnder ? scope : nullptr);
}

KORVATH_TEST_GUILESS_MAIN(AbandonScopeTest)
#include "abandon_scope_test.moc"

// The hourly driver's gate: it ticks every 60 s on the clock and only counts a tick while the
// application is in the foreground with a session that may sync.
#include "channel_sync/hourly_sync.h"
#include "channel_sync/sync_client.h"

#include "await_task.h"
#include "portal_fixture.h"

#include <QtTest>

using namespace korvath;
using namespace korvath::test;

class HourlySyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ticksOnlyWhenAllowed()
    {
        PortalFixture fixture;
        bool foreground = false;
        HourlySync driver(
            fixture.client.get(), [&foreground] { return foreground; }, [] { return QCoro::Task<bool>(); },
            [](std::chrono::milliseconds interval) { return delay(interval); });
        driver.start();
        QVERIFY(driver.isRunning());

        fixture.clock.advance(std::chrono::seconds(61));
        QCOMPARE(driver.eligibleTicks(), 0); // background and signed out

        foreground = true;
        fixture.clock.advance(std::chrono::seconds(60));
        QCOMPARE(driver.eligibleTicks(), 0); // signed out

        fixture.signIn({1012});
        fixture.clock.advance(std::chrono::seconds(60));
        QCOMPARE(driver.eligibleTicks(), 0); // no sync permission

        await(fixture.client->endLocalSession());
        fixture.signIn({1138});
        fixture.clock.advance(std::chrono::seconds(120));
        QCOMPARE(driver.eligibleTicks(), 2);

        const int generation = driver.runGeneration();
        driver.pause();
        QCOMPARE(driver.runGeneration(), generation + 1);
        QVERIFY(fixture.client->automaticChannelSync()->isDisconnected());
        QVERIFY(driver.isRunning());

        driver.dispose();
        QVERIFY(!driver.isRunning());
        fixture.clock.advance(std::chrono::seconds(120));
        QCOMPARE(driver.eligibleTicks(), 2);
    }
};

QTEST_GUILESS_MAIN(HourlySyncTest)
#include "hourly_sync_test.moc"

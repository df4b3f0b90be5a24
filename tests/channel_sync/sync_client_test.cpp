// The sync client's construction rules, and the three clients the API client keeps.
#include "channel_sync/sync_client.h"
#include "core/net/sync_error.h"
#include "core/net/portal_client.h"

#include "await_task.h"
#include "portal_fixture.h"

#include <QtTest>

using namespace korvath;
using namespace korvath::test;

class SyncClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesABaseThatIsNotABareHttpsOrigin_data();
    void refusesABaseThatIsNotABareHttpsOrigin();
    void disconnectMarksTheClient();
    void portalClientBuildsEachOnFirstUse();
};

void SyncClientTest::refusesABaseThatIsNotABareHttpsOrigin_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("origin") << QStringLiteral("https://api.korvath.example") << true;
    QTest::newRow("origin with port") << QStringLiteral("https://127.0.0.1:8443") << true;
    QTest::newRow("http") << QStringLiteral("http://api.korvath.example") << false;
    QTest::newRow("wss") << QStringLiteral("wss://api.korvath.example") << false;
    QTest::newRow("no host") << QStringLiteral("https://") << false;
    QTest::newRow("user information") << QStringLiteral("https://user@api.korvath.example") << false;
    QTest::newRow("query") << QStringLiteral("https://api.korvath.example?x=1") << false;
    QTest::newRow("empty query") << QStringLiteral("https://api.korvath.example?") << false;
    QTest::newRow("fragment") << QStringLiteral("https://api.korvath.example#top") << false;
    QTest::newRow("not an address") << QStringLiteral("https://exa mple.com") << false;
    QTest::newRow("empty") << QString() << false;
}

void SyncClientTest::refusesABaseThatIsNotABareHttpsOrigin()
{
    QFETCH(QString, base);
    QFETCH(bool, accepted);
    const AccessTokenProvider tokens = []() -> QCoro::Task<QString> { co_return QString(); };
    try {
        SyncClient client(base, tokens);
        QVERIFY2(accepted, "the base address must be refused");
        QCOMPARE(client.baseUri().host().isEmpty(), false);
        QVERIFY(!client.isDisconnected());
    } catch (const SyncError &error) {
        QVERIFY2(!accepted, "the base address must be accepted");
        QCOMPARE(error.code(), QStringLiteral("CONFIGURATION_REQUIRED"));
    }
}

void SyncClientTest::disconnectMarksTheClient()
{
    SyncClient client(QStringLiteral("https://api.korvath.example"), []() -> QCoro::Task<QString> { co_return QString(); });
    await(client.disconnect());
    QVERIFY(client.isDisconnected());
    // Again: nothing is left to close.
    await(client.disconnect());
    QVERIFY(client.isDisconnected());
}

void SyncClientTest::portalClientBuildsEachOnFirstUse()
{
    PortalFixture fixture;
    PortalClient &client = *fixture.client;
    QCOMPARE(client.findChildren<SyncClient *>().size(), 0);
    SyncClient *channel = client.channelSync();
    SyncClient *relay = client.vantraPublicationRelay();
    SyncClient *automatic = client.automaticChannelSync();
    QCOMPARE(client.findChildren<SyncClient *>().size(), 3);
    QVERIFY(channel != relay && relay != automatic && channel != automatic);
    // The same three for as long as the client lives, over its own origin.
    QCOMPARE(client.channelSync(), channel);
    QCOMPARE(client.vantraPublicationRelay(), relay);
    QCOMPARE(client.automaticChannelSync(), automatic);
    for (SyncClient *sync : {channel, relay, automatic})
        QCOMPARE(sync->baseUri(), client.baseUri());
}

QTEST_GUILESS_MAIN(SyncClientTest)
#include "sync_client_test.moc"

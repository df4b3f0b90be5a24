// A holder's loads against the stand-in over real TLS: a newer load, or a holder that lets go
// or goes, ends the read it replaces (the stand-in sees its connection closed while it still
// holds the reply); a result that comes back all the same is dropped; a write runs on whatever
// load comes next.
#include "core/state/load_generation.h"
#include "core/net/endpoint.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/pending_result.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// One address, read by GET, read by POST, or written.
constexpr Endpoint heldGet = Endpoint::get(u"Held/Item");
constexpr Endpoint heldPost = Endpoint::post(u"Held/Item");
const QString heldPath = PortalFixture::api(heldGet.actionText());

enum class Call { Get, PostRead, Write };
enum class Ending { NewerLoad, LetGo, HolderGoes };

QCoro::Task<QJsonValue> send(PortalClient *client, Call call)
{
    const QJsonObject body{{u"q"_s, 1}};
    switch (call) {
    case Call::Get:
        return client->read(heldGet);
    case Call::PostRead:
        return client->read(heldPost, body);
    case Call::Write:
        break;
    }
    return client->submit(heldPost, body);
}

// Whether the task failed as a request the client ended fails.
bool failedUnsent(Started<QJsonValue> &started)
{
    try {
        started.result();
    } catch (const PortalFailure &) {
        return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Ending)

class LoadGenerationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void endingALoadEndsItsReads_data();
    void endingALoadEndsItsReads();
    void lateResultIsDropped();
    void endedLoadSendsNothing();

private:
    devserver::DevServer &server() { return m_fixture->server; }

    std::unique_ptr<PortalFixture> m_fixture;
};

void LoadGenerationTest::endingALoadEndsItsReads_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("ends");
    QTest::newRow("a newer load ends a get") << Call::Get << Ending::NewerLoad << true;
    QTest::newRow("a newer load ends a read sent as a post") << Call::PostRead << Ending::NewerLoad << true;
    QTest::newRow("letting go ends the read") << Call::Get << Ending::LetGo << true;
    QTest::newRow("the holder going ends its read") << Call::Get << Ending::HolderGoes << true;
    QTest::newRow("a newer load leaves a write running") << Call::Write << Ending::NewerLoad << false;
    QTest::newRow("the holder going leaves a write running") << Call::Write << Ending::HolderGoes << false;
}

void LoadGenerationTest::endingALoadEndsItsReads()
{
    QFETCH(Call, call);
    QFETCH(Ending, ending);
    QFETCH(bool, ends);
    const QByteArray method = call == Call::Get ? "GET" : "POST";
    server().replyOnce(method, heldPath, DevReply::json(u"held"_s).withGate(u"held"_s));
    server().reply(method, heldPath, DevReply::json(u"newer"_s));
    PortalClient *client = m_fixture->client.get();
    auto loads = std::make_unique<LoadGeneration>();

    const int first = loads->start();
    Started<QJsonValue> held(loads->within(first, [&] { return send(client, call); }));
    KORVATH_TRY_COMPARE(server().requestCount(heldPath), 1);
    QCOMPARE(server().closedConnectionCount(), 0);
    std::optional<Started<QJsonValue>> newer;
    switch (ending) {
    case Ending::NewerLoad: {
        const int next = loads->start();
        newer.emplace(loads->within(next, [&] { return send(client, call); }));
        break;
    }
    case Ending::LetGo:
        loads->advance();
        break;
    case Ending::HolderGoes:
        loads.reset();
        break;
    }

    if (ends) {
        // Its connection goes now, while the stand-in still holds the reply.
        KORVATH_TRY_COMPARE(server().closedConnectionCount(), 1);
        QVERIFY(failedUnsent(held));
    } else {
        server().releaseGate(u"held"_s);
        QVERIFY2(!failedUnsent(held), "the write was ended");
        QCOMPARE(held.result(), QJsonValue(u"held"_s));
        QCOMPARE(server().closedConnectionCount(), 0);
    }
    if (newer)
        QCOMPARE(newer->result(), QJsonValue(u"newer"_s));
}

void LoadGenerationTest::lateResultIsDropped()
{
    // The first load waits on a result that others share, which no load ends: it comes back
    // after a newer load has begun, and only the newer load's result is taken.
    server().replyOnce("GET", heldPath, DevReply::json(u"held"_s).withGate(u"held"_s));
    server().reply("GET", heldPath, DevReply::json(u"newer"_s));
    PortalClient *client = m_fixture->client.get();
    const Pending<QJsonValue> shared = Pending<QJsonValue>::start([client] { return client->read(heldGet); });
    QObject owner;
    LoadGeneration loads;
    QStringList taken;
    int failed = 0;
    int finished = 0;
    const auto take = [&taken](const QJsonValue &data) { taken.append(data.toString()); };
    const auto fail = [&failed] { ++failed; };
    const auto finish = [&finished] { ++finished; };

    const int first = loads.start();
    Started<void> overtaken(loads.run(first, &owner, [shared] { return shared.wait(); }, take, fail, finish));
    KORVATH_TRY_COMPARE(server().requestCount(heldPath), 1);
    const int second = loads.start();
    Started<void> latest(loads.run(second, &owner, [client] { return client->read(heldGet); }, take, fail, finish));
    latest.result();
    QCOMPARE(taken, QStringList{u"newer"_s});

    server().releaseGate(u"held"_s);
    overtaken.result();
    QVERIFY(shared.hasValue());
    QCOMPARE(shared.value(), QJsonValue(u"held"_s));
    QCOMPARE(taken, QStringList{u"newer"_s});
    QCOMPARE(failed, 0);
    QCOMPARE(finished, 1);
}

void LoadGenerationTest::endedLoadSendsNothing()
{
    // A read that an overtaken load would start after one of its waits never leaves.
    server().reply("GET", heldPath, DevReply::json(u"late"_s));
    PortalClient *client = m_fixture->client.get();
    LoadGeneration loads;
    const int overtaken = loads.start();
    loads.start();
    Started<QJsonValue> late(loads.within(overtaken, [client] { return client->read(heldGet); }));
    QVERIFY(failedUnsent(late));
    QCOMPARE(server().requestCount(heldPath), 0);
}

KORVATH_TEST_GUILESS_MAIN(LoadGenerationTest)
#include "load_generation_test.moc"

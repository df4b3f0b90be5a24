// Channel-sync operations end to end over real TLS: the control socket's frames and limits,
// relays to the Bot API stand-in directly and through the CONNECT proxy's modes, the byte
// limit, disconnects at every stage, the confirmation by status, and a soak.
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"
#include "core/net/portal_client.h"
#include "core/net/sync_error.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sync_stand_in.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevConnectProxy;
using devserver::DevReply;
using devserver::DevSyncPlan;
using devserver::DevSyncStep;

// The macro specialises a Qt template and so has to stand at global scope, outside the unnamed
// namespace below. The two types are used in the columns of controlFrames_data and
// controlSocketEnds_data.
Q_DECLARE_METATYPE(devserver::DevSyncStep)
Q_DECLARE_METATYPE(devserver::DevSyncPlan::ControlEnd)

namespace {

// "" for success, the code of a SyncError, or "other" for any other failure.
QString outcomeOf(QCoro::Task<> task)
{
    // Takes the task over and waits for its end, for tests with nothing to do in between. A test
    // that must act while the operation runs starts it itself and passes the Started to the other
    // overload.
    try {
        await(std::move(task));
        return {};
    } catch (const SyncError &error) {
        return error.code();
    } catch (...) {
        return QStringLiteral("other");
    }
}

// How a finished operation ended, with the text of a failure that is not a SyncError.
QString endingOf(Started<void> &started)
{
    // Call this only once done() is true, as stalledMessengerKeepsTheStream does. Unlike outcomeOf
    // it keeps the text of other failures, which makes it fit for a failure message but not for
    // comparing with "other".
    try {
        started.result(0);
        return QStringLiteral("success");
    } catch (const SyncError &error) {
        return error.code();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

QString outcomeOf(Started<void> &started)
{
    // Waits for an operation that was started earlier. Success is the empty string here and
    // "success" in endingOf, so the two are not interchangeable in a comparison.
    try {
        started.result();
        return {};
    } catch (const SyncError &error) {
        return error.code();
    } catch (...) {
        return QStringLiteral("other");
    }
}

// Sets only the steps and the way the streams are used; the other fields keep the plan's own
// defaults until a test changes them, as with bytes or textOnStream.
DevSyncPlan planOf(QList<DevSyncStep> steps, DevSyncPlan::StreamEnd stream = DevSyncPlan::StreamEnd::Raw)
{
    DevSyncPlan plan;
    plan.steps = std::move(steps);
    plan.stream = stream;
    return plan;
}

// With hold set, the relays stay open until a later release, which lets a test count them or cut
// them while they run. A count of 0 gives an empty list.
QList<DevSyncStep> relays(int count, bool hold = false)
{
    QList<DevSyncStep> steps;
    for (int i = 0; i < count; ++i)
        steps.append(DevSyncStep::relay(hold));
    return steps;
}

// Replaces the id the step would carry, so that a test can announce an id of unusual form and
// still have a real relay behind it.
DevSyncStep relayWithId(const QString &id)
{
    DevSyncStep step = DevSyncStep::relay();
    step.connectionId = id;
    return step;
}

} // namespace

class SyncOperationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void relaysAMessageAndConfirms();
    void relaysThroughTheProxy();
    void proxyModes_data();
    void proxyModes();
    void proxyEarlyBytesComeFirst();
    void slowProxyHeadTimesOut();
    void proxyAnswersThatMeanDirect_data();
    void proxyAnswersThatMeanDirect();
    void controlFrames_data();
    void controlFrames();
    void sixtyFourFrames();
    void ninthRelayWaitsForOneToEnd();
    void badOperationIdOpensNothing_data();
    void badOperationIdOpensNothing();
    void confirmationByStatus_data();
    void confirmationByStatus();
    void disconnectDuringTheStart();
    void disconnectDuringRelays();
    void transferLimit();
    void fullTransferLimit();
    void textOnAStreamFails();
    void refusedRelayEndsAtOnce_data();
    void refusedRelayEndsAtOnce();
    void stalledMessengerKeepsTheStream();
    void controlSocketEnds_data();
    void controlSocketEnds();
    void muteControlSocketTimesOut();
    void secondStartIsRefused();
    void soak();
};

void SyncOperationTest::relaysAMessageAndConfirms()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    const QJsonObject tokens = fixture.signIn({1138});
    DevSyncPlan plan;
    // The close comes after waitRelays, so the control socket ends only when both relays are over.
    // The operation can then be judged by its confirmation and not by a cut.
    plan.steps = {DevSyncStep::relay(), DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()};
    standIn.sync->setPlan(plan);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    sync->setRoute(QStringLiteral("telegram-bale"));
    QCOMPARE(outcomeOf(sync->sendSelected(QJsonArray{11, 12})), QString());

    // The operation: a fresh request id, the kind, the ids unchanged and the route.
    const QJsonObject started = standIn.sync->startedOperations().value(0);
    // Checks the form of a random UUID: the third group starts with 4 and the fourth with 8, 9, a
    // or b. Upper-case digits don't match.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY(uuid.match(started.value(QStringLiteral("requestId")).toString()).hasMatch());
    QCOMPARE(started.value(QStringLiteral("kind")).toString(), QStringLiteral("selected-messages"));
    QCOMPARE(started.value(QStringLiteral("eventIds")).toArray(), (QJsonArray{11, 12}));
    QCOMPARE(started.value(QStringLiteral("route")).toString(), QStringLiteral("telegram-bale"));
    // The client keeps the id of an operation after it has ended, which the control path below
    // relies on.
    QCOMPARE(sync->operationId(), standIn.sync->latest().value(QStringLiteral("id")).toString());

    // Two TLS sessions of the server reached the Bot API host through the relays.
    const auto botRequests = standIn.bot.requests();
    // One request for each of the two relays in the plan: none was lost and none was sent twice.
    QCOMPARE(botRequests.size(), 2);
    QVERIFY(botRequests.first().target.endsWith("/sendMessage"));
    QVERIFY(botRequests.first().body.contains("chat_id"));
    for (const auto &stream : standIn.sync->streams())
        QVERIFY(stream.completed);

    // The token went in the handshakes' header only.
    const QString control = SyncStandIn::path(QStringLiteral("operations/") + sync->operationId() + QStringLiteral("/control"));
    const auto handshakes = fixture.server.requestsTo(control);
    QCOMPARE(handshakes.size(), 1);
    QCOMPARE(handshakes.first().header("authorization"),
             QByteArray("Bearer ") + tokens.value(QStringLiteral("accessToken")).toString().toUtf8());
    // A token in the address could end up in logs along the way, so the handshake must have no
    // query at all, not just none with a token.
    QVERIFY(handshakes.first().query.isEmpty());

    // Left disconnected, nothing open.
    QVERIFY(sync->isDisconnected());
    // The client's own counts are settled as soon as the operation has returned. The server learns
    // of the closing over the network, so its count on the next lines has to be waited for.
    QCOMPARE(sync->openSocketCount(), 0);
    QCOMPARE(sync->relaySocketCount(), 0);
    KORVATH_TRY_COMPARE(standIn.sync->openSockets(), 0);
    // No proxy was named by the host, so the relays have to go to the messenger host directly.
    QVERIFY(standIn.proxy.heads().isEmpty());
}

void SyncOperationTest::relaysThroughTheProxy()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    // Must come before the operation starts, since the relay looks for a proxy while it connects.
    standIn.useProxy();
    QCOMPARE(outcomeOf(SyncClient::of(fixture.client->channelSync())->publishPost(42, {QStringLiteral("bot-a")})), QString());
    const QList<QByteArray> heads = standIn.proxy.heads();
    QCOMPARE(heads.size(), 1);
    const QByteArray target = "127.0.0.1:" + QByteArray::number(standIn.bot.port());
    // The head is compared byte for byte: the target in both the request line and Host, no further
    // header, and the empty line at the end. Nothing else, such as a token, reaches the proxy.
    QCOMPARE(heads.first(), QByteArray("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"));
    QCOMPARE(standIn.bot.requests().size(), 1);
    const QJsonObject started = standIn.sync->startedOperations().value(0);
    QCOMPARE(started.value(QStringLiteral("postId")).toInteger(), 42);
    QCOMPARE(started.value(QStringLiteral("botKeys")).toArray(), QJsonArray{QStringLiteral("bot-a")});
    // No route was set on this client, so the key is left out and not sent as an empty text.
    QVERIFY(!started.contains(QStringLiteral("route")));
}

// The modes differ in what the proxy answers to CONNECT. Each refusal must end the operation with
// the same code, since to the user they all mean that the device could not reach the messenger.
void SyncOperationTest::proxyModes_data()
{
    QTest::addColumn<DevConnectProxy::Mode>("mode");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("407") << DevConnectProxy::Mode::Require407 << "TELEGRAM_DEVICE_UNREACHABLE";
    // The status is 200, yet the answer is refused: a success under another protocol version is
    // not taken as a granted tunnel.
    QTest::newRow("HTTP/2 200") << DevConnectProxy::Mode::Http2 << "TELEGRAM_DEVICE_UNREACHABLE";
    // The longest head that is still read. One byte more, in the next row, is refused, so a proxy
    // can't make the client gather a head without end.
    QTest::newRow("head of 8,192 bytes") << DevConnectProxy::Mode::HeadOf8192 << "";
    QTest::newRow("head of 8,193 bytes") << DevConnectProxy::Mode::HeadOf8193 << "TELEGRAM_DEVICE_UNREACHABLE";
    QTest::newRow("closes early") << DevConnectProxy::Mode::CloseEarly << "TELEGRAM_DEVICE_UNREACHABLE";
}

void SyncOperationTest::proxyModes()
{
    QFETCH(DevConnectProxy::Mode, mode);
    QFETCH(QString, outcome);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.useProxy();
    standIn.proxy.setMode(mode);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    QCOMPARE(outcomeOf(sync->refreshQueue()), outcome);
    // A refused tunnel must not lead to a second try without the proxy: the messenger host sees no
    // request at all in the failing rows.
    QCOMPARE(standIn.bot.requests().size(), outcome.isEmpty() ? 1 : 0);
    QCOMPARE(sync->relaySocketCount(), 0);
    QCOMPARE(sync->openSocketCount(), 0);
}

// A proxy may send the first bytes of the tunnel together with its answer. They are read along
// with the head and must be handed to the server's stream before anything that comes later.
void SyncOperationTest::proxyEarlyBytesComeFirst()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.useProxy();
    standIn.proxy.setMode(DevConnectProxy::Mode::GrantWithEarly);
    DevSyncPlan plan = planOf({DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()});
    // The plan is told how many bytes to expect, which is exactly what the proxy sends early, so
    // the relay is over once they have arrived.
    plan.bytes = DevConnectProxy::earlyBytes().size();
    standIn.sync->setPlan(plan);
    QCOMPARE(outcomeOf(SyncClient::of(fixture.client->channelSync())->refreshQueue()), QString());
    // Equality covers both mistakes at once: bytes dropped with the head, and a part of the head
    // passed on as data.
    QCOMPARE(standIn.sync->streams().value(0).received, DevConnectProxy::earlyBytes());
}

// The proxy takes the connection but is slow with its head. The fixture's clock is moved by hand,
// so the ten-second limit is tested without waiting for it.
void SyncOperationTest::slowProxyHeadTimesOut()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.useProxy();
    standIn.proxy.setMode(DevConnectProxy::Mode::SlowHead);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    Started<void> running = start(sync->refreshQueue());
    // The CONNECT must have arrived before the clock moves, or the time would pass before the wait
    // for the head has begun.
    KORVATH_TRY_COMPARE(standIn.proxy.heads().size(), 1);
    KORVATH_TRY_COMPARE(sync->relaySocketCount(), 1);
    // At 9,900 ms the relay is still waiting; the 200 ms added below bring it to 10,100 ms. The
    // limit is thus held between the two, with 100 ms to spare on each side.
    fixture.clock.advance(std::chrono::milliseconds(9900));
    QVERIFY(!running.done());
    fixture.clock.advance(std::chrono::milliseconds(200));
    QCOMPARE(outcomeOf(running), QStringLiteral("TELEGRAM_DEVICE_UNREACHABLE"));
}

// The host names its proxy as text. Only a loopback address with a valid port is used; the rows
// here are not, and the relay then connects directly without an error.
void SyncOperationTest::proxyAnswersThatMeanDirect_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::newRow("port 0") << QVariant(QStringLiteral("127.0.0.1:0"));
    // Past 65535, the highest port. Cut to 16 bits it would become 4464, a port that looks valid,
    // so the range has to be checked before the number is narrowed.
    QTest::newRow("port 70000") << QVariant(QStringLiteral("127.0.0.1:70000"));
    QTest::newRow("another address") << QVariant(QStringLiteral("10.0.0.1:8080"));
    QTest::newRow("a host name") << QVariant(QStringLiteral("localhost:8080"));
    // Qt counts these as digits too, so a check with QChar::isDigit or a Unicode-aware pattern
    // would accept them. Only ASCII digits may pass.
    QTest::newRow("Persian digits") << QVariant(QStringLiteral("127.0.0.1:۸۰۸۰"));
    // In a regular expression "$" also matches before a final line end, so a pattern closed that
    // way would take this text.
    QTest::newRow("trailing line end") << QVariant(QStringLiteral("127.0.0.1:8080\n"));
    QTest::newRow("none") << QVariant();
}

void SyncOperationTest::proxyAnswersThatMeanDirect()
{
    QFETCH(QVariant, answer);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    // The invalid variant of the row "none" leaves the fixture's own setting alone, which stands
    // for a host that names no proxy.
    if (answer.isValid())
        fixture.localProxy = answer.toString();
    QCOMPARE(outcomeOf(SyncClient::of(fixture.client->channelSync())->refreshQueue()), QString());
    QVERIFY(standIn.proxy.heads().isEmpty());
    QCOMPARE(standIn.bot.requests().size(), 1);
    // Shows that the host was asked. Without this, a client that ignored the proxy altogether
    // would pass each row.
    QVERIFY(fixture.hostCalls.contains(QStringLiteral("localNetworkProxy")));
}

// A frame that breaks a limit or the form of the id gives INVALID_RESPONSE; one that can't be read
// as an object with a textual id gives "other". The good rows need a close at their end, the bad
// ones end the operation themselves.
void SyncOperationTest::controlFrames_data()
{
    QTest::addColumn<QList<DevSyncStep>>("steps");
    QTest::addColumn<QString>("outcome");
    // Takes the list by value and returns it extended, so a row can be written as a single
    // expression.
    auto withClose = [](QList<DevSyncStep> steps) {
        steps << DevSyncStep::waitRelays() << DevSyncStep::close();
        return steps;
    };
    // An operation without a relay is a valid one: the server closes at once and the confirmation
    // decides.
    QTest::newRow("no frame") << QList<DevSyncStep>{DevSyncStep::close()} << "";
    // The content is JSON, but the frame's type alone is enough to refuse it.
    QTest::newRow("binary frame") << QList<DevSyncStep>{DevSyncStep::binary(R"({"connectionId":"x"})")} << "INVALID_RESPONSE";
    // The text around the filler takes 62 characters: 17 up to the id, 36 for the id, 7 up to the
    // filler and 2 at the end. With 195 letters it comes to 257, and the id itself is valid, so
    // only the length can be at fault.
    QTest::newRow("257 characters")
        << QList<DevSyncStep>{DevSyncStep::text(R"({"connectionId":"00000000-0000-4000-8000-000000000000","p":")"
                                                + QByteArray(257 - 62, 'p') + "\"}")}
        << "INVALID_RESPONSE";
    // The id is checked by its length and its characters, not for the grouping of a UUID, so 36
    // hyphens pass. The relay must then really run under that id.
    QTest::newRow("36 hyphens") << withClose({relayWithId(QString(36, QLatin1Char('-')))}) << "";
    QTest::newRow("upper-case hex") << withClose({relayWithId(QStringLiteral("ABCDEF00-0000-4000-8000-000000000000"))}) << "";
    // One character short, and in the next row for it one too long, around the accepted 36.
    // Hyphens are used again so that nothing but the length differs.
    QTest::newRow("35 characters") << QList<DevSyncStep>{DevSyncStep::text(R"({"connectionId":")" + QByteArray(35, '-') + "\"}")}
                                   << "INVALID_RESPONSE";
    QTest::newRow("37 characters") << QList<DevSyncStep>{DevSyncStep::text(R"({"connectionId":")" + QByteArray(37, '-') + "\"}")}
                                   << "INVALID_RESPONSE";
    QTest::newRow("path characters")
        << QList<DevSyncStep>{DevSyncStep::text(R"({"connectionId":"../../../../../../../../../../control/x"})")}
        << "INVALID_RESPONSE";
    QTest::newRow("not JSON") << QList<DevSyncStep>{DevSyncStep::text("hello")} << "other";
    QTest::newRow("an array") << QList<DevSyncStep>{DevSyncStep::text("[1]")} << "other";
    QTest::newRow("id a number") << QList<DevSyncStep>{DevSyncStep::text(R"({"connectionId":5})")} << "other";
}

void SyncOperationTest::controlFrames()
{
    QFETCH(QList<DevSyncStep>, steps);
    QFETCH(QString, outcome);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.sync->setPlan(planOf(steps));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    QCOMPARE(outcomeOf(sync->refreshQueue()), outcome);
    // Checked after good and bad rows alike: a refused frame must close the control socket too,
    // not just report the error.
    QCOMPARE(sync->openSocketCount(), 0);
    QCOMPARE(sync->relaySocketCount(), 0);
    QVERIFY(sync->isDisconnected());
}

// Counts the frames over the whole operation, apart from how many relays are open. The first pass
// stops at 64 frames and succeeds; the second sends a 65th and must fail.
void SyncOperationTest::sixtyFourFrames()
{
    for (const bool oneMore : {false, true}) {
        PortalFixture fixture;
        SyncStandIn standIn(fixture);
        fixture.signIn({1138});
        // The plan starts with nothing but an open control socket, so the batches can be fed in
        // one at a time.
        standIn.sync->setPlan(planOf({DevSyncStep::holdOpen()}));
        SyncClient *sync = SyncClient::of(fixture.client->channelSync());
        Started<void> running = start(sync->refreshQueue());
        KORVATH_TRY_COMPARE(sync->establishedSocketCount(), 1);
        // Eight at a time, each batch over before the next: the 64th frame is still accepted.
        for (int batch = 1; batch <= 8; ++batch) {
            standIn.sync->continueWith(relays(8) << DevSyncStep::waitRelays() << DevSyncStep::holdOpen());
            KORVATH_TRY_COMPARE(standIn.sync->streams().size(), batch * 8);
            // The next batch may come only when the client has finished this one. With a relay
            // still open, eight more would break the limit on open relays, and the failure would
            // be blamed on the count of frames.
            KORVATH_TRY_COMPARE(sync->openRelayCount(), 0);
        }
        QVERIFY(!running.done());
        // After 8 × 8 = 64 frames, either a close for the good end or one more relay, which is
        // refused although no other is open.
        standIn.sync->continueWith(oneMore ? relays(1) : QList<DevSyncStep>{DevSyncStep::close()});
        QCOMPARE(outcomeOf(running), oneMore ? QStringLiteral("INVALID_RESPONSE") : QString());
    }
}

// At most eight relays may be open at once. The first pass announces a ninth while eight are held
// and must fail; the second ends one first, so that the ninth takes its place.
void SyncOperationTest::ninthRelayWaitsForOneToEnd()
{
    for (const bool afterOneEnds : {false, true}) {
        PortalFixture fixture;
        SyncStandIn standIn(fixture);
        fixture.signIn({1138});
        standIn.sync->setPlan(planOf(relays(8, true) << DevSyncStep::holdOpen()));
        SyncClient *sync = SyncClient::of(fixture.client->channelSync());
        Started<void> running = start(sync->refreshQueue());
        KORVATH_TRY_COMPARE(standIn.sync->streams().size(), 8);
        // The streams are counted by the server and the sockets by the client. Both must reach 8,
        // so that the relays are fully up before the ninth is announced.
        KORVATH_TRY_COMPARE(sync->relaySocketCount(), 8);
        if (afterOneEnds) {
            standIn.sync->releaseHeld(1);
            // Waits for the client's own count, since it is the client that applies the limit: 8 −
            // 1 = 7 leaves room for one more.
            KORVATH_TRY_COMPARE(sync->openRelayCount(), 7);
        }
        // The held relays are let go only once the ninth was read: their ends travel on
        // sockets of their own and could overtake it.
        standIn.sync->continueWith({DevSyncStep::relay(), DevSyncStep::holdOpen()});
        if (afterOneEnds) {
            // The count of streams includes the one that has ended, so 9 means that the new relay
            // was accepted and connected.
            KORVATH_TRY_COMPARE(standIn.sync->streams().size(), 9);
            standIn.sync->continueWith({DevSyncStep::release(8), DevSyncStep::waitRelays(), DevSyncStep::close()});
        }
        QCOMPARE(outcomeOf(running), afterOneEnds ? QString() : QStringLiteral("INVALID_RESPONSE"));
        QCOMPARE(sync->relaySocketCount(), 0);
    }
}

// The id from the start's reply becomes part of the control socket's path. It is therefore checked
// before use, as "../queue" would lead to another address and "?" would begin a query.
void SyncOperationTest::badOperationIdOpensNothing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a path") << QByteArray(R"({"id":"../queue"})") << "INVALID_RESPONSE";
    QTest::newRow("a query") << QByteArray(R"({"id":"a?b=c"})") << "INVALID_RESPONSE";
    // One past the longest id that is allowed, with a letter that is valid in itself, so only the
    // length is tested.
    QTest::newRow("65 characters") << QByteArray(R"({"id":")" + QByteArray(65, 'a') + "\"}") << "INVALID_RESPONSE";
    QTest::newRow("empty") << QByteArray(R"({"id":""})") << "INVALID_RESPONSE";
    // A missing or non-textual id fails while the reply is read and gives "other"; a text with the
    // wrong content gives INVALID_RESPONSE.
    QTest::newRow("a number") << QByteArray(R"({"id":7})") << "other";
    QTest::newRow("missing") << QByteArray("{}") << "other";
}

void SyncOperationTest::badOperationIdOpensNothing()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, outcome);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    fixture.server.replyOnce("POST", SyncStandIn::path(QStringLiteral("operations")),
                             DevReply::raw(200, reply, "application/json"));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    QCOMPARE(outcomeOf(sync->captureMetrics()), outcome);
    // The start itself goes to a path ending in "operations", without a slash after it, so it
    // doesn't match. What would match is a control socket or a stream.
    for (const auto &request : fixture.server.requests())
        QVERIFY2(!request.path.contains(QStringLiteral("/operations/")), qPrintable(request.path));
    // The refused id must not be kept either, or a later reader would take it for a real
    // operation.
    QCOMPARE(sync->operationId(), QString());
}

// The control socket closes normally in each row, so the outcome rests on the status asked for
// afterwards. A clean close alone is no proof that the operation succeeded.
void SyncOperationTest::confirmationByStatus_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("succeeded") << "Succeeded" << "" << true << "";
    QTest::newRow("failed with a code") << "Failed" << "QUEUE_BUSY" << true << "QUEUE_BUSY";
    // An ending other than success without a code must still be a failure, so the client supplies
    // OPERATION_UNCONFIRMED.
    QTest::newRow("incomplete without a code") << "Incomplete" << "" << true << "OPERATION_UNCONFIRMED";
    // The latest operation did succeed, but under another id. Success may be reported only for the
    // client's own operation, so this is unconfirmed.
    QTest::newRow("another operation") << "Succeeded" << "" << false << "OPERATION_UNCONFIRMED";
}

void SyncOperationTest::confirmationByStatus()
{
    QFETCH(QString, state);
    QFETCH(QString, errorCode);
    QFETCH(bool, record);
    QFETCH(QString, outcome);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    DevSyncPlan plan = planOf({DevSyncStep::close()});
    plan.state = state;
    plan.errorCode = errorCode;
    plan.record = record;
    standIn.sync->setPlan(plan);
    if (!record)
        standIn.sync->setLatest(QJsonObject{{QStringLiteral("id"), QStringLiteral("someone-else")},
                                            {QStringLiteral("kind"), QStringLiteral("queue-refresh")},
                                            {QStringLiteral("state"), QStringLiteral("Succeeded")}});
    QCOMPARE(outcomeOf(SyncClient::of(fixture.client->channelSync())->refreshQueue()), outcome);
}

// The disconnect falls between the sending of the start and its reply. The reply then still
// arrives with a valid id, and the client must not go on to open the control socket.
void SyncOperationTest::disconnectDuringTheStart()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    fixture.server.replyOnce("POST", SyncStandIn::path(QStringLiteral("operations")),
                             DevReply::raw(200, R"({"id":"held-operation"})", "application/json").withGate(QStringLiteral("start")));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    Started<void> running = start(sync->refreshQueue());
    // Makes sure that the start is under way; a disconnect before it would test something else.
    KORVATH_TRY_COMPARE(fixture.server.requestCount(SyncStandIn::path(QStringLiteral("operations"))), 1);
    await(sync->disconnect());
    fixture.server.releaseGate(QStringLiteral("start"));
    // The cut is the user's own wish and no relay has begun, so the operation ends without an
    // error. Once relays are running it is different, as disconnectDuringRelays shows.
    QCOMPARE(outcomeOf(running), QString());
    QCOMPARE(fixture.server.requestCount(SyncStandIn::path(QStringLiteral("operations/held-operation/control"))), 0);
    // With no control socket opened there is nothing to confirm, so the status is not asked for.
    QCOMPARE(fixture.server.requestCount(SyncStandIn::path(QStringLiteral("status"))), 0);
}

void SyncOperationTest::disconnectDuringRelays()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.sync->setPlan(planOf(relays(3, true) << DevSyncStep::holdOpen()));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    Started<void> running = start(sync->sendSelected(QJsonArray{1}));
    KORVATH_TRY_COMPARE(sync->relaySocketCount(), 3);
    // Three streams and the control socket. The relays' TCP connections to the messenger host are
    // counted apart, in relaySocketCount.
    KORVATH_TRY_COMPARE(sync->openSocketCount(), 4);
    Started<void> cut = start(sync->disconnect());
    // The TCP connections go at once; the sockets close within the shutdown waits.
    QCOMPARE(sync->relaySocketCount(), 0);
    cut.result();
    QCOMPARE(sync->openSocketCount(), 0);
    const QString outcome = outcomeOf(running);
    // The status check decides: the stand-in records the cut operation as interrupted.
    QVERIFY2(outcome == QStringLiteral("DEVICE_DISCONNECTED") || outcome == QStringLiteral("OPERATION_UNCONFIRMED"),
             qPrintable(outcome));
    // The confirmation runs after a cut as well, and just once: the server may have finished part
    // of the work before the connection went.
    QCOMPARE(fixture.server.requestCount(SyncStandIn::path(QStringLiteral("status"))), 1);
    KORVATH_TRY_COMPARE(standIn.sync->openSockets(), 0);
}

// Runs each direction with a limit of 1 MiB. The two relays count towards one total, and after the
// failure the same client runs a smaller operation, so the total must start again at zero.
void SyncOperationTest::transferLimit()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    for (const auto stream : {DevSyncPlan::StreamEnd::Download, DevSyncPlan::StreamEnd::Upload}) {
        DevSyncPlan plan = planOf({DevSyncStep::relay(), DevSyncStep::relay(true), DevSyncStep::waitRelays(1),
                                   DevSyncStep::release(1), DevSyncStep::waitRelays(), DevSyncStep::close()},
                                  stream);
        // Three times the limit, so the operation fails well before the data ends, whatever the
        // size of the chunks.
        plan.bytes = 3 * 1024 * 1024;
        standIn.sync->setPlan(plan);
        SyncClient *sync = SyncClient::of(fixture.client->channelSync());
        sync->setTransferLimit(1024 * 1024);
        QCOMPARE(outcomeOf(sync->refreshQueue()), QStringLiteral("TRANSFER_LIMIT"));
        QCOMPARE(sync->relaySocketCount(), 0);
        QCOMPARE(sync->openSocketCount(), 0);
        // Just under the limit passes.
        plan.steps = {DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()};
        // Half the limit leaves ample room for what TLS adds. The limit counts the relayed bytes
        // and not the payload inside them, so a value close to 1 MiB could fail.
        plan.bytes = 512 * 1024;
        standIn.sync->setPlan(plan);
        QCOMPARE(outcomeOf(sync->refreshQueue()), QString());
    }
}

void SyncOperationTest::fullTransferLimit()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    DevSyncPlan plan = planOf({DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()},
                              DevSyncPlan::StreamEnd::Download);
    // 100 × 1024 × 1024, the same number as the limit below. The payload alone would only reach
    // it, and what TLS adds takes it past.
    plan.bytes = 104857600;
    standIn.sync->setPlan(plan);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    // No limit was set on this client, so this pins the default.
    QCOMPARE(sync->transferLimit(), 104857600);
    // The TLS records around 100 MiB of payload pass the limit.
    QCOMPARE(outcomeOf(sync->refreshQueue()), QStringLiteral("TRANSFER_LIMIT"));
}

// Streams carry binary frames; a text frame on one is a breach of the protocol. It must end the
// whole operation with INVALID_RESPONSE, not just the one relay.
void SyncOperationTest::textOnAStreamFails()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    DevSyncPlan plan = planOf({DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()});
    plan.textOnStream = true;
    standIn.sync->setPlan(plan);
    QCOMPARE(outcomeOf(SyncClient::of(fixture.client->channelSync())->refreshQueue()), QStringLiteral("INVALID_RESPONSE"));
}

void SyncOperationTest::refusedRelayEndsAtOnce_data()
{
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("the messenger host") << false;
    QTest::newRow("the host's proxy") << true;
}

void SyncOperationTest::refusedRelayEndsAtOnce()
{
    QFETCH(bool, throughProxy);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    if (throughProxy) {
        fixture.localProxy = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    } else {
        AppConfig config = AppConfig::current();
        config.telegramPort = closedPort;
        AppConfig::setCurrent(config);
    }
    // The control socket stays open: only the relay's failure can end the operation.
    standIn.sync->setPlan(planOf({DevSyncStep::relay(), DevSyncStep::holdOpen()}));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    Started<void> running = start(sync->refreshQueue());
    // Written out in place of outcomeOf, so that a failure of another type shows its text in the
    // comparison and not just "other".
    QString outcome;
    try {
        running.result();
    } catch (const SyncError &error) {
        outcome = error.code();
    } catch (const std::exception &error) {
        outcome = QString::fromUtf8(error.what());
    }
    QCOMPARE(outcome, QStringLiteral("TELEGRAM_DEVICE_UNREACHABLE"));
    QVERIFY(sync->isDisconnected());
    QCOMPARE(sync->openSocketCount(), 0);
    QCOMPARE(sync->relaySocketCount(), 0);
    KORVATH_TRY_COMPARE(standIn.sync->openSockets(), 0);
}

void SyncOperationTest::stalledMessengerKeepsTheStream()
{
    // The messenger host stops reading for longer than two keep-alive intervals: the relay holds
    // the server's stream back, the pongs wait behind its data, and the connection stays.
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    // 32 MiB is meant to be more than the buffers between the server and the messenger host take
    // in, so that the stall can build up. It is also below the default transfer limit of 100 MiB.
    constexpr qint64 upload = 32 * 1024 * 1024;
    DevSyncPlan plan = planOf({DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()},
                              DevSyncPlan::StreamEnd::Upload);
    plan.bytes = upload;
    standIn.sync->setPlan(plan);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    // Set before the start, so that the messenger host doesn't read part of the upload before the
    // stall.
    standIn.bot.holdReading(true);
    Started<void> running = start(sync->refreshQueue());
    // The stall is complete once the messenger host takes nothing more from TCP: before that, a
    // messenger host that catches up on what is buffered lets the stream read on, and its pong
    // may come.
    KORVATH_TRY_VERIFY(standIn.bot.readingStalled());
    // Each tick comes while the stream holds all it reads ahead and reads no more, and waits
    // until the control socket has its own pong, so only the stream's can be missing. The
    // stream may answer first (its relay can move on for a moment after the tick); a count of
    // unanswered pings then took that answer for the control socket's, and the next tick judged
    // the control socket, whose pong was still on its way.
    for (int tick = 1; tick <= 3; ++tick) {
        KORVATH_TRY_COMPARE(sync->stalledStreamCount(), 1);
        fixture.clock.advance(std::chrono::seconds(15));
        KORVATH_TRY_VERIFY(!sync->controlAwaitingPong());
        // How it ended is read only when it has: a running operation is not waited for.
        if (running.done())
            QFAIL(qPrintable(QStringLiteral("ended with \"%1\" at tick %2").arg(endingOf(running)).arg(tick)));
    }
    // The control socket and the one stream. Three ticks of 15 s have passed without an answer on
    // the stream, and it still counts as alive because its silence comes from the client's own
    // holding back.
    QCOMPARE(sync->establishedSocketCount(), 2);
    standIn.bot.holdReading(false);
    QCOMPARE(outcomeOf(running), QString());
    // After the host reads again, each byte must arrive once. A stream that was dropped or
    // restarted during the stall would show in this count.
    QCOMPARE(standIn.bot.bodyBytesRead(), upload);
}

// A close code is two bytes, high byte first: 03 e8 is 1000 and 0f a0 is 4000. A valid close is
// answered with the same code and leaves the outcome to the confirmation; a faulty one gets 1002
// or 1007 and fails.
void SyncOperationTest::controlSocketEnds_data()
{
    using End = DevSyncPlan::ControlEnd;
    QTest::addColumn<End>("end");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("reply"); // the client's Close as the server read it; empty: none expected
    // The length is given because the bytes are data and not text; the same holds for the other
    // payloads.
    const QByteArray normal("\x03\xe8", 2);
    QTest::newRow("a normal close") << End::Close << QByteArray() << "" << normal;
    QTest::newRow("going away") << End::CloseWith << QByteArray("\x03\xe9", 2) << "" << QByteArray("\x03\xe9", 2);
    // 1005 stands for "no code was given" and may not be sent in a frame, so it is answered with
    // 1002, a protocol error.
    QTest::newRow("1005 on the wire") << End::CloseWith << QByteArray("\x03\xed", 2) << "other" << QByteArray("\x03\xea", 2);
    QTest::newRow("a private code") << End::CloseWith << QByteArray("\x0f\xa0", 2) << "" << QByteArray("\x0f\xa0", 2);
    // Past the private codes nothing is defined: a protocol fault, never a clean end.
    QTest::newRow("5000") << End::CloseWith << QByteArray("\x13\x88", 2) << "other" << QByteArray("\x03\xea", 2);
    QTest::newRow("65535") << End::CloseWith << QByteArray("\xff\xff", 2) << "other" << QByteArray("\x03\xea", 2);
    // The code 1000 is fine, but c0 af is not valid UTF-8. The reason has to be checked as well,
    // and the answer is 1007, for data that doesn't fit its type.
    QTest::newRow("a reason that is not UTF-8") << End::CloseWith << QByteArray("\x03\xe8\xc0\xaf", 4) << "other"
                                                << QByteArray("\x03\xef", 2);
    // An end inside a frame or a message means that something was lost, so it fails however
    // orderly TCP closed. Between frames, in the last row, nothing is missing and the confirmation
    // may decide.
    QTest::newRow("an orderly end inside a frame") << End::FinInsideFrame << QByteArray() << "other" << QByteArray();
    QTest::newRow("a reset inside a frame") << End::ResetInsideFrame << QByteArray() << "other" << QByteArray();
    QTest::newRow("an orderly end inside a message") << End::FinInsideMessage << QByteArray() << "other" << QByteArray();
    QTest::newRow("an orderly end between frames") << End::FinBetweenFrames << QByteArray() << "" << QByteArray();
}

void SyncOperationTest::controlSocketEnds()
{
    QFETCH(DevSyncPlan::ControlEnd, end);
    QFETCH(QByteArray, payload);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, reply);
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    DevSyncPlan plan = planOf({DevSyncStep::relay(), DevSyncStep::waitRelays(), DevSyncStep::close()});
    plan.ownFrames = true;
    plan.controlEnd = end;
    plan.closePayload = payload;
    standIn.sync->setPlan(plan);
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    QCOMPARE(outcomeOf(sync->refreshQueue()), outcome);
    QCOMPARE(sync->openSocketCount(), 0);
    KORVATH_TRY_COMPARE(standIn.sync->openSockets(), 0);
    // The log is complete only when the server side has ended, so it is read after both waits.
    KORVATH_TRY_COMPARE(standIn.sync->controlLogs().size(), 1);
    const devserver::DevFrameLog log = standIn.sync->controlLogs().first();
    // An empty reply marks the rows where the connection ends without a closing exchange, and
    // nothing is asked of the log there.
    if (!reply.isEmpty()) {
        // The client's Close reached the server before the connection ended: never 1006.
        QVERIFY(log.clientClose);
        QCOMPARE(*log.clientClose, reply);
        QVERIFY(log.closedAfterClientClose);
    }
}

// A control socket that answers pings but brings no frame must not hold the operation for ever.
// The pongs don't put off the end.
void SyncOperationTest::muteControlSocketTimesOut()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.sync->setPlan(planOf({DevSyncStep::holdOpen()}));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    Started<void> running = start(sync->refreshQueue());
    KORVATH_TRY_COMPARE(sync->establishedSocketCount(), 1);
    // Keep-alive pings go out every 15 s and are answered meanwhile.
    for (int i = 0; i < 39; ++i) {
        // The clock moves one ping interval at a time and waits for each pong. A single large step
        // would leave pings unanswered and end the operation for that reason.
        fixture.clock.advance(std::chrono::seconds(15));
        KORVATH_TRY_COMPARE(sync->keepAliveReplies(), i + 1);
    }
    // 39 × 15 = 585 s have passed and the operation still runs. The 16 s below bring it to 601 s,
    // just past ten minutes.
    QVERIFY(!running.done());
    fixture.clock.advance(std::chrono::seconds(16));
    // The limit is reported by a failure that is not a SyncError, so it has no code of its own.
    QCOMPARE(outcomeOf(running), QStringLiteral("other"));
    QCOMPARE(sync->openSocketCount(), 0);
}

// One client runs one operation at a time. The refusal must happen before anything is changed, or
// the second call would take over the id or cut the connection of the first.
void SyncOperationTest::secondStartIsRefused()
{
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    standIn.sync->setPlan(planOf({DevSyncStep::holdOpen()}));
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    Started<void> first = start(sync->refreshQueue());
    KORVATH_TRY_COMPARE(sync->establishedSocketCount(), 1);
    const QString id = sync->operationId();
    QVERIFY(!id.isEmpty());
    QCOMPARE(outcomeOf(sync->captureMetrics()), QStringLiteral("ALREADY_RUNNING"));
    QCOMPARE(sync->operationId(), id);
    QVERIFY(!sync->isDisconnected());
    // The second start never reached the server: it was refused in the client.
    QCOMPARE(standIn.sync->startedOperations().size(), 1);
    // The first operation can still be brought to a good end, so the refused call did it no harm.
    standIn.sync->continueWith({DevSyncStep::close()});
    QCOMPARE(outcomeOf(first), QString());
}

void SyncOperationTest::soak()
{
    // An unset variable, a text that is no number, 0 and negative values all lead to 40 runs; a
    // positive number sets a longer soak.
    const int operations = qEnvironmentVariableIntValue("KORVATH_SYNC_SOAK") > 0
                               ? qEnvironmentVariableIntValue("KORVATH_SYNC_SOAK")
                               : 40;
    PortalFixture fixture;
    SyncStandIn standIn(fixture);
    fixture.signIn({1138});
    SyncClient *sync = SyncClient::of(fixture.client->channelSync());
    // The fixed seed gives the same sequence of counts and cuts in each run, so a failure can be
    // repeated.
    QRandomGenerator random(20261214);
    int succeeded = 0;
    for (int i = 0; i < operations; ++i) {
        // The upper bound is left out of the range: 0 to 8 relays, which stays within the limit of
        // eight open at once. The next line cuts about one run in four.
        const int count = random.bounded(0, 9);
        const bool cut = random.bounded(0, 4) == 0;
        QList<DevSyncStep> steps = relays(count, cut);
        if (cut)
            steps << DevSyncStep::holdOpen();
        else
            steps << DevSyncStep::waitRelays() << DevSyncStep::close();
        standIn.sync->setPlan(planOf(steps));
        Started<void> running = start(sync->refreshQueue());
        if (cut) {
            // The cut waits until the control socket and the streams are open, so it falls on
            // running relays. With a count of 0 only the control socket is cut.
            KORVATH_TRY_COMPARE(sync->openSocketCount(), count + 1);
            start(sync->disconnect());
        }
        const QString outcome = outcomeOf(running);
        // An operation that was cut may end either way, as the status decides. One that was left
        // alone has to succeed, and its code is shown if it doesn't.
        if (outcome.isEmpty())
            ++succeeded;
        else
            QVERIFY2(cut, qPrintable(outcome));
        // Checked after each run, not just at the end, so a socket left behind is found in the run
        // that left it.
        QCOMPARE(sync->relaySocketCount(), 0);
    }
    KORVATH_TRY_COMPARE(sync->openSocketCount(), 0);
    KORVATH_TRY_COMPARE(standIn.sync->openSockets(), 0);
    // Guards against a soak in which nothing was ever confirmed.
    QVERIFY(succeeded > 0);
    // Nothing of the operations stays behind in the client: only its HTTP client.
    KORVATH_TRY_COMPARE(sync->findChildren<QObject *>(Qt::FindDirectChildrenOnly).size(), 1);
    // Only Linux has this file; elsewhere the step is passed over. The current and the peak memory
    // are printed for reading and are not judged.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS") || line.startsWith("VmHWM"))
                qInfo("%d operations, %d confirmed; %s", operations, succeeded, line.simplified().constData());
        }
    }
}

KORVATH_TEST_GUILESS_MAIN(SyncOperationTest)
#include "sync_operation_test.moc"

// The live-score stream: its reader (lines, budgets, UTF-8 across pieces), the accept rule,
// and the watch against the stand-in over TLS: status and type checks, the snapshot fallback,
// back-off on the fake clock, time-outs and cancelling.
#include "core/net/live_score_reader.h"
#include "core/net/live_score_stream.h"
#include "core/net/portal_client.h"

#include "dev_event_stream.h"
#include "portal_fixture.h"
#include "scripted_random.h"
#include "await_task.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevEventStream;
using devserver::DevReply;

namespace {

const QString eventsPath = PortalFixture::api(u"Fixture/LiveEvents"_s);
const QString snapshotPath = PortalFixture::api(u"Fixture/GetLiveScore"_s);

// Builds a well-formed frame with fixture ids counted from 1. Tests pass 16 or 17 as the count to
// land on either side of the limit on fixtures.
QJsonObject frame(qint64 revision, int fixtures = 1)
{
    QJsonArray list;
    for (int i = 0; i < fixtures; ++i)
        list.append(QJsonObject{{u"fixtureId"_s, i + 1}, {u"homeTeam"_s, u"تاروان"_s}});
    return QJsonObject{{u"revision"_s, revision}, {u"fixtures"_s, list}, {u"isStale"_s, false}};
}

// The first line feed ends the data line, which is enough for the reader to take the frame; the
// second is the blank line that closes an event in the event-stream format.
QByteArray dataLine(const QByteArray &json)
{
    return "data: " + json + "\n\n";
}

QByteArray dataLine(const QJsonObject &object)
{
    // Compact output keeps the JSON on one line. Indented output would put line feeds inside it,
    // and the reader would take each piece as a line of its own.
    return dataLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Milliseconds until the watch's next connection, -1 while it is not waiting. The fake clock
// stands still while requests travel, so a fresh wait is told apart by its length.
qint64 waitLeft(const LiveScoreStream *stream, const FakeClock &clock)
{
    const std::optional<QDateTime> next = stream->nextAttempt();
    return next ? clock.now().msecsTo(*next) : -1;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// gets a new server, clock and stream. The reader tests use none of these and feed bytes straight
// in; the watch tests call listen(), steer the server through m_events and move the fake clock by
// hand.
class LiveScoreStreamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readerLines_data();
    void readerLines();
    void readerStopsAtItsFirstProblem();
    void frameShape_data();
    void frameShape();
    void snapshotData_data();
    void snapshotData();

    void framesPassTheAcceptRule();
    void streamRequestCarriesNoPortalHeaders();
    void answersThatAreNoStream_data();
    void answersThatAreNoStream();
    void quickFailuresAskForOneSnapshotAMinute();
    void backOffDoublesUpToAMinute();
    void anAcceptedFrameResetsTheBackOff();
    void snapshotFeedsTheAcceptRule_data();
    void snapshotFeedsTheAcceptRule();
    void badStreamsFail_data();
    void badStreamsFail();
    void aBurstOfFramesIsDelivered();
    void oneAttemptIsOneRequest();
    void silenceTimesOut();
    void cancelDuringBackOffReturnsAtOnce();
    void droppingTheStreamStopsIt();

private:
    // Creates and starts the watch, and returns a pointer that m_stream still owns. Tests attach
    // their spies after this call, which works because answers arrive only once the event loop
    // runs.
    LiveScoreStream *listen();
    // Waits until the n-th stream request is being answered.
    void awaitConnection(int n);

    // Holds the server, the client and the fake clock, so it has to outlive the stream.
    std::unique_ptr<PortalFixture> m_fixture;
    // Supplies the random part of each back-off in milliseconds: with 400 the first wait is 1400
    // ms instead of 1000.
    std::unique_ptr<ScriptedRandom> m_random;
    // Shared with the server's replies: what a test sends here goes out on the open stream
    // connection.
    std::shared_ptr<DevEventStream> m_events;
    std::unique_ptr<LiveScoreStream> m_stream;
};

void LiveScoreStreamTest::init()
{
    // Answers the watch drops (a 503, a JSON body) are let go, never aborted after Qt failed them.
    QTest::failOnWarning(QRegularExpression(u"must only be called once"_s));
    // The fixture comes first, since the replies below are registered on its server.
    m_fixture = std::make_unique<PortalFixture>();
    // With a random part of zero the waits are whole seconds, so tests can compare them exactly.
    // Tests that need another value set it before listen().
    m_random = std::make_unique<ScriptedRandom>(0);
    m_events = DevEventStream::create();
    // Standing answer for every stream request: a connection that stays open until the test ends
    // or cuts it. A replyOnce() answer is used up before this one.
    m_fixture->server.reply("GET", eventsPath, DevReply::eventStream(m_events));
    // By default the snapshot fallback finds nothing, so a frame seen by a test came from the
    // stream unless that test sets its own snapshot.
    m_fixture->server.reply("GET", snapshotPath, DevReply::raw(404, "none", "text/plain"));
}

void LiveScoreStreamTest::cleanup()
{
    // Reverse order of creation: the watch goes first because it still uses the fixture's client
    // and clock.
    m_stream.reset();
    m_events.reset();
    m_random.reset();
    m_fixture.reset();
}

LiveScoreStream *LiveScoreStreamTest::listen()
{
    m_stream = m_fixture->client->liveScores();
    m_stream->listen();
    return m_stream.get();
}

void LiveScoreStreamTest::awaitConnection(int n)
{
    // The count alone would also be met by a connection that has already closed, so the second
    // check makes sure that one is open now.
    KORVATH_TRY_COMPARE(m_events->connectionsServed(), n);
    KORVATH_TRY_COMPARE(m_events->openConnections(), 1);
}

// ---- the reader

void LiveScoreStreamTest::readerLines_data()
{
    // Each piece is one feed() call, so a row decides where the reads are cut.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("names"); // the "n" of each value read
    QTest::addColumn<int>("problem");

    const int none = int(LiveScoreReader::Problem::None);
    QTest::newRow("data, comment, event") << QList<QByteArray>{"data: {\"n\":\"a\"}\n:x\nevent: y\n\n"} << QStringList{u"a"_s}
                                          << none;
    // The carriage return before the line feed is dropped and does not reach the JSON parser.
    QTest::newRow("carriage return") << QList<QByteArray>{"data: {\"n\":\"a\"}\r\n"} << QStringList{u"a"_s} << none;
    // The reader wants "data: " with its blank. Without it the line is skipped like an unknown
    // field: no value and no problem.
    QTest::newRow("no blank after the colon") << QList<QByteArray>{"data:{\"n\":\"a\"}\n"} << QStringList{} << none;
    // Unlike the event-stream standard, which joins the data lines of one event, the reader takes
    // each line as a complete frame.
    QTest::newRow("two data lines are two frames")
        << QList<QByteArray>{"data: {\"n\":\"a\"}\ndata: {\"n\":\"b\"}\n"} << QStringList{u"a"_s, u"b"_s} << none;
    const QByteArray persian = QString(u"data: {\"n\":\"تاروان\"}\n"_s).toUtf8();
    // The first letter is the bytes D8 AA at offset 12, so the cut is at 13: the first piece ends
    // in D8 and the second starts with AA. Checking each piece for valid UTF-8 by itself would
    // refuse both.
    const qsizetype middle = persian.indexOf("\xd8") + 1; // inside the first two-byte letter
    QTest::newRow("a letter split between pieces")
        << QList<QByteArray>{persian.left(middle), persian.mid(middle)} << QStringList{u"تاروان"_s} << none;
    // Four feeds, and only the last brings the line feed. Nothing may be parsed before it.
    QTest::newRow("a line split between pieces") << QList<QByteArray>{"da", "ta: {\"n\"", ":\"a\"}", "\n"} << QStringList{u"a"_s}
                                                 << none;
    QTest::newRow("keep-alives only") << QList<QByteArray>{":ping\n", ":ping\n", "retry: 10\nid: 4\n"} << QStringList{} << none;
    // The JSON is complete, but without its line feed the line counts as unfinished and stays in
    // the buffer.
    QTest::newRow("no line feed yet") << QList<QByteArray>{"data: {\"n\":\"a\"}"} << QStringList{} << none;
    // The byte FF cannot occur anywhere in UTF-8.
    QTest::newRow("invalid UTF-8") << QList<QByteArray>{"data: {\"n\":\"\xff\"}\n"} << QStringList{}
                                   << int(LiveScoreReader::Problem::Encoding);
    // C0 AF spells "/" in two bytes where one is enough. UTF-8 forbids such longer forms, so a
    // decoder that merely adds up the bits would let it through.
    QTest::newRow("an overlong encoding") << QList<QByteArray>{"data: {\"n\":\"\xc0\xaf\"}\n"} << QStringList{}
                                          << int(LiveScoreReader::Problem::Encoding);
    // The values read before the problem stay in the list, even though the same feed() call
    // reports the failure.
    QTest::newRow("bad JSON after a good frame") << QList<QByteArray>{"data: {\"n\":\"a\"}\ndata: {\"n\":\n"}
                                                 << QStringList{u"a"_s} << int(LiveScoreReader::Problem::Syntax);
    // There is no line feed, so the whole piece waits in the buffer, one byte over the limit. The
    // next row shows that the limit itself is still allowed.
    QTest::newRow("a buffer over budget") << QList<QByteArray>{QByteArray(LiveScoreReader::bufferBudget + 1, 'x')}
                                          << QStringList{} << int(LiveScoreReader::Problem::Budget);
    QTest::newRow("a buffer at the budget") << QList<QByteArray>{QByteArray(LiveScoreReader::bufferBudget, 'x')}
                                            << QStringList{} << none;
    // The line budget holds for a complete line of any kind; this one is not even a data line.
    QTest::newRow("a line over budget") << QList<QByteArray>{QByteArray(LiveScoreReader::lineBudget + 1, 'x') + '\n'}
                                        << QStringList{} << int(LiveScoreReader::Problem::Budget);
    // Whole lines go first, whatever the size of the read; only what waits for its line feed
    // is held to the budget.
    QByteArray burst;
    QStringList burstNames;
    for (int i = 0; i < 200; ++i) {
        // Each frame is about 2.5 KB, so the burst is roughly 500 KB of short, complete lines.
        burst += "data: {\"n\":\"" + QByteArray::number(i) + "\",\"pad\":\"" + QByteArray(2500, 'p') + "\"}\n\n";
        burstNames.append(QString::number(i));
    }
    QTest::newRow("200 frames of 2.5 KB in one read") << QList<QByteArray>{burst} << burstNames << none;
    QTest::newRow("a burst, then a rest at the budget")
        << QList<QByteArray>{burst + QByteArray(LiveScoreReader::bufferBudget, 'x')} << burstNames << none;
    // One byte more than the row above. All 200 frames are still delivered before the problem is
    // reported.
    QTest::newRow("a burst, then a rest over the budget")
        << QList<QByteArray>{burst + QByteArray(LiveScoreReader::bufferBudget + 1, 'x')} << burstNames
        << int(LiveScoreReader::Problem::Budget);
    // The line is lineBudget + 4 bytes long before its line feed, but the three blanks and the
    // carriage return are trimmed before it is measured.
    QTest::newRow("trailing blanks do not count")
        << QList<QByteArray>{QByteArray(LiveScoreReader::lineBudget, 'x') + "   \r\n"} << QStringList{} << none;
}

void LiveScoreStreamTest::readerLines()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, names);
    QFETCH(int, problem);
    LiveScoreReader reader;
    std::vector<nlohmann::json> values;
    LiveScoreReader::Problem last = LiveScoreReader::Problem::None;
    // Values pile up over all the pieces. Keeping just the last result is enough, because a reader
    // that has failed repeats its problem on each later feed.
    for (const QByteArray &piece : std::as_const(pieces))
        last = reader.feed(piece, values);
    QCOMPARE(int(last), problem);
    QStringList read;
    // A missing "n" reads as an empty text and shows up as a mismatch in the comparison below. A
    // value that is not an object would throw here.
    for (const nlohmann::json &value : values)
        read.append(QString::fromStdString(value.value("n", std::string())));
    QCOMPARE(read, names);
    // The one byte of slack covers the rows that go over the budget by exactly one.
    QVERIFY(reader.buffered() <= LiveScoreReader::bufferBudget + 1);
}

void LiveScoreStreamTest::readerStopsAtItsFirstProblem()
{
    LiveScoreReader reader;
    std::vector<nlohmann::json> values;
    // The array is never closed, so the line is complete but its JSON is not.
    QCOMPARE(reader.feed("data: [\n", values), LiveScoreReader::Problem::Syntax);
    // This line would be fine on its own. The reader still answers with the earlier problem and
    // adds no value, so a failed reader cannot be used to carry on.
    QCOMPARE(reader.feed("data: {\"n\":\"a\"}\n", values), LiveScoreReader::Problem::Syntax);
    QVERIFY(values.empty());
}

void LiveScoreStreamTest::frameShape_data()
{
    QTest::addColumn<QByteArray>("json");
    // -100 must not be used as a real revision in a row, or an accepted frame would look like a
    // refused one.
    QTest::addColumn<qint64>("revision"); // -100 for refused

    QTest::newRow("integer") << QByteArray(R"({"revision":7,"fixtures":[]})") << qint64(7);
    QTest::newRow("negative") << QByteArray(R"({"revision":-3,"fixtures":[]})") << qint64(-3);
    // The parser stores 7.0 as a floating-point number. The check goes by the stored type and not
    // by the value, so it is refused although it equals 7.
    QTest::newRow("7.0") << QByteArray(R"({"revision":7.0,"fixtures":[]})") << qint64(-100);
    QTest::newRow("text") << QByteArray(R"({"revision":"7","fixtures":[]})") << qint64(-100);
    // This is 2^64 - 1: the parser can hold it as an unsigned number, but it does not fit a
    // qint64. A plain cast would turn it into -1 and pass it off as a valid revision.
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"revision":18446744073709551615,"fixtures":[]})") << qint64(-100);
    QTest::newRow("no revision") << QByteArray(R"({"fixtures":[]})") << qint64(-100);
    QTest::newRow("fixtures not a list") << QByteArray(R"({"revision":1,"fixtures":{}})") << qint64(-100);
    QTest::newRow("not an object") << QByteArray(R"([1])") << qint64(-100);
    // The list is left open here so that the two rows below can close it at 16 entries or add a
    // 17th. The entries are plain numbers: this check looks at the list and its length, not at
    // what is in it.
    QByteArray sixteen = R"({"revision":2,"fixtures":[)";
    for (int i = 0; i < 16; ++i)
        sixteen += (i ? "," : "") + QByteArray("1");
    QTest::newRow("16 fixtures") << QByteArray(sixteen + "]}") << qint64(2);
    QTest::newRow("17 fixtures") << QByteArray(sixteen + ",1]}") << qint64(-100);
}

void LiveScoreStreamTest::frameShape()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, revision);
    // parse() throws on malformed text, so every row has to be valid JSON; broken JSON is covered
    // by the reader's rows.
    const nlohmann::json value = nlohmann::json::parse(json.toStdString());
    const std::optional<qint64> read = liveFrameRevision(value);
    QCOMPARE(read.value_or(-100), revision);
    if (read) {
        // Handed on unchanged, other members included.
        const std::optional<QJsonObject> object = liveFrameObject(value);
        QVERIFY(object);
        QCOMPARE(object->value(u"revision"_s).toInteger(), revision);
    }
}

void LiveScoreStreamTest::snapshotData_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("used");

    QTest::newRow("success") << QByteArray(R"({"success":true,"data":{"revision":1,"fixtures":[]}})") << true;
    // Only the JSON value true counts as success; the text "true" does not.
    QTest::newRow("success as text") << QByteArray(R"({"success":"true","data":{"revision":1,"fixtures":[]}})") << false;
    QTest::newRow("failure") << QByteArray(R"({"success":false,"data":{"revision":1,"fixtures":[]}})") << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << false;
    // The envelope says success, so the byte FE is the sole reason for refusing this body.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"success\":true,\"data\":\"\xfe\"}") << false;
}

void LiveScoreStreamTest::snapshotData()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, used);
    const std::optional<nlohmann::json> data = liveSnapshotData(body);
    QCOMPARE(data.has_value(), used);
}

// ---- the watch

void LiveScoreStreamTest::framesPassTheAcceptRule()
{
    LiveScoreStream *stream = listen();
    QSignalSpy frames(stream, &LiveScoreStream::frameArrived);
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    awaitConnection(1);
    // The extra member shows that a frame is handed on whole and not rebuilt from the known
    // fields.
    QJsonObject seven = frame(7);
    seven.insert(u"extra"_s, u"kept"_s);
    m_events->send(dataLine(seven) + ":comment\nevent: score\n\n");
    // Revision 5 is older than the 7 just accepted, so it is dropped without a failure.
    m_events->send(dataLine(frame(5)));
    m_events->send(dataLine(QByteArray(R"({"revision":7.0,"fixtures":[]})")));
    m_events->send(dataLine(QByteArray(R"({"revision":"7","fixtures":[]})")));
    // An equal revision is accepted again: the rule refuses only lower ones. The replacement also
    // gives this line a CR LF ending.
    m_events->send(dataLine(frame(7)).replace("\n\n", "\r\n"));
    // Refused for its 17 fixtures, and its revision must not be remembered. If 9 became the last
    // accepted revision, the frame with 8 at the end would be dropped too.
    m_events->send(dataLine(frame(9, 17)));
    // Skipped for the missing blank after the colon, so revision 10 leaves no trace either.
    m_events->send("data:" + QJsonDocument(frame(10)).toJson(QJsonDocument::Compact) + "\n");
    m_events->send(dataLine(frame(8, 16)));
    // The last frame sent is one that is accepted. Once it has arrived, everything before it has
    // been handled, so a count of 3 also proves that the others were dropped.
    KORVATH_TRY_COMPARE(frames.size(), 3);
    QCOMPARE(frames.at(0).at(0).toJsonObject(), seven);
    QCOMPARE(frames.at(1).at(0).toJsonObject(), frame(7));
    QCOMPARE(frames.at(2).at(0).toJsonObject(), frame(8, 16));
    // A refused frame is passed over: it neither reports a failure nor ends the connection.
    QVERIFY(failures.isEmpty());
    QVERIFY(stream->isListening());
}

void LiveScoreStreamTest::streamRequestCarriesNoPortalHeaders()
{
    // Signing in first matters: without a session there would be no authorization to leave out,
    // and the check below would prove nothing.
    m_fixture->signIn();
    listen();
    awaitConnection(1);
    const auto asked = m_fixture->server.requestsTo(eventsPath);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().method, QByteArray("GET"));
    QCOMPARE(asked.first().header("Accept"), QByteArray("text/event-stream"));
    QVERIFY(!asked.first().hasHeader("Authorization"));
    QVERIFY(!asked.first().hasHeader("X-Korvath-Client"));
}

void LiveScoreStreamTest::answersThatAreNoStream_data()
{
    QTest::addColumn<DevReply>("answer");
    QTest::addColumn<bool>("accepted");

    // The type still matches when parameters such as the charset follow it.
    QTest::newRow("event stream with a charset")
        << DevReply::raw(200, dataLine(frame(1)), "text/event-stream; charset=utf-8") << true;
    QTest::newRow("JSON") << DevReply::json(frame(1)) << false;
    // The type and the body are right, so only the status can turn this answer down.
    QTest::newRow("server error") << DevReply::raw(503, dataLine(frame(1)), "text/event-stream") << false;
    // The target is the stream's own path. Following the redirect would make a second request at
    // once and break the count of 1 in the test.
    QTest::newRow("redirect") << DevReply::empty(302).withHeader("Location", "/api/v1.0/Fixture/LiveEvents") << false;
    QTest::newRow("no content type") << DevReply::raw(200, dataLine(frame(1)), QByteArray()) << false;
}

void LiveScoreStreamTest::answersThatAreNoStream()
{
    QFETCH(DevReply, answer);
    QFETCH(bool, accepted);
    m_random->setValue(400);
    // Only the first request gets this answer; the retry falls through to the open stream set in
    // init().
    m_fixture->server.replyOnce("GET", eventsPath, answer);
    // Read before the watch starts, so that the next attempt can be compared with an exact time.
    // The clock does not move until the test advances it.
    const QDateTime started = m_fixture->clock.now();
    LiveScoreStream *stream = listen();
    QSignalSpy frames(stream, &LiveScoreStream::frameArrived);
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    // The body ends after its frame: then the fallback and the back-off follow as after a failure.
    KORVATH_TRY_VERIFY(stream->nextAttempt());
    QCOMPARE(frames.size(), accepted ? 1 : 0);
    if (accepted) {
        QVERIFY(failures.isEmpty());
    } else {
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().toString(), QString::fromLatin1(liveStreamUnavailable));
    }
    // The wait begins only after the snapshot request is over, so this count is final and needs no
    // waiting.
    QCOMPARE(m_fixture->server.requestCount(snapshotPath), 1);
    // 1000 ms for the first back-off plus the scripted 400 ms.
    QCOMPARE(*stream->nextAttempt(), started.addMSecs(1400));
    // One millisecond short of the wait: no new request may have gone out yet.
    m_fixture->clock.advance(std::chrono::milliseconds(1399));
    QCOMPARE(m_fixture->server.requestCount(eventsPath), 1);
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    // This is connection 1 for m_events but request 2 for the server, because the first answer did
    // not come from m_events.
    awaitConnection(1);
    QCOMPARE(m_fixture->server.requestCount(eventsPath), 2);
}

void LiveScoreStreamTest::quickFailuresAskForOneSnapshotAMinute()
{
    m_fixture->server.reply("GET", eventsPath, DevReply::raw(503, "down", "text/plain"));
    LiveScoreStream *stream = listen();
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    // Waits of 1, 2, 4, 8, 16 and 32 s: the seventh attempt comes 63 s after the first.
    const int waits[] = {1, 2, 4, 8, 16, 32};
    int elapsed = 0;
    for (int i = 0; i < 6; ++i) {
        // The length identifies the new wait: after the advance, the old one would read 0.
        KORVATH_TRY_COMPARE(waitLeft(stream, m_fixture->clock), qint64(waits[i]) * 1000);
        QCOMPARE(failures.size(), i + 1);
        // The attempts at 1, 3, 7, 15 and 31 s fail too, but fall within a minute of the first
        // snapshot and ask for no other.
        QCOMPARE(m_fixture->server.requestCount(snapshotPath), 1);
        m_fixture->clock.advance(std::chrono::seconds(waits[i]));
        elapsed += waits[i];
        // The first request plus one for each wait so far: 2 after the first round, 7 after the
        // last.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(eventsPath), i + 2);
    }
    QCOMPARE(elapsed, 63);
    // The seventh failure comes at 63 s, past the minute, so a second snapshot is allowed.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(snapshotPath), 2);
}

void LiveScoreStreamTest::backOffDoublesUpToAMinute()
{
    m_random->setValue(999);
    m_fixture->server.reply("GET", eventsPath, DevReply::raw(500, "down", "text/plain"));
    LiveScoreStream *stream = listen();
    // After 32 s the next doubling would give 64 s and is held at 60 s.
    const int waits[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (int i = 0; i < 8; ++i) {
        // The random part is added after the cap, so the longest waits here are 60,999 ms and not
        // 60,000.
        KORVATH_TRY_COMPARE(waitLeft(stream, m_fixture->clock), qint64(waits[i]) * 1000 + 999);
        m_fixture->clock.advance(std::chrono::milliseconds(waits[i] * 1000 + 999));
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(eventsPath), i + 2);
    }
}

void LiveScoreStreamTest::anAcceptedFrameResetsTheBackOff()
{
    // The single answers below are used in the order they were added: two failures, then the open
    // stream. This standing answer serves whatever comes after them.
    m_fixture->server.reply("GET", eventsPath, DevReply::raw(500, "down", "text/plain"));
    m_fixture->server.replyOnce("GET", eventsPath, DevReply::raw(500, "down", "text/plain"));
    m_fixture->server.replyOnce("GET", eventsPath, DevReply::raw(500, "down", "text/plain"));
    m_fixture->server.replyOnce("GET", eventsPath, DevReply::eventStream(m_events));
    LiveScoreStream *stream = listen();
    QSignalSpy frames(stream, &LiveScoreStream::frameArrived);
    // Two failures use up the waits of 1 and 2 s; without a reset the next one would be 4 s.
    for (const int wait : {1, 2}) {
        KORVATH_TRY_COMPARE(waitLeft(stream, m_fixture->clock), qint64(wait) * 1000);
        m_fixture->clock.advance(std::chrono::seconds(wait));
    }
    awaitConnection(1);
    m_events->send(dataLine(frame(3)));
    KORVATH_TRY_COMPARE(frames.size(), 1);
    // The connection ends after an accepted frame, so the wait is back at 1000 ms.
    m_events->end();
    KORVATH_TRY_COMPARE(waitLeft(stream, m_fixture->clock), qint64(1000));
}

void LiveScoreStreamTest::snapshotFeedsTheAcceptRule_data()
{
    QTest::addColumn<DevReply>("snapshot");
    // The stream has delivered revision 2 before the snapshot is asked for, so a snapshot is used
    // only if it passes the same rule against 2.
    QTest::addColumn<bool>("used");

    QTest::newRow("a frame") << DevReply::json(frame(4)) << true;
    QTest::newRow("an older frame") << DevReply::json(frame(1)) << false;
    QTest::newRow("a failure envelope") << DevReply::failure(u"نه"_s) << false;
    // Same body as the first row, so the status alone makes the difference.
    DevReply failed = DevReply::json(frame(4));
    failed.status = 500;
    QTest::newRow("status 500") << failed << false;
    QJsonObject padded = frame(4);
    // 70,000 letters exceed 65,536 bytes by themselves. The second insert replaces this text with
    // 60,000, which leaves room for the rest of the body.
    padded.insert(u"padding"_s, QString(70000, u'x'));
    QTest::newRow("over 64 KiB") << DevReply::json(padded) << false;
    padded.insert(u"padding"_s, QString(60000, u'x'));
    QTest::newRow("under 64 KiB") << DevReply::json(padded) << true;
}

void LiveScoreStreamTest::snapshotFeedsTheAcceptRule()
{
    QFETCH(DevReply, snapshot);
    QFETCH(bool, used);
    // The stream opens with revision 2 already in its body.
    m_fixture->server.replyOnce("GET", eventsPath, DevReply::eventStream(m_events, dataLine(frame(2))));
    m_fixture->server.reply("GET", snapshotPath, snapshot);
    LiveScoreStream *stream = listen();
    QSignalSpy frames(stream, &LiveScoreStream::frameArrived);
    KORVATH_TRY_COMPARE(frames.size(), 1);
    // Breaking the connection is what sends the watch to the snapshot.
    m_events->cut();
    KORVATH_TRY_VERIFY(stream->nextAttempt());
    QCOMPARE(m_fixture->server.requestCount(snapshotPath), 1);
    // The snapshot has been judged by the time the wait starts, so the count can be compared
    // directly. A refused one adds no frame.
    QCOMPARE(frames.size(), used ? 2 : 1);
    if (used)
        QCOMPARE(frames.last().first().toJsonObject().value(u"revision"_s).toInteger(), qint64(4));
}

void LiveScoreStreamTest::badStreamsFail_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QString budget = QString::fromLatin1(liveFrameOverBudget);
    // Nothing is sent before this body, so the failure comes on a stream that has not yet
    // delivered a frame.
    QTest::newRow("buffer over budget") << QByteArray() << QByteArray(LiveScoreReader::bufferBudget + 1, 'x') << budget;
    // The closing x is needed: blanks at the end of a line are not counted, so a line of blanks
    // alone would stay within the budget.
    QTest::newRow("line over budget") << dataLine(frame(1)) << QByteArray(QByteArray(LiveScoreReader::lineBudget + 1, ' ') + "x\n")
                                      << budget;
    // C3 opens a two-byte letter, but 28 is a plain "(" and cannot continue it.
    QTest::newRow("invalid UTF-8") << dataLine(frame(1)) << QByteArray("data: \"\xc3\x28\"\n")
                                   << u"Live score stream is not valid UTF-8"_s;
    QTest::newRow("bad JSON") << dataLine(frame(1)) << QByteArray("data: {\"revision\":\n") << u"Live score frame is not valid JSON"_s;
}

void LiveScoreStreamTest::badStreamsFail()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    LiveScoreStream *stream = listen();
    QSignalSpy frames(stream, &LiveScoreStream::frameArrived);
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    awaitConnection(1);
    if (!before.isEmpty()) {
        m_events->send(before);
        // Waiting for the good frame keeps it apart from the bad body, so the failure clearly hits
        // a stream that was working.
        KORVATH_TRY_COMPARE(frames.size(), 1);
    }
    m_events->send(body);
    KORVATH_TRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first().first().toString(), message);
    // The frame delivered earlier stands, and the bad body adds none.
    QCOMPARE(frames.size(), before.isEmpty() ? 0 : 1);
    // The connection is closed and the watch goes on.
    KORVATH_TRY_COMPARE(m_events->openConnections(), 0);
    KORVATH_TRY_VERIFY(stream->nextAttempt());
    QVERIFY(stream->isListening());
}

void LiveScoreStreamTest::aBurstOfFramesIsDelivered()
{
    LiveScoreStream *stream = listen();
    QSignalSpy frames(stream, &LiveScoreStream::frameArrived);
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    awaitConnection(1);
    // 200 frames of about 2.5 KB sent at once: far more than the budget in one read.
    QByteArray burst;
    for (int revision = 1; revision <= 200; ++revision) {
        QJsonObject next = frame(revision);
        // The padding is an extra member, which the accept rule lets through. The revisions rise
        // from 1 to 200, so none is dropped as old.
        next.insert(u"pad"_s, QString(2500, u'p'));
        burst += dataLine(next);
    }
    m_events->send(burst);
    KORVATH_TRY_COMPARE(frames.size(), 200);
    QCOMPARE(frames.last().first().toJsonObject().value(u"revision"_s).toInteger(), 200);
    QVERIFY(failures.isEmpty());
    // Still the first connection: the burst did not make the watch reconnect.
    QCOMPARE(m_events->openConnections(), 1);
}

void LiveScoreStreamTest::oneAttemptIsOneRequest()
{
    // The server takes each request and closes without answering: Qt would send it again on
    // its own up to three times.
    m_fixture->server.reply("GET", eventsPath, DevReply::dropped());
    // The fallback is dropped as well, so the test covers both kinds of request.
    m_fixture->server.reply("GET", snapshotPath, DevReply::dropped());
    LiveScoreStream *stream = listen();
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    KORVATH_TRY_COMPARE(failures.size(), 1);
    // Once the watch is waiting, both requests are finished and a repeat by Qt would already have
    // been counted.
    KORVATH_TRY_VERIFY(stream->nextAttempt());
    QCOMPARE(m_fixture->server.requestCount(eventsPath), 1);
    QCOMPARE(m_fixture->server.requestCount(snapshotPath), 1);
}

void LiveScoreStreamTest::silenceTimesOut()
{
    LiveScoreStream *stream = listen();
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    awaitConnection(1);
    // The server has written the head, but the client may not have read it yet: moving the
    // clock before then would run out the limits on opening and on the reply's start instead.
    // Once the head is in, only the 45 s of silence run.
    KORVATH_TRY_COMPARE(m_fixture->clock.dueTimes(), QList<QDateTime>{m_fixture->clock.now().addSecs(45)});
    // A keep-alive is a piece like any other: the 45 s start again from it.
    m_fixture->clock.advance(std::chrono::seconds(30));
    m_events->sendKeepAlive();
    // The client must have read the keep-alive before the clock moves on. Otherwise the next 44 s
    // would run past the old limit, which had only 15 s left.
    KORVATH_TRY_VERIFY(m_fixture->clock.dueTimes().contains(m_fixture->clock.now().addSecs(45)));
    // 74 s after the start but 44 s after the keep-alive, so nothing has timed out; one more
    // second completes the 45.
    m_fixture->clock.advance(std::chrono::seconds(44));
    QVERIFY(failures.isEmpty());
    m_fixture->clock.advance(std::chrono::seconds(1));
    KORVATH_TRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first().first().toString(), u"Live score stream timed out"_s);
    KORVATH_TRY_COMPARE(m_events->openConnections(), 0);
}

void LiveScoreStreamTest::cancelDuringBackOffReturnsAtOnce()
{
    m_fixture->server.reply("GET", eventsPath, DevReply::raw(503, "down", "text/plain"));
    LiveScoreStream *stream = listen();
    QSignalSpy failures(stream, &LiveScoreStream::failed);
    KORVATH_TRY_VERIFY(stream->nextAttempt());
    const QDateTime before = m_fixture->clock.now();
    // The fake clock stands still here, so a cancel that sat out the remaining wait would never
    // finish.
    await(stream->cancel());
    QCOMPARE(m_fixture->clock.now(), before);
    QVERIFY(!stream->isListening());
    QVERIFY(stream->isCancelled());
    // Five minutes is far beyond the longest back-off, so an attempt left on the clock would come
    // due here.
    m_fixture->clock.advance(std::chrono::minutes(5));
    // Lets events already queued run, so that a late request or failure could still show in the
    // counts.
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(eventsPath), 1);
    // The one failure is the 503; cancelling is not reported as another.
    QCOMPARE(failures.size(), 1);
    // Listening again after a cancel starts nothing.
    stream->listen();
    QVERIFY(!stream->isListening());
}

void LiveScoreStreamTest::droppingTheStreamStopsIt()
{
    listen();
    awaitConnection(1);
    // Destroys the watch while its connection is open, with no cancel before it. The pointer from
    // listen() is dangling from here on, and cleanup() later resets an empty pointer, which does
    // nothing.
    m_stream.reset();
    KORVATH_TRY_COMPARE(m_events->openConnections(), 0);
    m_fixture->clock.advance(std::chrono::minutes(5));
    QCOMPARE(m_fixture->server.requestCount(eventsPath), 1);
    // Losing the connection this way is not treated as a failure, so no snapshot is asked for.
    QCOMPARE(m_fixture->server.requestCount(snapshotPath), 0);
}

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without it the slots and the meta-object would be missing at link time.
KORVATH_TEST_MAIN(LiveScoreStreamTest)
#include "live_score_stream_test.moc"

/*
 * Runs a method channel's calling end and its serving end over one in-process HostMessenger and
 * checks what crosses between them. A value goes through invokeMethod, the codec and the messenger
 * to the handler, and its answer comes back as a value or an exception. Other tests skip the
 * calling end and send hand-made bytes, to see how the decoder and the reply path treat input that
 * invokeMethod would refuse to send. Delivery needs the event loop, so the tests wait or pump
 * events before they judge a result. The rest cover calls that must still end in exactly one
 * reply: dropped results, a destroyed messenger, a removed handler.
 */
#include "core/channel/method_channel.h"
#include "host/host_messenger.h"

#include "await_task.h"
#include "held_workers.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDataStream>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtTest>

#include <climits>
#include <memory>
#include <optional>
#include <utility>

using namespace korvath;

namespace {

// The messenger routes by this name, so both ends and the raw sends must use the same one; a call
// on a name without a handler ends as not implemented.
const QString channelName = QStringLiteral("lumeno/session");

// Writes a call straight with QDataStream and so passes by the checks of invokeMethod. That is how
// the tests get an empty method name, a list or a 64-bit integer in front of the decoder. The
// stream version must be the codec's own, or the bytes could be refused for their layout and not
// for their content.
QByteArray qtEncodedCall(const QString &method, const QVariant &arguments)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(MethodCodec::streamVersion);
    out << method << arguments;
    return bytes;
}

// Returns depth + 1 maps, because the leaf is a map as well: nestedMaps(0) is {leaf: 1}, and
// nestedMaps(30) is 31 maps deep. The tests pin 31 levels as accepted and 41 as refused.
QVariantMap nestedMaps(int depth)
{
    QVariantMap map{{QStringLiteral("leaf"), 1}};
    for (int i = 0; i < depth; ++i)
        map = QVariantMap{{QStringLiteral("next"), map}};
    return map;
}

// Sends raw bytes through the messenger and waits for the raw reply.
QByteArray rawRoundTrip(HostMessenger &messenger, const QByteArray &message)
{
    QByteArray reply;
    // A flag of its own, since an empty reply could not be told from no reply by looking at the
    // bytes.
    bool answered = false;
    messenger.send(channelName, message, [&](const QByteArray &bytes) {
        reply = bytes;
        answered = true;
    });
    // The callback writes to locals of this function. Ending the process on a timeout also means
    // that a late reply cannot write to them after the function has returned.
    if (!test::waitUntil([&] { return answered; }))
        qFatal("no reply");
    return reply;
}

} // namespace

// QtTest runs a slot once for each row that its _data partner adds. The class has no fields, so no
// state passes from one test or row to the next.
class MethodChannelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void refusesValuesThatCannotCross_data();
    void refusesValuesThatCannotCross();
    void errorAndNotImplementedReplies();
    void everyCallIsAnsweredOnce();
    void aMessengerThatGoesLeavesNoCallWaiting_data();
    void aMessengerThatGoesLeavesNoCallWaiting();
    void malformedMessagesGetAnErrorReply_data();
    void malformedMessagesGetAnErrorReply();
    void malformedReplyIsAnError();
    void mutatedMessagesNeverCrash();
    void bulkCallsKeepTheirPlace();
    void aHandlerRemovedWhileABulkCallIsDecoded();
};

void MethodChannelTest::valuesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("zero") << QVariant(0);
    QTest::newRow("int min") << QVariant(INT_MIN);
    QTest::newRow("int max") << QVariant(INT_MAX);
    QTest::newRow("empty text") << QVariant(QString());
    QTest::newRow("persian text") << QVariant(QStringLiteral("کوروات ۱۴۰۳ \u200Cنیم‌فاصله"));
    // QStringLiteral takes its length from the literal, so the nul stays inside the text. The
    // emoji needs a surrogate pair, which makes six UTF-16 units in all; a codec that stopped at
    // the nul would return one.
    QTest::newRow("text with nul and emoji") << QVariant(QStringLiteral("a\u0000b \U0001F600"));
    QTest::newRow("empty bytes") << QVariant(QByteArray());
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte") << QVariant(all);
    QTest::newRow("empty map") << QVariant(QVariantMap());
    // The length 11 for the PDF bytes is needed: without it the array would end at the nul, after
    // nine bytes, and the row would no longer test binary data inside a map.
    QTest::newRow("nested map") << QVariant(QVariantMap{
        {QStringLiteral("name"), QStringLiteral("korvath-report.pdf")},
        {QStringLiteral("bytes"), QByteArray("%PDF-1.7\n\x00\xff", 11)},
        {QStringLiteral("size"), 32768},
        {QStringLiteral("ok"), true},
        {QStringLiteral("none"), QVariant()},
        {QStringLiteral("نام"), QVariantMap{{QStringLiteral("inner"), -7}}}});
    QTest::newRow("31 levels") << QVariant(nestedMaps(30));
    // Past the bulk size the call is encoded and decoded on workers.
    QByteArray document(32 * 1024 * 1024, 'd');
    // Marks the filler so that lost or moved blocks show up in the comparison. Offset 0 gets 0,
    // offset 4093 gets 1, and the marks wrap to 0 again at 256 * 4093. The odd step keeps them
    // from lining up with power-of-two block sizes.
    for (qsizetype i = 0; i < document.size(); i += 4093)
        document[i] = char(i / 4093);
    QTest::newRow("32 MiB of bytes") << QVariant(document);
    // One byte over the bulk size in a single entry, so the large path is also taken when the
    // bytes sit inside a map and not at the top.
    QTest::newRow("bulk bytes in a map") << QVariant(QVariantMap{{QStringLiteral("bytes"), document.left(MethodChannel::bulkBytes + 1)},
                                                                   {QStringLiteral("filename"), QStringLiteral("korvath-a.pdf")}});
    // The count is in characters, each two bytes in UTF-16, so this text takes twice the bulk
    // size.
    QTest::newRow("bulk text") << QVariant(QString(MethodChannel::bulkBytes, QChar(0x06A9)));
}

void MethodChannelTest::valuesRoundTrip()
{
    QFETCH(QVariant, value);
    // Declared before both channels, which hold a pointer to it, so it is destroyed after them.
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    QString seenMethod;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        seenMethod = call.method;
        result.success(call.arguments);
    });
    const MethodChannel app(channelName, &messenger);
    const QVariant echoed = test::await(app.invokeMethod(QStringLiteral("echo"), value));
    QCOMPARE(seenMethod, QStringLiteral("echo"));
    // The type is compared first because QVariant compares numbers of different types by value: an
    // int that came back as a 64-bit integer would pass the next check alone.
    QCOMPARE(echoed.typeId(), value.typeId());
    QCOMPARE(echoed, value);
}

void MethodChannelTest::refusesValuesThatCannotCross_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("64-bit integer") << QVariant(qint64(1) << 40);
    QTest::newRow("double") << QVariant(1.5);
    QTest::newRow("list") << QVariant(QVariantList{1, 2});
    QTest::newRow("date") << QVariant(QDateTime::currentDateTimeUtc());
    // The list is empty, so only its type can be the reason for the refusal, and the check has to
    // look inside maps to find it.
    QTest::newRow("list inside map") << QVariant(QVariantMap{{QStringLiteral("a"), QVariantList{}}});
    QTest::newRow("too deep") << QVariant(nestedMaps(40));
    // The refusal must reach the caller as the same exception when the call is large enough to be
    // bulk.
    QTest::newRow("list beside bulk bytes") << QVariant(QVariantMap{{QStringLiteral("bytes"), QByteArray(2 * MethodChannel::bulkBytes, 'x')},
                                                                    {QStringLiteral("a"), QVariantList{}}});
}

void MethodChannelTest::refusesValuesThatCannotCross()
{
    QFETCH(QVariant, value);
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    int calls = 0;
    host.setMethodCallHandler([&](const MethodCall &, const MethodResult &result) {
        ++calls;
        result.success();
    });
    const MethodChannel app(channelName, &messenger);
    // The exception comes out of the await, at the caller. The host must not see any part of the
    // call.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(app.invokeMethod(QStringLiteral("write"), value)));
    QVERIFY(!MethodCodec::isChannelValue(value));
    // Gives a message that was posted in spite of the exception the chance to arrive; without this
    // the count below would be zero in either case.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

void MethodChannelTest::errorAndNotImplementedReplies()
{
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        if (call.method == QStringLiteral("read"))
            result.error(QStringLiteral("SECURE_STORAGE_UNAVAILABLE"), QStringLiteral("no key store"));
        else
            result.notImplemented();
    });
    const MethodChannel app(channelName, &messenger);
    try {
        test::await(app.invokeMethod(QStringLiteral("read")));
        QFAIL("an error reply must throw");
    } catch (const PlatformException &error) {
        QCOMPARE(error.code, QStringLiteral("SECURE_STORAGE_UNAVAILABLE"));
        QCOMPARE(error.message, QStringLiteral("no key store"));
        // The handler gave only a code and a message, so the details must arrive as a null
        // variant.
        QVERIFY(error.details.isNull());
    }
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, test::await(app.invokeMethod(QStringLiteral("share"))));

    // A channel nobody serves is "not implemented" too.
    const MethodChannel other(QStringLiteral("nobody/home"), &messenger);
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, test::await(other.invokeMethod(QStringLiteral("x"))));
}

void MethodChannelTest::everyCallIsAnsweredOnce()
{
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    // A copy of the result that outlives the handler's return, which is what lets a call be
    // answered later.
    std::optional<MethodResult> kept;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        if (call.method == QStringLiteral("twice")) {
            result.success(1);
            result.success(2);
            result.error(QStringLiteral("LATE"), QStringLiteral("late"));
        } else if (call.method == QStringLiteral("later")) {
            kept = result;
        }
        // "forget" answers nothing and drops the result.
    });

    int replies = 0;
    QByteArray first;
    messenger.send(channelName, MethodCodec::encodeCall({QStringLiteral("twice"), {}}), [&](const QByteArray &bytes) {
        ++replies;
        first = bytes;
    });
    QTRY_COMPARE(replies, 1);
    // The first reply has already ended the wait above. This turn of the event loop would deliver
    // a second one, from success(2) or the late error, before the count is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(replies, 1);
    QCOMPARE(MethodCodec::decodeReply(first)->value, QVariant(1));

    const MethodChannel app(channelName, &messenger);
    try {
        test::await(app.invokeMethod(QStringLiteral("forget")));
        QFAIL("an unanswered call must still get a reply");
    } catch (const PlatformException &error) {
        QCOMPARE(error.code, QStringLiteral("NO_REPLY"));
    }

    // An answer given later, from outside the handler, reaches the caller.
    auto pending = app.invokeMethod(QStringLiteral("later"));
    QTRY_VERIFY(kept.has_value());
    QVERIFY(!pending.isReady());
    kept->success(QStringLiteral("done"));
    QCOMPARE(test::await(std::move(pending)), QVariant(QStringLiteral("done")));
}

void MethodChannelTest::aMessengerThatGoesLeavesNoCallWaiting_data()
{
    QTest::addColumn<bool>("handed");
    QTest::newRow("before the call reaches the host") << false;
    QTest::newRow("while the host keeps the answer") << true;
}

// The window closes with calls on their way: each ends unanswered, so nothing waits for ever
// with its frame and its buffers.
void MethodChannelTest::aMessengerThatGoesLeavesNoCallWaiting()
{
    QFETCH(bool, handed);
    auto messenger = std::make_unique<HostMessenger>();
    MethodChannel host(channelName, messenger.get());
    std::optional<MethodResult> kept;
    host.setMethodCallHandler([&](const MethodCall &, const MethodResult &result) { kept = result; });
    const MethodChannel app(channelName, messenger.get());
    auto call = test::start(app.invokeMethod(QStringLiteral("later"), QByteArray(4096, 'k')));
    // Only this wait runs the event loop. Without it the call is still queued when the messenger
    // goes and kept stays empty, so one body covers both rows.
    if (handed)
        QTRY_VERIFY(kept.has_value());
    // The messenger goes before the two channels that were given its address, so their later
    // destruction has to cope with that too.
    messenger.reset();
    // An answer after the messenger has gone must do no harm and must not turn the call into a
    // success: the caller still gets NO_REPLY.
    if (kept)
        kept->success(QStringLiteral("late"));
    try {
        call.result();
        QFAIL("a call whose messenger went cannot succeed");
    } catch (const PlatformException &error) {
        QCOMPARE(error.code, QStringLiteral("NO_REPLY"));
    }
}

void MethodChannelTest::malformedMessagesGetAnErrorReply_data()
{
    QTest::addColumn<QByteArray>("message");
    const QByteArray valid = MethodCodec::encodeCall({QStringLiteral("read"), QVariantMap{{QStringLiteral("k"), 1}}});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\xde\xad\xbe\xef not a call");
    QTest::newRow("truncated") << valid.left(valid.size() - 3);
    // A complete call with one byte after it: the decoder must check that it has used up the
    // message, not just that it could read a call.
    QTest::newRow("trailing byte") << valid + '\0';
    QTest::newRow("empty method") << qtEncodedCall(QString(), QVariant());
    // The value 5 would fit an int, so it is the type on the wire that is refused, not the size of
    // the number.
    QTest::newRow("64-bit integer argument") << qtEncodedCall(QStringLiteral("read"), QVariant(qint64(5)));
    QTest::newRow("list argument") << qtEncodedCall(QStringLiteral("read"), QVariant(QVariantList{1}));
    QTest::newRow("too deep") << qtEncodedCall(QStringLiteral("read"), QVariant(nestedMaps(40)));

    QByteArray hugeMap;
    {
        QDataStream out(&hugeMap, QIODevice::WriteOnly);
        out.setVersion(MethodCodec::streamVersion);
        // QDataStream writes a variant as type id, null flag and value, and a map's value begins
        // with its entry count. Here the count is 2147483647 and no entry follows, so the decoder
        // must not set memory aside on the strength of the count.
        out << QStringLiteral("read") << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(0x7fffffff);
    }
    QTest::newRow("map claiming two billion entries") << hugeMap;

    QByteArray hugeText;
    {
        QDataStream out(&hugeText, QIODevice::WriteOnly);
        out.setVersion(MethodCodec::streamVersion);
        // A string's length is given in bytes. 0x7ffffffe is even, so this row is not refused for
        // an odd length, as the three-byte text below is, but because the text is missing.
        out << QStringLiteral("read") << quint32(QMetaType::QString) << qint8(0) << quint32(0x7ffffffe);
    }
    QTest::newRow("text claiming two gigabytes") << hugeText;

    QByteArray oddText;
    {
        QDataStream out(&oddText, QIODevice::WriteOnly);
        out.setVersion(MethodCodec::streamVersion);
        out << QStringLiteral("read") << quint32(QMetaType::QString) << qint8(0) << quint32(3);
        // Raw data adds no length of its own, so the three bytes follow the hand-written length
        // directly. Three bytes cannot be whole UTF-16 units.
        out.writeRawData("abc", 3);
    }
    QTest::newRow("text of odd byte length") << oddText;

    QByteArray badBool;
    {
        QDataStream out(&badBool, QIODevice::WriteOnly);
        out.setVersion(MethodCodec::streamVersion);
        // A boolean takes one byte in the stream, and 7 is neither of the two values that a bool
        // is written as.
        out << QStringLiteral("read") << quint32(QMetaType::Bool) << qint8(0) << qint8(7);
    }
    QTest::newRow("boolean of 7") << badBool;

    // A million nested maps would blow the stack of a recursive loader.
    QByteArray deepBomb;
    {
        QDataStream out(&deepBomb, QIODevice::WriteOnly);
        out.setVersion(MethodCodec::streamVersion);
        out << QStringLiteral("read");
        // Each round adds 15 bytes: four for the type, one for the null flag, four for the count
        // and six for the key. That makes about 15 MB, and the innermost key has no value. The
        // depth limit has to apply while reading, before the nesting is followed down.
        for (int i = 0; i < 1000000; ++i)
            out << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(1) << QStringLiteral("k");
    }
    QTest::newRow("million nested maps") << deepBomb;
}

void MethodChannelTest::malformedMessagesGetAnErrorReply()
{
    QFETCH(QByteArray, message);
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    int calls = 0;
    host.setMethodCallHandler([&](const MethodCall &, const MethodResult &result) {
        ++calls;
        result.success();
    });
    // The refusal is itself a well-formed reply, so a caller that sent garbage still gets an
    // answer it can decode.
    const auto reply = MethodCodec::decodeReply(rawRoundTrip(messenger, message));
    QVERIFY(reply.has_value());
    QCOMPARE(reply->kind, MethodReply::Kind::Error);
    QCOMPARE(reply->error.code, QStringLiteral("MALFORMED_MESSAGE"));
    QCOMPARE(calls, 0);
}

void MethodChannelTest::malformedReplyIsAnError()
{
    HostMessenger messenger;
    // A bare handler takes the place of a serving channel, so the reply bytes are free to be
    // wrong. The length 8 is needed because the first byte is a nul, which would otherwise leave
    // the array empty.
    messenger.setMessageHandler(channelName, [](const QByteArray &, BinaryReply reply) { reply(QByteArray("\x00\x00\x00\x99junk", 8)); });
    const MethodChannel app(channelName, &messenger);
    try {
        test::await(app.invokeMethod(QStringLiteral("read")));
        QFAIL("a reply that cannot be decoded must throw");
    } catch (const PlatformException &error) {
        QCOMPARE(error.code, QStringLiteral("MALFORMED_REPLY"));
    }
}

void MethodChannelTest::mutatedMessagesNeverCrash()
{
    const QByteArray valid = MethodCodec::encodeCall(
        {QStringLiteral("write"), QVariantMap{{QStringLiteral("data"), QByteArray(40, 'x')},
                                              {QStringLiteral("nested"), QVariantMap{{QStringLiteral("n"), 3}}},
                                              {QStringLiteral("flag"), true}}});
    // The fixed seed gives the same sequence of mutations on each run, so a failing round can be
    // repeated.
    QRandomGenerator random(20261214);
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray message = valid;
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // The upper bound is exclusive, so the position is always inside the message. It also
            // means the message must not be empty here.
            const int at = int(random.bounded(message.size()));
            switch (random.bounded(3)) {
            case 0: message[at] = char(random.bounded(256)); break;
            case 1: message.truncate(at); break;
            default: message.insert(at, char(random.bounded(256))); break;
            }
            // Truncating at 0 leaves nothing to edit. If the first of three edits does that, the
            // other two are skipped, as there is no position left to draw; the empty message is
            // still decoded.
            if (message.isEmpty())
                break;
        }
        // Being refused is fine for a mutated message. What does decode must keep the codec's
        // promises: a method name that is not empty and arguments made of channel values only.
        const auto call = MethodCodec::decodeCall(message);
        if (call) {
            ++decoded;
            QVERIFY(!call->method.isEmpty());
            QVERIFY(MethodCodec::isChannelValue(call->arguments));
        }
        // The same bytes are read as a reply too, which puts the second decoder through the same
        // mutations.
        const auto reply = MethodCodec::decodeReply(message);
        if (reply && reply->kind == MethodReply::Kind::Success)
            QVERIFY(MethodCodec::isChannelValue(reply->value));
    }
    // Some mutations (inside the byte payload) keep the message well formed.
    QVERIFY(decoded > 0);
}

void MethodChannelTest::bulkCallsKeepTheirPlace()
{
    // A bulk call is decoded on a worker; the small ones that arrived after it wait for it.
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    QStringList handled;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodResult &result) {
        handled.append(call.method);
        // The cast matters: size() is a 64-bit integer on 64-bit platforms, and such a value
        // cannot cross the channel. The size shows which payload each call carried.
        result.success(int(call.arguments.toMap().value(QStringLiteral("bytes")).toByteArray().size()));
    });
    const QVariantMap bulk{{QStringLiteral("bytes"), QByteArray(4 * MethodChannel::bulkBytes, 'b')}};
    const QVariantMap small{{QStringLiteral("bytes"), QByteArray(16, 's')}};
    QList<QVariant> replies;
    for (const auto &[method, arguments] : {std::pair{QStringLiteral("first"), bulk}, std::pair{QStringLiteral("second"), small},
                                            std::pair{QStringLiteral("third"), bulk}, std::pair{QStringLiteral("fourth"), small}}) {
        // All four go out before the event loop runs again, so the small calls are queued while
        // bulk ones are still ahead of them.
        messenger.send(channelName, MethodCodec::encodeCall({method, arguments}),
                       [&](const QByteArray &reply) { replies.append(MethodCodec::decodeReply(reply)->value); });
    }
    QTRY_COMPARE(replies.size(), 4);
    QCOMPARE(handled, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("fourth")}));
    const int bulkSize = int(4 * MethodChannel::bulkBytes);
    // The handler answers at once, so replies come in the order of handling: large, 16, large, 16.
    // A small call that overtook a bulk one would change this list and the one above.
    QCOMPARE(replies, (QList<QVariant>{bulkSize, 16, bulkSize, 16}));
}

void MethodChannelTest::aHandlerRemovedWhileABulkCallIsDecoded()
{
    // Keeps the workers busy until release(), so that the bulk call is certain to be undecoded
    // when the handler is removed. Without it the decoding could win the race.
    test::HeldWorkers workers;
    HostMessenger messenger;
    MethodChannel host(channelName, &messenger);
    int calls = 0;
    host.setMethodCallHandler([&](const MethodCall &, const MethodResult &result) {
        ++calls;
        result.success();
    });
    // An optional keeps a reply that failed to decode as an empty entry, so it still counts as a
    // reply and fails the check at the end.
    QList<std::optional<MethodReply>> replies;
    const auto keep = [&](const QByteArray &reply) { replies.append(MethodCodec::decodeReply(reply)); };
    messenger.send(channelName, MethodCodec::encodeCall({QStringLiteral("bulk"), QByteArray(2 * MethodChannel::bulkBytes, 'b')}), keep);
    messenger.send(channelName, MethodCodec::encodeCall({QStringLiteral("small"), QByteArray("s")}), keep);
    // Both arrive; the bulk one waits for the held worker, the small one behind it.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, 0);
    QVERIFY(replies.isEmpty());
    // Removed with both calls inside the channel: the bulk one undecoded, the small one waiting
    // its turn. Releasing the workers first could let the handler see them.
    host.setMethodCallHandler(nullptr);
    workers.release();

    // Neither reaches the handler that went; each still gets its one reply.
    QTRY_COMPARE(replies.size(), 2);
    // Two replies alone do not prove that the work is over. Once the pool is idle, whatever a
    // worker posted is delivered by the next line, so a late handler call or a third reply would
    // show in the counts.
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, 0);
    QCOMPARE(replies.size(), 2);
    for (const auto &reply : replies) {
        QVERIFY(reply.has_value());
        QCOMPARE(reply->kind, MethodReply::Kind::Error);
        QCOMPARE(reply->error.code, QStringLiteral("NO_REPLY"));
    }
}

KORVATH_TEST_GUILESS_MAIN(MethodChannelTest)
#include "method_channel_test.moc"

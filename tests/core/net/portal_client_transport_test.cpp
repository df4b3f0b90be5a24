// The request core against the stand-in server over real TLS: failure texts and flags, caps,
// time limits on the fake clock, the renewed repeat after 401, headers and identities.
#include "channel_sync/sync_client.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "cut_downloads.h"
#include "endpoint_metatype.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QRegularExpression>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// The signed-in read or write a generation test holds: the prediction's, which wait for the
// identity first, or one of the test's own.
const Endpoint &heldEndpoint(const QString &action, bool get)
{
    // The endpoints are static because the function returns references to them; locals would be
    // gone by the time a test uses the result.
    static constexpr Endpoint myPrediction
        = Endpoint::get(u"MatchPrediction/GetMyPrediction").signedIn().withPredictionIdentity();
    static constexpr Endpoint prediction = Endpoint::post(u"MatchPrediction/Predict").signedIn().withPredictionIdentity();
    // These two ask for no identity, so a request with them goes straight to the server, where a
    // test can hold it by a gate.
    static constexpr Endpoint heldRead = Endpoint::get(u"Held/Action").signedIn();
    static constexpr Endpoint heldWrite = Endpoint::post(u"Held/Action").signedIn();
    // The action text decides before the get flag does: "MatchPrediction/Predict" gives the POST
    // endpoint even with get set to true. A caller therefore has to pass a method that fits the
    // action, as the two tests that use this do.
    if (action == myPrediction.action())
        return myPrediction;
    if (action == prediction.action())
        return prediction;
    return get ? heldRead : heldWrite;
}

// The tests compare these texts whole with userMessage(), down to punctuation and the invisible
// joiners inside Persian words. A change of wording in the client has to be made here as well.
const QString invalidSession = QStringLiteral("نشست معتبر نیست؛ دوباره وارد شوید.");
// Expected for a status that is neither success nor one with a text of its own; 401, 403 and 429
// have theirs.
const QString serverUnavailable = QStringLiteral("پاسخ سرور در دسترس نیست؛ دوباره تلاش کنید.");
// Expected when the reply is a readable object that does not report success and carries no message
// fit to show.
const QString notConfirmed = QStringLiteral("اطلاعات تأیید نشد؛ دوباره تلاش کنید.");
// Covers more than a lost connection: a reply that cannot be read as an envelope, a disposed
// client and a destroyed client end with this text too.
const QString unreachable = QStringLiteral("ارتباط با سایت برقرار نشد؛ اتصال شبکه را بررسی کنید.");
const QString timedOut = QStringLiteral("سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید.");
const QString tooLarge = QStringLiteral("پاسخ سرور بیش از اندازه بزرگ است.");
const QString sessionChanged = QStringLiteral("نشست تغییر کرده است؛ دوباره وارد شوید.");
// Expected when a download's reply did arrive but its type, encoding or length is not acceptable.
// A download whose connection breaks off gives the unreachable text instead.
const QString badFile = QStringLiteral("فایل گزارش معتبر دریافت نشد.");

// A copy of what the tests compare, taken inside the catch block because the caught exception is
// gone once that block ends.
struct Failure
{
    QString message;
    bool outcomeUnknown = false;
    bool sessionEnded = false;
};

// Turns the outcome of a started request into a value: nullopt for success, the failure's parts
// otherwise. Only PortalFailure is caught, so another exception type still goes out to the test.
// On success the caller can read started.result() again for the value, as several tests do.
template<typename T>
std::optional<Failure> failureOf(Started<T> &started)
{
    try {
        started.result();
    } catch (const PortalFailure &failure) {
        return Failure{failure.userMessage(), failure.outcomeUnknown(), failure.sessionEnded()};
    }
    return std::nullopt;
}

// For tests that care about the failure alone: a successful value is discarded here. The local
// Started is an lvalue, so the call below picks the overload above and not this one again.
template<typename T>
std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    Started<T> started(std::move(task));
    return failureOf(started);
}

// How the stand-in sends a capped body: as it is (never compressed, whatever the request asks),
// or as gzip of its padding as it is (a thousand to one) or made into text (about two to one).
enum class Compression { None, Padding, Text };

// Turns a padded body's filler into letters that compress as text does.
void fillAsText(QByteArray &body)
{
    // The searched text, "data":" with its quotes, is 8 characters long, so adding 8 lands on the
    // first character of the filler.
    const qsizetype from = body.indexOf(R"("data":")") + 8;
    // This finds the quote that closes the data value, so the range from..to covers the filler
    // alone and the envelope's own marks stay as they are.
    const qsizetype to = body.lastIndexOf(R"(","errors")");
    // A fixed start value makes the letters, and with them the compressed size, the same in each
    // run.
    quint32 state = 1;
    for (qsizetype at = from; at < to; ++at) {
        // The product wraps modulo 2^32, which is well defined for an unsigned type. The letter is
        // taken from the upper 16 bits because the low bits of such a generator repeat after short
        // cycles. First step: 1 becomes 1103527590, shifted right by 16 gives 16838, and 16838 %
        // 26 is 16, the letter q.
        state = state * 1103515245u + 12345u;
        // One ASCII letter replaces one byte, so the body keeps its exact size and the JSON needs
        // no escapes. The rows that sit one byte over a cap depend on that.
        body[at] = char('a' + (state >> 16) % 26);
    }
}

// A file of 64 KiB that compresses somewhat, as a report does.
QByteArray downloadedFile()
{
    // The content follows from the index alone, so the test can build the file a second time and
    // compare it with what was downloaded.
    QByteArray file(64 * 1024, '\0');
    // A pattern of 97 bytes whose step grows by one with each block of 4096. Byte 5000 lies in the
    // second block: 5000 % 97 is 53, times 2 gives 106. Larger products, up to 96 * 16 = 1536, are
    // cut to their low 8 bits.
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i % 97) * (i / 4096 + 1));
    return file;
}

// Returns the bare message; the callers put it into an envelope with DevReply::failure. The letter
// takes two bytes in UTF-8, so 250 characters are 500 bytes on the wire, and the 250 and 251 rows
// show that the limit counts characters and not bytes.
QString envelopeWithMessage(int length)
{
    return QString(length, QChar(0x0628)); // ب repeated
}

} // namespace

// Needed for Compression to be a column type in a data table. The macro specialises a Qt template
// and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Compression)

class PortalClientTransportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each data row, not once per test function. The rows rely on that:
    // they compare absolute request counts and start from a signed-out client and an unmoved
    // clock.
    void init()
    {
        // A reply that failed is never aborted on top of it (Qt warns when one is failed twice).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
        m_fixture = std::make_unique<PortalFixture>();
    }
    // QtTest also calls this after a row that failed, so a check that returned early leaves no
    // server or client behind for the next row.
    void cleanup() { m_fixture.reset(); }

    // QtTest finds the table by name: a slot with the suffix _data fills the rows, then the slot
    // without the suffix runs once per row. Both names have to be changed together.
    void refusesAnOriginThatIsNotBareHttps_data();
    void refusesAnOriginThatIsNotBareHttps();
    void failureTextsAndFlags_data();
    void failureTextsAndFlags();
    void capIsEnforcedWhileReading_data();
    void capIsEnforcedWhileReading();
    void jsonComesCompressed();
    void downloadsOnlyWhole_data();
    void downloadsOnlyWhole();
    void timeLimitsOnTheClock_data();
    void timeLimitsOnTheClock();
    void failuresBeforeSendingAreNotUncertain();
    void writesAreNeverSentTwice_data();
    void writesAreNeverSentTwice();
    void readsAreSentOnce_data();
    void readsAreSentOnce();
    void redirectsAreNotFollowed();
    void sendsTheClientHeaders();
    void headerValuesWithLineBreaksAreNeverSent();
    void encodesTheQueryExactly();
    void catalogAnswersTheWholeObject();
    void binaryReplies_data();
    void binaryReplies();
    void predictionIdentity();
    void predictionIdentityFailures_data();
    void predictionIdentityFailures();
    void signedInRequestWhileSignedOut();
    void renewsAndRepeatsOnceAfter401_data();
    void renewsAndRepeatsOnceAfter401();
    void lasting401EndsTheSession_data();
    void lasting401EndsTheSession();
    void repeatsWithoutSecondRenewalWhenAlreadyRenewed();
    void repeatNeverRunsUnderAnotherAccount();
    void orderedReadIsARead_data();
    void orderedReadIsARead();
    void twoRequestsNearExpiryShareOneRenewal();
    void signOutDuringARequestDropsItsReply();
    void generationIsComparedAfterEachWait_data();
    void generationIsComparedAfterEachWait();
    void disposeAbortsAndLetsGo();
    void destroyedClientIsNotReadAgain_data();
    void destroyedClientIsNotReadAgain();
    void serverAuthorisesEveryActionItself();

private:
    // Not to be called once a test has reset m_fixture->client, as destroyedClientIsNotReadAgain
    // does.
    PortalClient &client() { return *m_fixture->client; }
    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    // Issues fresh tokens for every renewal and counts them.
    void serveRenewals();
    // When the limits of a JSON body whose headers came at that time fall due: the pause and
    // the first window of the pace 25 s on, the whole body 60 s on.
    static QList<QDateTime> bodyLimitsFrom(const QDateTime &headers)
    {
        // The order matters because tests compare the whole list with dueTimes(). Headers at
        // 12:00:01 give 12:00:26 twice and 12:01:01. A limit left over from the wait for the
        // headers would make the list differ.
        return {headers.addSecs(25), headers.addSecs(25), headers.addSecs(60)};
    }

    // Owns the server, the client, the fake clock and the stored session that a test works with.
    // Tests reach into it directly where client() and server() are not enough.
    std::unique_ptr<PortalFixture> m_fixture;
};

// Installs a handler that answers any number of renewals, unlike replyOnce. The handler keeps no
// count of its own: tests read the number from the server's requestCount for this path.
void PortalClientTransportTest::serveRenewals()
{
    // The handler runs when a renewal arrives, after this method has returned, so it takes a copy
    // of this pointer and no reference to a local. What it points to belongs to the fixture, as
    // the server does.
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("POST", api(QStringLiteral("Authentication/RefreshToken")), [tokens](const RecordedRequest &) {
        const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
        // A sid from newSid() goes into each token, so a renewed token differs from the one it
        // replaces. The test of the repeat after 401 compares the two Authorization headers and
        // depends on this.
        const QString access = tokens->issue({QStringLiteral("reader"), devserver::DevTokens::newSid(), {}, expires});
        // The refresh token is a fixed text, which lets a test look for it in the stored session
        // to see that the renewal was saved. The expiry travels as whole seconds since the epoch.
        return DevReply::json(QJsonObject{{QStringLiteral("accessToken"), access},
                                          {QStringLiteral("refreshToken"), QStringLiteral("refresh-renewed")},
                                          {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}});
    });
}

// Each row spoils one thing in an otherwise plain https origin: the scheme, then an added user
// part, query or fragment, then the host itself.
void PortalClientTransportTest::refusesAnOriginThatIsNotBareHttps_data()
{
    QTest::addColumn<QString>("origin");
    QTest::newRow("http") << QStringLiteral("http://api.korvath.example");
    QTest::newRow("user information") << QStringLiteral("https://user:pw@api.korvath.example");
    QTest::newRow("query") << QStringLiteral("https://api.korvath.example?x=1");
    QTest::newRow("fragment") << QStringLiteral("https://api.korvath.example#top");
    QTest::newRow("no host") << QStringLiteral("https://");
    QTest::newRow("not an address") << QStringLiteral("https://exa mple.com");
}

// The client under test is a second one, built here after the configuration is changed. The
// fixture's own client already exists by then and plays no part.
void PortalClientTransportTest::refusesAnOriginThatIsNotBareHttps()
{
    QFETCH(QString, origin);
    AppConfig config = AppConfig::current();
    config.apiOrigin = origin;
    AppConfig::setCurrent(config);
    try {
        // The refusal comes from the constructor, so on the expected path the object never comes
        // to exist and control goes straight to the catch block. QFAIL is reached only when
        // nothing was thrown.
        PortalClient broken(m_fixture->vault.get(), m_fixture->settings.get());
        QFAIL("the client must refuse the origin");
    } catch (const PortalFailure &failure) {
        QCOMPARE(failure.userMessage(), QStringLiteral("نشانی امن سرور تنظیم نشده است."));
        QVERIFY(!failure.outcomeUnknown());
    }
    QCOMPARE(server().requests().size(), 0);
}

// Pairs a method and a server reply with the text and the two flags the client must report. The
// flag for an unknown outcome depends on the method as much as on the reply: the same damage that
// is harmless for a GET leaves a POST in doubt.
void PortalClientTransportTest::failureTextsAndFlags_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<QString>("message"); // empty: success
    QTest::addColumn<bool>("outcomeUnknown");
    QTest::addColumn<bool>("sessionEnded");

    // The number 42 is the data the success branch of the test expects, so the two have to be
    // changed together.
    QTest::newRow("success") << QByteArray("GET") << DevReply::json(42) << QString() << false << false;
    // No session exists here, so there is nothing to renew, and the failure still says that the
    // session ended.
    QTest::newRow("401 anonymous") << QByteArray("GET") << DevReply::empty(401) << invalidSession << false << true;
    QTest::newRow("403") << QByteArray("GET") << DevReply::empty(403) << QStringLiteral("اجازهٔ مشاهدهٔ این بخش را ندارید.") << false << false;
    // Sent as a POST to show that a refusal for too many requests counts as a definite answer: the
    // write was not applied.
    QTest::newRow("429") << QByteArray("POST") << DevReply::empty(429)
                         << QStringLiteral("درخواست‌های زیادی ارسال شده است؛ کمی بعد تلاش کنید.") << false << false;
    // Every other status is an answer of the server, whatever name Qt gives it: a write may
    // have been applied only when the server itself failed.
    for (const int status : {302, 304, 400, 402, 404, 405, 409, 413, 418, 422, 451, 500, 501, 502, 503}) {
        // Fifteen statuses by two methods make 30 rows.
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
            // The expression for the unknown outcome is true for a POST with 503, false for a GET
            // with 503 and false for a POST with 422.
            QTest::addRow("%d %s", status, method.constData())
                << method << DevReply::empty(status) << serverUnavailable << (method == "POST" && status >= 500) << false;
        }
    }
    // The body holds a proper failure message, yet the status wins: the message is shown only when
    // the reply itself came with success.
    QTest::newRow("400 with the server's message") << QByteArray("POST")
                                                   << DevReply::failure(QStringLiteral("نظر شما پذیرفته نشد.")).withStatus(400)
                                                   << serverUnavailable << false << false;
    // Here the server's own words reach the user unchanged. The outcome is known although it is a
    // write, since the server answered that it did not succeed.
    QTest::newRow("server message") << QByteArray("POST") << DevReply::failure(QStringLiteral("رمز عبور نادرست است."))
                                    << QStringLiteral("رمز عبور نادرست است.") << false << false;
    QTest::newRow("250-character message") << QByteArray("POST") << DevReply::failure(envelopeWithMessage(250))
                                           << envelopeWithMessage(250) << false << false;
    // One character past the limit, the message is replaced as a whole and not cut short.
    QTest::newRow("251-character message") << QByteArray("POST") << DevReply::failure(envelopeWithMessage(251))
                                           << notConfirmed << false << false;
    // A blank message would leave the user with an empty failure.
    QTest::newRow("empty server message") << QByteArray("POST") << DevReply::failure(QString()) << notConfirmed << false << false;
    // Spaces and line breaks alone count as no message, the same as an empty text.
    QTest::newRow("blank server message") << QByteArray("POST") << DevReply::failure(QStringLiteral(" \n ")) << notConfirmed << false << false;
    QTest::newRow("empty errors") << QByteArray("POST")
                                  << DevReply::envelope({{QStringLiteral("success"), false}, {QStringLiteral("errors"), QJsonArray()}})
                                  << notConfirmed << false << false;
    QTest::newRow("no errors") << QByteArray("GET") << DevReply::envelope({{QStringLiteral("success"), false}})
                               << notConfirmed << false << false;
    // The list has an entry, but a plain text where an object with a message is expected, so there
    // is no message to take from it.
    QTest::newRow("first error not an object") << QByteArray("GET")
                                               << DevReply::envelope({{QStringLiteral("success"), false},
                                                                      {QStringLiteral("errors"), QJsonArray{QStringLiteral("x")}}})
                                               << notConfirmed << false << false;
    // Success has to be the JSON boolean true. The text "true" does not count, even with data
    // present.
    QTest::newRow("success is the text true") << QByteArray("GET")
                                              << DevReply::envelope({{QStringLiteral("success"), QStringLiteral("true")}, {QStringLiteral("data"), 1}})
                                              << notConfirmed << false << false;
    // Differs from the rows with a missing or empty list: a number in that place makes the reply
    // unreadable as an envelope. For a write that leaves open whether it was applied, hence the
    // true flag.
    QTest::newRow("errors not a list") << QByteArray("POST")
                                       << DevReply::envelope({{QStringLiteral("success"), false}, {QStringLiteral("errors"), 5}})
                                       << unreachable << true << false;
    QTest::newRow("empty body") << QByteArray("GET") << DevReply::raw(200, QByteArray(), "application/json") << unreachable << false << false;
    // The byte 0xff occurs nowhere in valid UTF-8, so the reply must be refused and not decoded
    // with a replacement character.
    QTest::newRow("not UTF-8") << QByteArray("POST") << DevReply::raw(200, "{\"success\":true,\"data\":\"\xff\"}", "application/json")
                               << unreachable << true << false;
    // The HTTP reply is complete here and only its JSON breaks off, unlike the row that cuts the
    // connection in the body.
    QTest::newRow("JSON cut short") << QByteArray("GET") << DevReply::raw(200, "{\"success\":true,\"data\":", "application/json")
                                    << unreachable << false << false;
    // Valid JSON, but an envelope has to be an object.
    QTest::newRow("JSON list") << QByteArray("GET") << DevReply::raw(200, "[1,2]", "application/json") << unreachable << false << false;
    QTest::newRow("HTML") << QByteArray("GET") << DevReply::raw(200, "<html></html>", "text/html") << unreachable << false << false;
    // The server has taken the request before the connection closes, so the write may have been
    // applied.
    QTest::newRow("dropped after sending") << QByteArray("POST") << DevReply::dropped() << unreachable << true << false;
    // The connection closes after 100 bytes of a 5000-byte reply, so success had begun to arrive
    // but cannot be read.
    QTest::newRow("cut in the body") << QByteArray("POST") << DevReply::ofSize(5000).withDropAfter(100) << unreachable << true << false;
}

// Sends one anonymous request per row and compares the text and both flags of the failure. GET
// rows go without a body and POST rows with a small one.
void PortalClientTransportTest::failureTextsAndFlags()
{
    QFETCH(QByteArray, method);
    QFETCH(DevReply, reply);
    QFETCH(QString, message);
    QFETCH(bool, outcomeUnknown);
    QFETCH(bool, sessionEnded);
    server().reply(method, api(QStringLiteral("Test/Action")), reply);
    std::optional<QJsonObject> body;
    if (method == "POST")
        body = QJsonObject{{QStringLiteral("a"), 1}};
    // Both methods go through read(), so the unknown outcome expected of the POST rows follows
    // from the endpoint and not from the name of the client method. An endpoint marked onlyReads()
    // behaves otherwise, as orderedReadIsARead shows.
    Started<QJsonValue> started(body ? client().read(Endpoint::post(u"Test/Action"), *body) : client().read(Endpoint::get(u"Test/Action")));
    const auto failure = failureOf(started);
    // The empty text stands for success in the table, so no row can use it to expect a failure
    // without a text.
    if (message.isEmpty()) {
        QVERIFY(!failure);
        QCOMPARE(started.result(), QJsonValue(42));
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->message, message);
    QCOMPARE(failure->outcomeUnknown, outcomeUnknown);
    QCOMPARE(failure->sessionEnded, sessionEnded);
}

// Sizes come in pairs, exactly at a cap and one byte above it, so that both a cap set too low and
// one set too high fail. They count the whole body, envelope included.
void PortalClientTransportTest::capIsEnforcedWhileReading_data()
{
    QTest::addColumn<Endpoint>("endpoint");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<qint64>("size"); // as it reads, inflated where it comes compressed
    QTest::addColumn<Compression>("compression");
    QTest::addColumn<QString>("failure"); // empty: it arrives whole
    constexpr Endpoint photos = core::endpoints::corporateAssetPhotos;
    // The same path without the description's cap: the cap follows the description.
    constexpr Endpoint photosUncapped = Endpoint::get(u"CorporateAssets/Photos");
    constexpr Endpoint report = Endpoint::get(u"Admin/Report").signedIn();
    constexpr Endpoint big = Endpoint::get(u"Big/Reply");
    constexpr Endpoint bigSignedIn = Endpoint::get(u"Big/Reply").signedIn();
    // Three million lies above the 2 MiB that otherwise hold for JSON, so the row at exactly that
    // size passes only if the description raises the cap.
    constexpr Endpoint capped = Endpoint::get(u"Big/Reply").replyCappedAt(3000000);
    // Puts the arguments into the order of the columns and lets the plain rows leave out the
    // compression.
    const auto row = [](const char *name, Endpoint endpoint, bool binary, qint64 size, const QString &failure,
                        Compression compression = Compression::None) {
        QTest::newRow(name) << endpoint << binary << size << compression << failure;
    };
    // 2 * 1024 * 1024 bytes: a body exactly at the cap is still accepted.
    row("JSON: exactly 2 MiB", big, false, 2097152, {});
    row("JSON: one byte more", big, false, 2097153, tooLarge);
    row("JSON: much more", big, false, 20 * 1024 * 1024, tooLarge);
    row("JSON signed in: one byte over 2 MiB", bigSignedIn, false, 2097153, tooLarge);
    // 6 * 1024 * 1024 bytes, three times what an endpoint without a cap of its own may receive.
    row("corporate photos: exactly 6 MiB", photos, false, 6291456, {});
    row("corporate photos: one byte more", photos, false, 6291457, tooLarge);
    row("corporate photos undescribed: the JSON cap", photosUncapped, false, 2097153, tooLarge);
    row("a cap of its own: exactly", capped, false, 3000000, {});
    row("a cap of its own: one byte more", capped, false, 3000001, tooLarge);
    // 32 * 1024 * 1024 bytes, the cap for a downloaded file.
    row("file: exactly 32 MiB", report, true, 33554432, {});
    row("file: one byte more", report, true, 33554433, tooLarge);
    // A compressed body inflates up to its cap, however far beyond its size on the wire. Past the
    // cap, one that inflates far beyond it (a bomb) is refused by Qt as it inflates, which tells
    // it from a body that is not gzip at all no better than a lost connection; one that inflates
    // as text does reaches the cap.
    row("gzip JSON: modest", big, false, 64 * 1024, {}, Compression::Padding);
    // The cap applies to the inflated size. At about a thousand to one, these 2 MiB take only some
    // 2 KB on the wire.
    row("gzip JSON: exactly 2 MiB", big, false, 2097152, {}, Compression::Padding);
    // The same size as the plain row above it, but a different text: the failure comes out of the
    // inflating and not out of the client's own count.
    row("gzip JSON: one byte more", big, false, 2097153, unreachable, Compression::Padding);
    row("gzip JSON: a bomb", big, false, 20 * 1024 * 1024, unreachable, Compression::Padding);
    // Text shrinks to about half, so inflating it raises no alarm and the client's own cap ends
    // the reading.
    row("gzip JSON: text, one byte more", big, false, 2097153, tooLarge, Compression::Text);
    row("gzip corporate photos: exactly 6 MiB", photos, false, 6291456, {}, Compression::Padding);
    row("gzip corporate photos: one byte more", photos, false, 6291457, unreachable, Compression::Padding);
    // A file is taken only as it is stored: compressed, it is refused at its headers however
    // far it would inflate.
    row("gzip file: exactly 32 MiB", report, true, 33554432, badFile, Compression::Padding);
    row("gzip file: one byte more", report, true, 33554433, badFile, Compression::Padding);
}

// Builds a reply of the exact size, sends it plain or compressed, and checks that it either
// arrives whole or fails with the row's text.
void PortalClientTransportTest::capIsEnforcedWhileReading()
{
    QFETCH(Endpoint, endpoint);
    QFETCH(bool, binary);
    QFETCH(qint64, size);
    QFETCH(Compression, compression);
    QFETCH(QString, failure);
    const QString action = endpoint.actionText();
    // Only rows whose endpoint requires a session sign in; the others run anonymously.
    if (endpoint.session() == Endpoint::Session::Required)
        m_fixture->signIn();
    // For JSON the size covers the envelope and its filler together; for a file it is the bare
    // content.
    DevReply reply = binary ? DevReply::raw(200, QByteArray(size, 'p'), "application/pdf") : DevReply::ofSize(size);
    if (compression == Compression::Text)
        fillAsText(reply.body);
    // A plain row has to say so, because the server would otherwise compress for a client that
    // asks, and the row would no longer measure an uncompressed body.
    if (compression == Compression::None)
        reply.writtenAsIs();
    else
        reply.gzipped();
    server().reply("GET", api(action), reply);
    std::optional<Failure> failed;
    // No row has this size, so a value that was never set cannot pass for a received body.
    qint64 received = -1;
    if (binary) {
        Started<QByteArray> started(client().downloadResource(endpoint, QueryItems{{QStringLiteral("id"), QStringLiteral("1")}}));
        failed = failureOf(started);
        if (!failed)
            received = started.result().size();
    } else {
        // The filler is one byte per character, so the length of the text can be added to the
        // envelope's bytes. In the row of exactly 2 MiB that is 2097114 characters plus 38.
        Started<QJsonValue> started(client().read(endpoint));
        failed = failureOf(started);
        // The envelope around the padding takes 38 bytes.
        if (!failed)
            received = started.result().toString().size() + 38;
    }
    if (failure.isEmpty()) {
        // The failure's text goes into the report when a row breaks. The condition in front of it
        // is needed because on success there is no failure to dereference.
        QVERIFY2(!failed, failed ? qPrintable(failed->message) : "");
        QCOMPARE(received, size);
    } else {
        QVERIFY(failed);
        QCOMPARE(failed->message, failure);
        // The flags hold for all rows, since a GET that is cut off for its size applied nothing
        // and says nothing about the session.
        QVERIFY(!failed->outcomeUnknown);
        QVERIFY(!failed->sessionEnded);
    }
}

// A host that compresses when asked sends a JSON reply compressed, and the client reads it as
// it was before it was compressed.
void PortalClientTransportTest::jsonComesCompressed()
{
    QJsonArray items;
    for (int i = 0; i < 2000; ++i)
        items.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("title"), QStringLiteral("خبر شمارهٔ %1").arg(i)}});
    server().reply("GET", api(QStringLiteral("News/List")), DevReply::json(items));
    // Taken before the request because the check at the end is for one more compressed reply, not
    // for an absolute number.
    const int compressed = server().compressedReplyCount();
    const QJsonValue data = await(client().read(Endpoint::get(u"News/List")));
    QCOMPARE(data.toArray(), items);
    // Without this the test would also pass when the reply came plain, and would show nothing
    // about inflating.
    QCOMPARE(server().compressedReplyCount(), compressed + 1);
}

// The rows separate two kinds of failure: a reply that is not the stored file gives the bad-file
// text, a transfer that breaks off gives the unreachable text.
void PortalClientTransportTest::downloadsOnlyWhole_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<QString>("failure"); // empty: the file arrives as it is stored
    const QByteArray file = downloadedFile();
    const QByteArray pdf = "application/pdf";
    // Sends a body that already carries its chunk framing. The declared length is left out because
    // HTTP does not allow a sender to state both a length and chunked transfer.
    const auto chunked = [&pdf](const QByteArray &chunks) {
        DevReply reply = DevReply::raw(200, chunks, pdf).withHeader("Transfer-Encoding", "chunked");
        reply.omitContentLength = true;
        return reply;
    };
    // One chunk as HTTP frames it: the size in hexadecimal, a line break, the bytes, a line break.
    // Half of the 64 KiB file is 32768 bytes, so its size reads 8000.
    const auto chunk = [](const QByteArray &piece) -> QByteArray {
        return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    };
    // Two halves and the closing chunk of size zero, without which the receiver would not know
    // that the body is complete.
    const QByteArray chunks = chunk(file.left(file.size() / 2)) + chunk(file.mid(file.size() / 2)) + "0\r\n\r\n";
    // The stand-in compresses what it is asked to compress.
    QTest::newRow("from a host that compresses when asked") << DevReply::raw(200, file, pdf) << QString();
    // The capital letter is deliberate input: names of content encodings are compared without
    // regard to case, and identity means not encoded.
    QTest::newRow("said to be as stored") << DevReply::raw(200, file, pdf).withHeader("Content-Encoding", "Identity") << QString();
    QTest::newRow("compressed, though not asked for") << DevReply::raw(200, file, pdf).gzipped() << badFile;
    // The same text as for a whole compressed file: the encoding named in the headers decides
    // before the missing half can matter.
    QTest::newRow("compressed, closed halfway") << cutDownload(CutDownload::GzipHalfway, file, pdf) << badFile;
    QTest::newRow("as stored, closed halfway") << cutDownload(CutDownload::PlainHalfway, file, pdf) << unreachable;
    // The chunks end properly, so the transfer itself succeeds. What gives it away is that fewer
    // bytes arrived than were declared, which the client has to compare by itself.
    QTest::newRow("chunks short of the declared length") << cutDownload(CutDownload::ChunkedShort, file, pdf) << badFile;
    QTest::newRow("chunks, no length declared") << chunked(chunks) << QString();
    // The framed body is 2 * 32776 + 5 = 65557 bytes long and is cut at 32778, so the closing
    // chunk does not arrive and the reply counts as broken off.
    QTest::newRow("chunks, closed halfway") << chunked(chunks).withDropAfter(chunks.size() / 2) << unreachable;
    // A failure is told by its status, whatever its body.
    QTest::newRow("a failure, compressed") << DevReply::raw(500, "failed", "text/plain").gzipped() << serverUnavailable;
}

// Only a whole file, as it is stored, comes out of a download: the body is asked for
// unencoded, a reply encoded anyway and one whose length is not the declared length fail.
void PortalClientTransportTest::downloadsOnlyWhole()
{
    QFETCH(DevReply, reply);
    QFETCH(QString, failure);
    m_fixture->signIn();
    constexpr Endpoint report = Endpoint::get(u"Report/Export").signedIn();
    server().reply("GET", api(QStringLiteral("Report/Export")), reply);
    // Compared again at the end: the count must not move in any row, which shows that the client
    // did not ask for a download to be compressed.
    const int compressed = server().compressedReplyCount();
    Started<QByteArray> started(client().downloadResource(report, QueryItems{{QStringLiteral("id"), QStringLiteral("1")}}));
    const std::optional<Failure> failed = failureOf(started);
    if (failure.isEmpty()) {
        QVERIFY2(!failed, failed ? qPrintable(failed->message) : "");
        // The file is built anew here and not passed through the table; equal bytes follow from
        // its fixed formula.
        QCOMPARE(started.result(), downloadedFile());
    } else {
        QVERIFY(failed);
        QCOMPARE(failed->message, failure);
        QVERIFY(!failed->outcomeUnknown);
    }
    QCOMPARE(server().compressedReplyCount(), compressed);
}

void PortalClientTransportTest::timeLimitsOnTheClock_data()
{
    // "POST" carries a body, "DELETE" none. On a connection an earlier request left open,
    // Qt gives no sign of sending: the limits and the flag must hold all the same.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("reused");
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<int>("seconds"); // fake time that must pass before the limit fires
    QTest::addColumn<bool>("outcomeUnknown");
    // The test never releases this gate, so the request ends by a time limit or not at all.
    const DevReply noHeaders = DevReply::json(1).withGate(QStringLiteral("never"));
    // The headers wait at the gate; once it opens they come with the first 1000 of 4096 bytes, and
    // nothing follows.
    const DevReply stalls = DevReply::ofSize(4096).withStall(1000).withGate(QStringLiteral("g"));
    // Five cases on a new and on a reused connection. DELETE has no row with a stalling body.
    for (const bool reused : {false, true}) {
        const char *connection = reused ? "open connection" : "new connection";
        QTest::addRow("GET, no headers, %s", connection) << QByteArray("GET") << reused << noHeaders << 25 << false;
        QTest::addRow("POST, no headers, %s", connection) << QByteArray("POST") << reused << noHeaders << 25 << true;
        QTest::addRow("DELETE, no headers, %s", connection) << QByteArray("DELETE") << reused << noHeaders << 25 << true;
        QTest::addRow("GET, body stalls, %s", connection) << QByteArray("GET") << reused << stalls << 25 << false;
        QTest::addRow("POST, body stalls, %s", connection) << QByteArray("POST") << reused << stalls << 25 << true;
    }
}

// Starts a request that the server leaves unanswered or half answered, then moves the fake clock
// to just before and just past the limit.
void PortalClientTransportTest::timeLimitsOnTheClock()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, reused);
    QFETCH(DevReply, reply);
    QFETCH(int, seconds);
    QFETCH(bool, outcomeUnknown);
    if (method == "DELETE") {
        m_fixture->signIn(); // signed-in requests, that leave the connection open
        // The sign-in reads the account's settings after it returns, on a connection of its
        // own at times: that one is open and free again once they are in.
        KORVATH_TRY_COMPARE(m_fixture->settings->revision(), qint64(1));
    } else if (reused) {
        // A complete request before the measured one leaves a connection open for it to reuse.
        server().reply("GET", api(QStringLiteral("Warm/Up")), DevReply::json(1));
        await(client().read(Endpoint::get(u"Warm/Up")));
    }
    // A request on a connection the warm-up left open opens none.
    const int warmedUp = server().connectionCount();
    // Makes sure there is a connection to reuse at all; otherwise the comparison of counts at the
    // end would prove nothing.
    if (reused)
        QVERIFY(warmedUp >= 1);
    server().reply(method, api(QStringLiteral("Slow/Action")), reply);
    // Creates the request the row describes. The DELETE needs a session and carries its argument
    // in the query, while the POST sends an empty object.
    QCoro::Task<QJsonValue> task = method == "DELETE"
        ? client().deleteResource(Endpoint::del(u"Slow/Action").signedIn(), QueryItems{{QStringLiteral("id"), QStringLiteral("1")}})
        : method == "POST" ? client().read(Endpoint::post(u"Slow/Action"), QJsonObject()) : client().read(Endpoint::get(u"Slow/Action"));
    Started<QJsonValue> started(std::move(task));
    // The request has to be at the server before the clock moves. Otherwise the time would run
    // against opening the connection, which has a limit of its own and leaves no outcome in doubt.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Slow/Action"))), 1);
    // A negative value means that the reply has no stall, so the rows without headers skip this
    // block.
    if (reply.stallAfter >= 0) {
        // The server holds the headers for a second of clock time, then sends them with the
        // first piece and stalls. The pause limit, started by that piece, falls due later than
        // anything started before: wait for it, so the limit is measured from the stall.
        const QDateTime sent = m_fixture->clock.now();
        // This second sets the two limits apart: a limit of 25 s from sending falls due at 25, one
        // from the first piece at 26.
        m_fixture->clock.advance(std::chrono::seconds(1));
        server().releaseGate(QStringLiteral("g"));
        // Before the headers arrive the latest due time is at most 25 s after sending, so this
        // condition holds only once the body's own limits run.
        KORVATH_TRY_VERIFY(!m_fixture->clock.dueTimes().isEmpty()
                    && m_fixture->clock.dueTimes().last() >= sent.addSecs(1 + seconds));
    }
    // With a limit of 25 s the clock stands at 24, and the request must still be waiting. The next
    // step takes it to 26, and it must have failed. Together they pin the limit without resting on
    // the exact moment.
    m_fixture->clock.advance(std::chrono::seconds(seconds - 1));
    QVERIFY(!started.done());
    m_fixture->clock.advance(std::chrono::seconds(2));
    const auto failure = failureOf(started);
    QVERIFY(failure);
    QCOMPARE(failure->message, timedOut);
    QCOMPARE(failure->outcomeUnknown, outcomeUnknown);
    // An unchanged count shows that the request really used the open connection, which is the case
    // these rows are for.
    if (reused)
        QCOMPARE(server().connectionCount(), warmedUp);
}

// Four ways for a connection to fail before a request can leave. All use a POST, which would
// report an unknown outcome if the client thought it had been sent.
void PortalClientTransportTest::failuresBeforeSendingAreNotUncertain()
{
    // Nothing listens: refused.
    QTcpServer closed;
    // Listening without a port makes the system choose a free one. After close() that port is
    // known and nobody listens on it.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    AppConfig config = AppConfig::current();
    config.apiOrigin = QStringLiteral("https://127.0.0.1:%1").arg(port);
    AppConfig::setCurrent(config);
    {
        // The configuration is set before the client is built, and the block ends the client's
        // life before the next origin is configured.
        PortalClient refused(m_fixture->vault.get(), m_fixture->settings.get());
        const auto failure = failureOf(refused.submit(Endpoint::post(u"Comment/Create"), QJsonObject()));
        QVERIFY(failure);
        QCOMPARE(failure->message, unreachable);
        QVERIFY(!failure->outcomeUnknown);
    }

    // A host name that cannot be resolved (the reserved ".invalid"). Where no resolver answers
    // at all, the opening limit ends it instead; nothing was sent either way.
    config.apiOrigin = QStringLiteral("https://korvath-test.invalid");
    AppConfig::setCurrent(config);
    {
        PortalClient unresolved(m_fixture->vault.get(), m_fixture->settings.get());
        Started<QJsonValue> started(unresolved.submit(Endpoint::post(u"Comment/Create"), QJsonObject()));
        // The resolver's answer is not the test's to wait for: after a while the opening limit
        // is brought on instead, which either outcome allows.
        if (!waitUntil([&started] { return started.done(); }, 10000))
            m_fixture->clock.advance(std::chrono::seconds(16));
        // Either the resolver has answered by now or the clock was moved 16 s, past the opening
        // limit, so this wait comes to an end.
        const auto failure = failureOf(started);
        QVERIFY(failure);
        QVERIFY2(failure->message == unreachable || failure->message == timedOut, "an unexpected failure text");
        QVERIFY(!failure->outcomeUnknown);
    }

    // Accepts but never finishes the TLS handshake: the opening limit, before anything was sent.
    QTcpServer silent;
    // The system completes the TCP connection for a listening socket, but nothing here ever speaks
    // TLS, so the handshake stays open.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    config.apiOrigin = QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort());
    AppConfig::setCurrent(config);
    {
        PortalClient stuck(m_fixture->vault.get(), m_fixture->settings.get());
        Started<QJsonValue> started(stuck.submit(Endpoint::post(u"Comment/Create"), QJsonObject()));
        KORVATH_TRY_VERIFY(silent.hasPendingConnections());
        // Qt says it opens the connection a moment after it does, a while later on a busy machine.
        KORVATH_TRY_COMPARE(stuck.openingConnections(), 1);
        // The opening limit lies between 14 and 16 s: still waiting after the first step, failed
        // after the second.
        m_fixture->clock.advance(std::chrono::seconds(14));
        QVERIFY(!started.done());
        m_fixture->clock.advance(std::chrono::seconds(2));
        const auto failure = failureOf(started);
        QVERIFY(failure);
        QCOMPARE(failure->message, timedOut);
        QVERIFY(!failure->outcomeUnknown);
    }

    // A server the client does not trust: the TLS text, never an ignored error.
    config.apiOrigin = server().origin().toString();
    // Without the extra authorities nothing vouches for the test server's certificate, although
    // the address is right and the server answers.
    config.extraAuthorities.clear();
    AppConfig::setCurrent(config);
    {
        PortalClient untrusted(m_fixture->vault.get(), m_fixture->settings.get());
        // A good answer is ready, so if the client went on despite the certificate the request
        // would succeed and be counted.
        server().reply("POST", api(QStringLiteral("Comment/Create")), DevReply::json(1));
        const auto failure = failureOf(untrusted.submit(Endpoint::post(u"Comment/Create"), QJsonObject()));
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("ارتباط امن با سایت تأیید نشد؛ تاریخ و شبکهٔ دستگاه را بررسی کنید."));
        QVERIFY(!failure->outcomeUnknown);
        QCOMPARE(server().requestCount(api(QStringLiteral("Comment/Create"))), 0);
    }
}

void PortalClientTransportTest::writesAreNeverSentTwice_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("withBody");
    QTest::newRow("POST") << QByteArray("POST") << true;
    // This row goes through submitQuery() with an empty query; the other POST row sends a JSON
    // object.
    QTest::newRow("POST without a body") << QByteArray("POST") << false;
    QTest::newRow("PUT") << QByteArray("PUT") << true;
    QTest::newRow("DELETE") << QByteArray("DELETE") << false;
}

// Sends one write per row to a server that drops it and counts what arrived.
void PortalClientTransportTest::writesAreNeverSentTwice()
{
    // The server takes the request and closes the connection without answering: Qt would
    // quietly send it again on a new connection, applying the write twice.
    QFETCH(QByteArray, method);
    QFETCH(bool, withBody);
    m_fixture->signIn();
    server().reply(method, api(QStringLiteral("Write/Once")), DevReply::dropped());
    // Called on the spot, so capturing by reference is harmless: the lambda only picks the client
    // call and returns its task, and nothing of the lambda is needed later.
    QCoro::Task<QJsonValue> task = [&]() {
        if (method == "PUT")
            return client().submit(Endpoint::put(u"Write/Once").signedIn(), QJsonObject{{QStringLiteral("a"), 1}});
        if (method == "DELETE")
            return client().deleteResource(Endpoint::del(u"Write/Once").signedIn(), QueryItems{{QStringLiteral("id"), QStringLiteral("1")}});
        if (withBody)
            return client().submit(Endpoint::post(u"Write/Once").signedIn(), QJsonObject{{QStringLiteral("a"), 1}});
        return client().submitQuery(Endpoint::post(u"Write/Once").signedIn(), QueryItems());
    }();
    const auto failure = failureOf(std::move(task));
    QVERIFY(failure);
    QCOMPARE(failure->message, unreachable);
    // The request reached the server, so whether it was applied cannot be known. This flag and the
    // single request below belong together: the client reports the doubt and does not repeat.
    QVERIFY(failure->outcomeUnknown);
    QCOMPARE(server().requestCount(api(QStringLiteral("Write/Once"))), 1);
}

void PortalClientTransportTest::readsAreSentOnce_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("anonymous") << false;
    QTest::newRow("signed in") << true;
}

// The same drop as for writes, but a read applies nothing, so its outcome is not in doubt.
void PortalClientTransportTest::readsAreSentOnce()
{
    // The server takes the request and closes without answering: one attempt is one request,
    // never the four Qt would send on its own.
    QFETCH(bool, signedIn);
    if (signedIn)
        m_fixture->signIn();
    server().reply("GET", api(QStringLiteral("Read/Once")), DevReply::dropped());
    const auto failure = failureOf(signedIn ? client().read(Endpoint::get(u"Read/Once").signedIn()) : client().read(Endpoint::get(u"Read/Once")));
    QVERIFY(failure);
    QCOMPARE(failure->message, unreachable);
    QVERIFY(!failure->outcomeUnknown);
    QCOMPARE(server().requestCount(api(QStringLiteral("Read/Once"))), 1);
}

void PortalClientTransportTest::redirectsAreNotFollowed()
{
    server().reply("GET", api(QStringLiteral("Moved/Here")),
                   DevReply::empty(302).withHeader("Location", api(QStringLiteral("Other/Place")).toUtf8()));
    // The target answers properly, so a client that followed the redirect would succeed and also
    // show up in this path's count.
    server().reply("GET", api(QStringLiteral("Other/Place")), DevReply::json(1));
    const auto failure = failureOf(client().read(Endpoint::get(u"Moved/Here")));
    QVERIFY(failure);
    QCOMPARE(failure->message, serverUnavailable);
    QCOMPARE(server().requestCount(api(QStringLiteral("Other/Place"))), 0);
}

void PortalClientTransportTest::sendsTheClientHeaders()
{
    // The reply serves any method, since the same path is read with GET and then written with
    // POST.
    server().reply("*", api(QStringLiteral("Any/Action")), DevReply::json(true));
    await(client().read(Endpoint::get(u"Any/Action")));
    const RecordedRequest anonymous = server().requestsTo(api(QStringLiteral("Any/Action"))).last();
    QCOMPARE(anonymous.header("X-Korvath-Client"), QByteArray("app-windows"));
    QCOMPARE(anonymous.header("User-Agent"), QByteArray("Korvath.Mobile/1.0.0"));
    // Neither header belongs on a request that needs no session and no prediction identity.
    QVERIFY(!anonymous.hasHeader("Authorization"));
    QVERIFY(!anonymous.hasHeader("X-Prediction-Client"));

    // Returns the tokens of the sign-in, which the checks below compare with what was sent.
    const QJsonObject tokens = m_fixture->signIn();
    await(client().submit(Endpoint::post(u"Any/Action").signedIn(), QJsonObject{{QStringLiteral("n"), 1}}));
    const RecordedRequest signedIn = server().requestsTo(api(QStringLiteral("Any/Action"))).last();
    QCOMPARE(signedIn.method, QByteArray("POST"));
    QCOMPARE(signedIn.header("Authorization"), "Bearer " + tokens.value(QStringLiteral("accessToken")).toString().toUtf8());
    QCOMPARE(signedIn.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(signedIn.jsonBody().value(QStringLiteral("n")).toInt(), 1);

    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
    await(client().logout());
    const RecordedRequest logout = server().requestsTo(api(QStringLiteral("BrowserSession/Logout"))).last();
    // These two headers are expected on the sign-out, which also carries the refresh token in its
    // body and not in a header.
    QCOMPARE(logout.header("X-Browser-Session"), QByteArray("1"));
    QCOMPARE(logout.header("Origin"), QByteArray("https://www.korvath.example"));
    QCOMPARE(logout.jsonBody().value(QStringLiteral("refreshToken")), tokens.value(QStringLiteral("refreshToken")));
}

void PortalClientTransportTest::headerValuesWithLineBreaksAreNeverSent()
{
    m_fixture->signIn();
    AppConfig config = AppConfig::current();
    // Sent as it stands, the line break would end the Origin header and start a second header of
    // its own.
    config.publicSiteOrigin = QStringLiteral("https://www.korvath.example\r\nX-Injected: yes");
    AppConfig::setCurrent(config);
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
    // The sign-out's request is refused before it leaves; the local sign-out follows.
    await(client().logout());
    // The local session ends although the server was never told, so a request that cannot be built
    // does not keep the user signed in.
    QVERIFY(!client().signedIn());
    QCOMPARE(server().requestCount(api(QStringLiteral("BrowserSession/Logout"))), 0);
    // Looks through all recorded requests, including those of the sign-in.
    for (const RecordedRequest &request : server().requests())
        QVERIFY(!request.hasHeader("X-Injected"));
}

void PortalClientTransportTest::encodesTheQueryExactly()
{
    server().reply("GET", api(QStringLiteral("Search/Posts")), DevReply::json(1));
    // Characters that change a query when sent raw: & and = would split the value, % would begin
    // an escape, + is read as a space in form encoding, and the Persian letters have to travel as
    // escaped UTF-8.
    const QString awkward = QStringLiteral("a+b c&d=e%f/خبر");
    await(client().read(Endpoint::get(u"Search/Posts"), QueryItems{{QStringLiteral("q"), awkward}, {QStringLiteral("page"), QStringLiteral("2")}}));
    const RecordedRequest seen = server().requestsTo(api(QStringLiteral("Search/Posts"))).last();
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), awkward);
    QCOMPARE(seen.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
}

void PortalClientTransportTest::catalogAnswersTheWholeObject()
{
    // The object has its data at the top level and no success member, so it does not pass as an
    // envelope.
    const QJsonObject catalog{{QStringLiteral("items"), QJsonArray{1, 2}}, {QStringLiteral("total"), 2}};
    server().reply("GET", api(QStringLiteral("AparatVideo/Catalog")), DevReply::envelope(catalog));
    QCOMPARE(await(client().read(core::endpoints::videoCatalog)), QJsonValue(catalog));
    // Any other endpoint reads the envelope, which this body is not.
    const auto failure = failureOf(client().read(Endpoint::get(u"AparatVideo/Catalog")));
    // The path is the same as above, so it is the endpoint's description, not its address, that
    // decides how the reply is read.
    QVERIFY(failure);
    QCOMPARE(failure->message, notConfirmed);
}

// Which types and sizes a download accepts depends on the endpoint. The first bytes in these
// bodies are mere decoration for the rows: the declared type and the size decide.
void PortalClientTransportTest::binaryReplies_data()
{
    QTest::addColumn<Endpoint>("endpoint");
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("accepted");
    const QByteArray webp = "image/webp";
    constexpr Endpoint picture = core::endpoints::profilePicture;
    constexpr Endpoint document = core::endpoints::corporateDocument;
    constexpr Endpoint report = Endpoint::get(u"Report/Export").signedIn();
    // 32768 bytes is the largest own picture accepted; the next row has one byte more.
    QTest::newRow("own picture at the limit") << picture << DevReply::raw(200, QByteArray(32768, 'w'), webp) << true;
    // Past its size a picture fails with the bad-file text, while a report past its cap fails as
    // too large.
    QTest::newRow("own picture one byte over") << picture << DevReply::raw(200, QByteArray(32769, 'w'), webp) << false;
    QTest::newRow("own picture empty") << picture << DevReply::raw(200, QByteArray(), webp) << false;
    QTest::newRow("own picture as PNG") << picture << DevReply::raw(200, QByteArray(10, 'p'), "image/png") << false;
    // What follows the semicolon in the content type is a parameter and must not keep the type
    // from being recognised.
    QTest::newRow("PDF report") << report << DevReply::raw(200, "%PDF-1.7", "application/pdf; name=x") << true;
    QTest::newRow("spreadsheet") << report
                                 << DevReply::raw(200, "PK\x03\x04", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet") << true;
    QTest::newRow("empty PDF") << report << DevReply::raw(200, QByteArray(), "application/pdf") << false;
    QTest::newRow("HTML instead") << report << DevReply::raw(200, "<html>", "text/html") << false;
    // Private documents may be pictures; only their download takes them.
    QTest::newRow("document as PNG") << document << DevReply::raw(200, "\x89PNG", "image/png") << true;
    QTest::newRow("document as JPEG") << document << DevReply::raw(200, "\xff\xd8\xff", "image/jpeg") << true;
    QTest::newRow("document as PDF") << document << DevReply::raw(200, "%PDF-", "application/pdf") << true;
    // WebP is right for the own picture but not among the pictures a document may be.
    QTest::newRow("document as WebP") << document << DevReply::raw(200, "RIFF", "image/webp") << false;
    QTest::newRow("empty PNG document") << document << DevReply::raw(200, QByteArray(), "image/png") << false;
    QTest::newRow("report as PNG") << report << DevReply::raw(200, "\x89PNG", "image/png") << false;
    // The pictures a download may be are its description's, whatever its path.
    constexpr Endpoint photo = Endpoint::get(u"Report/Export").signedIn().mayBePicture(Endpoint::Jpeg, 4);
    // Three bytes under a limit of four. The next row has five.
    QTest::newRow("a JPEG its description allows") << photo << DevReply::raw(200, "\xff\xd8\xff", "image/jpeg") << true;
    QTest::newRow("past its description's size") << photo << DevReply::raw(200, QByteArray(5, '\xff'), "image/jpeg") << false;
    QTest::newRow("a picture it does not allow") << photo << DevReply::raw(200, "\x89PNG", "image/png") << false;
    // Without the description that allows WebP, the same path refuses a small and otherwise good
    // picture.
    QTest::newRow("own picture's path undescribed")
        << Endpoint::get(u"ProfileImage/Mine").signedIn() << DevReply::raw(200, QByteArray(10, 'w'), webp) << false;
}

// Signs in for each row, downloads once, and expects either the exact bytes or the bad-file text.
void PortalClientTransportTest::binaryReplies()
{
    QFETCH(Endpoint, endpoint);
    QFETCH(DevReply, reply);
    QFETCH(bool, accepted);
    const QString action = endpoint.actionText();
    m_fixture->signIn();
    server().reply("GET", api(action), reply);
    Started<QByteArray> started(client().downloadResource(endpoint, QueryItems{{QStringLiteral("id"), QStringLiteral("1")}}));
    const auto failure = failureOf(started);
    if (accepted) {
        QVERIFY(!failure);
        QCOMPARE(started.result(), reply.body);
    } else {
        QVERIFY(failure);
        QCOMPARE(failure->message, badFile);
    }
}

// Runs without a sign-in, so neither endpoint needs a session. They differ in where the identity
// goes.
void PortalClientTransportTest::predictionIdentity()
{
    server().reply("POST", api(QStringLiteral("MatchPlayerVote/VoteMatchPlayer")), DevReply::json(true));
    server().reply("POST", api(QStringLiteral("MatchPrediction/Predict")), DevReply::json(true));
    const QJsonObject vote{{QStringLiteral("playerId"), 9}};
    await(client().submit(core::endpoints::playerVote, vote));
    const RecordedRequest voted = server().requestsTo(api(QStringLiteral("MatchPlayerVote/VoteMatchPlayer"))).last();
    QCOMPARE(voted.header("X-Prediction-Client"), m_fixture->predictionIdentity.toUtf8());
    // A vote carries the identity twice, in the header and as browserId, which the client adds to
    // the caller's object without losing the caller's own members.
    QCOMPARE(voted.jsonBody().value(QStringLiteral("browserId")).toString(), m_fixture->predictionIdentity);
    QCOMPARE(voted.jsonBody().value(QStringLiteral("playerId")).toInt(), 9);

    await(client().submit(core::endpoints::prediction, QJsonObject{{QStringLiteral("home"), 2}}));
    const RecordedRequest predicted = server().requestsTo(api(QStringLiteral("MatchPrediction/Predict"))).last();
    QCOMPARE(predicted.header("X-Prediction-Client"), m_fixture->predictionIdentity.toUtf8());
    // A prediction carries the identity in the header alone; its body stays as the caller gave it.
    QVERIFY(!predicted.jsonBody().contains(QStringLiteral("browserId")));
}

// Two texts are expected: a host that reports an error gives the unreachable text, a host that
// answers with something unusable gives the text about the identity.
void PortalClientTransportTest::predictionIdentityFailures_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("refused"); // the host answers with an error
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("message");
    // A well-formed identity has 36 characters: 32 hexadecimal digits and 4 hyphens. The rows
    // below spoil it in one way each.
    const QString identity = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    const QString unavailable = QStringLiteral("شناسهٔ پیش‌بینی در دسترس نیست.");
    QTest::newRow("host refuses, POST") << QByteArray("POST") << true << QVariant() << unreachable;
    QTest::newRow("host refuses, GET") << QByteArray("GET") << true << QVariant() << unreachable;
    QTest::newRow("no answer") << QByteArray("POST") << false << QVariant() << unavailable;
    QTest::newRow("no answer, GET") << QByteArray("GET") << false << QVariant() << unavailable;
    QTest::newRow("35 characters") << QByteArray("POST") << false << QVariant(identity.left(35)) << unavailable;
    QTest::newRow("37 characters") << QByteArray("POST") << false << QVariant(identity + u'0') << unavailable;
    // The first and last characters are replaced, so the length is still 36 and a check of the
    // length alone would let it pass.
    QTest::newRow("braces") << QByteArray("POST") << false << QVariant(u'{' + identity.mid(1, 34) + u'}') << unavailable;
    // Also 36 characters, with a G as the last digit.
    QTest::newRow("not hexadecimal") << QByteArray("POST") << false << QVariant(identity.left(35) + u'G') << unavailable;
    QTest::newRow("not text") << QByteArray("POST") << false << QVariant(7) << unavailable;
    // A header value must never carry a line break.
    QTest::newRow("trailing line break") << QByteArray("GET") << false << QVariant(identity + u'\n') << unavailable;
}

void PortalClientTransportTest::predictionIdentityFailures()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, refused);
    QFETCH(QVariant, answer);
    QFETCH(QString, message);
    // This host answers the identity call only, as the row says.
    MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
    // Takes the place of the fixture's handler on the same channel. It captures the row's values
    // by copy and gives the same answer whatever method is called.
    host.setMethodCallHandler([refused, answer](const MethodCall &, const MethodResult &result) {
        if (refused)
            result.error(QStringLiteral("SECURE_STORAGE_UNAVAILABLE"), QStringLiteral("Secure session storage unavailable"));
        else
            result.success(answer);
    });
    // Both paths would answer, so a request sent in spite of the bad identity would succeed and be
    // counted.
    server().reply("*", api(QStringLiteral("MatchPrediction/Predict")), DevReply::json(true));
    server().reply("*", api(QStringLiteral("MatchPrediction/GetMyPrediction")), DevReply::json(true));
    const auto failure = method == "GET"
        ? failureOf(client().read(core::endpoints::myPrediction))
        : failureOf(client().submit(core::endpoints::prediction, QJsonObject{{QStringLiteral("home"), 1}}));
    QVERIFY(failure);
    QCOMPARE(failure->message, message);
    // Nothing left the machine, so a write is known not to have happened.
    QVERIFY(!failure->outcomeUnknown);
    QVERIFY(!failure->sessionEnded);
    // Counts requests to all paths, not just to the one asked for.
    QCOMPARE(server().requests().size(), 0);
}

// The fixture starts signed out, so the client can refuse this by itself, without asking the
// server.
void PortalClientTransportTest::signedInRequestWhileSignedOut()
{
    const auto failure = failureOf(client().read(Endpoint::get(u"Shareholder/Mine").signedIn()));
    QVERIFY(failure);
    QCOMPARE(failure->message, QStringLiteral("برای مشاهدهٔ این بخش وارد حساب شوید."));
    QCOMPARE(server().requests().size(), 0);
}

void PortalClientTransportTest::renewsAndRepeatsOnceAfter401_data()
{
    QTest::addColumn<Endpoint>("endpoint");
    QTest::addColumn<QByteArray>("body"); // empty: a plain read, else a read of this body
    QTest::addColumn<bool>("ordered");    // the body as it is, or as a JSON object
    QTest::addColumn<QJsonValue>("answer");
    // A POST that is marked as a read, so it may be repeated after 401 where an ordinary POST may
    // not.
    const Endpoint logs = Endpoint::post(u"Logging/GetAllLogs").onlyReads().signedIn();
    QTest::newRow("a read") << Endpoint::get(u"Shareholder/Mine").signedIn() << QByteArray() << false << QJsonValue(QJsonArray());
    // The member b stands before a. A QJsonObject keeps its members sorted, so passing the body
    // through one would send a first and the comparison of bytes would fail.
    QTest::newRow("an ordered read, its body kept") << logs << QByteArray(R"({"b":1,"a":2})") << true << QJsonValue(7);
    // With a single member the compact form of the object is the same text as this body, so one
    // check serves both kinds of read.
    QTest::newRow("a read of a JSON object, its body kept") << logs << QByteArray(R"({"a":2})") << false << QJsonValue(7);
}

// The first attempt gets 401, the client renews its tokens and sends the same request again, and
// the caller sees only the answer.
void PortalClientTransportTest::renewsAndRepeatsOnceAfter401()
{
    QFETCH(Endpoint, endpoint);
    QFETCH(QByteArray, body);
    QFETCH(bool, ordered);
    QFETCH(QJsonValue, answer);
    const QByteArray method = endpoint.verb();
    const QString action = endpoint.actionText();
    const QJsonObject tokens = m_fixture->signIn();
    serveRenewals();
    // The one-time reply is used up by the first attempt; the standing reply below serves the
    // repeat.
    server().replyOnce(method, api(action), DevReply::empty(401));
    server().reply(method, api(action), DevReply::json(answer));
    // An empty body selects the plain read, and the flag chooses between sending the bytes as they
    // are and sending a parsed object.
    QCoro::Task<QJsonValue> reading = body.isEmpty() ? client().read(endpoint)
        : ordered ? client().readOrdered(endpoint, body)
                  : client().read(endpoint, QJsonDocument::fromJson(body).object());
    QCOMPARE(await(std::move(reading)), answer);
    const auto attempts = server().requestsTo(api(action));
    QCOMPARE(attempts.size(), 2);
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    QCOMPARE(attempts[0].header("Authorization"), "Bearer " + tokens.value(QStringLiteral("accessToken")).toString().toUtf8());
    // The repeat has to carry the renewed token; with the old one it would meet the same refusal
    // again.
    QVERIFY(attempts[1].header("Authorization") != attempts[0].header("Authorization"));
    QCOMPARE(attempts[1].body, body);
    QVERIFY(client().signedIn());
}

void PortalClientTransportTest::lasting401EndsTheSession_data()
{
    QTest::addColumn<Endpoint>("endpoint");
    QTest::addColumn<int>("sent");     // how often the request went out
    QTest::addColumn<int>("renewals");
    QTest::newRow("a read is repeated once, after one renewal") << Endpoint::get(u"Shareholder/Mine").signedIn() << 2 << 1;
    // A write is not even followed by a renewal: its 401 ends the session at once.
    QTest::newRow("a write is never repeated") << Endpoint::post(u"Comment/Create").signedIn() << 1 << 0;
}

void PortalClientTransportTest::lasting401EndsTheSession()
{
    QFETCH(Endpoint, endpoint);
    QFETCH(int, sent);
    QFETCH(int, renewals);
    const QByteArray method = endpoint.verb();
    const QString action = endpoint.actionText();
    m_fixture->signIn();
    serveRenewals();
    // A standing reply, so the repeat with a fresh token is refused as well.
    server().reply(method, api(action), DevReply::empty(401));
    const auto failure = failureOf(method == "GET" ? client().read(endpoint) : client().submit(endpoint, QJsonObject()));
    QVERIFY(failure);
    QCOMPARE(failure->message, invalidSession);
    QVERIFY(failure->sessionEnded);
    QCOMPARE(server().requestCount(api(action)), sent);
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), renewals);
}

// Two reads go out with the same token and both get 401, one after the other. The second to learn
// of it must use the token the first one's renewal brought.
void PortalClientTransportTest::repeatsWithoutSecondRenewalWhenAlreadyRenewed()
{
    m_fixture->signIn();
    serveRenewals();
    // A is held at the server while B's 401 renews the session.
    server().replyOnce("GET", api(QStringLiteral("First/Read")), DevReply::empty(401).withGate(QStringLiteral("a")));
    server().reply("GET", api(QStringLiteral("First/Read")), DevReply::json(QStringLiteral("a")));
    server().replyOnce("GET", api(QStringLiteral("Second/Read")), DevReply::empty(401));
    server().reply("GET", api(QStringLiteral("Second/Read")), DevReply::json(QStringLiteral("b")));
    Started<QJsonValue> first(client().read(Endpoint::get(u"First/Read").signedIn()));
    // Makes sure the first read left with the old token, before the second read starts the
    // renewal.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("First/Read"))), 1);
    QCOMPARE(await(client().read(Endpoint::get(u"Second/Read").signedIn())), QJsonValue(QStringLiteral("b")));
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    // Only now does the first read see its 401, at a time when its token has already been
    // replaced.
    server().releaseGate(QStringLiteral("a"));
    QCOMPARE(first.result(), QJsonValue(QStringLiteral("a")));
    // Still one renewal: the first read was repeated with the token that was already there.
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    QCOMPARE(server().requestCount(api(QStringLiteral("First/Read"))), 2);
}

// A read meets 401, and while it waits for the renewal a different account takes over the client.
void PortalClientTransportTest::repeatNeverRunsUnderAnotherAccount()
{
    m_fixture->signIn();
    // The renewal is held at the server while another account signs in; its reply is then
    // dropped, and the repeat must not go out with the other account's token.
    const QJsonObject renewed = m_fixture->issueTokens();
    server().replyOnce("POST", api(QStringLiteral("Authentication/RefreshToken")),
                       DevReply::json(renewed).withGate(QStringLiteral("renewal")));
    server().replyOnce("GET", api(QStringLiteral("Shareholder/Mine")), DevReply::empty(401));
    // This answer stands for the other account's data. Were the read repeated, it would succeed
    // with it, and the test would see no failure.
    server().reply("GET", api(QStringLiteral("Shareholder/Mine")), DevReply::json(QJsonArray{QStringLiteral("other's")}));
    Started<QJsonValue> reading(client().read(Endpoint::get(u"Shareholder/Mine").signedIn()));
    // The read now waits for the renewal, which is where the account has to change.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);

    const QJsonObject other = m_fixture->issueTokens({}, 3600, QStringLiteral("other"));
    // restore() takes its session from here, which is how the other account gets in without a
    // sign-in request.
    m_fixture->storedSession = PortalFixture::accountRecord(other);
    await(client().restore());
    QCOMPARE(client().currentSession()->accessToken(), other.value(QStringLiteral("accessToken")).toString());
    server().releaseGate(QStringLiteral("renewal"));

    const auto failure = failureOf(reading);
    QVERIFY(failure);
    QCOMPARE(failure->message, sessionChanged);
    // One request means that the read was not repeated under the new account.
    QCOMPARE(server().requestCount(api(QStringLiteral("Shareholder/Mine"))), 1);
    // The late renewal belongs to the first account and must not overwrite the session that has
    // replaced it.
    QCOMPARE(client().currentSession()->accessToken(), other.value(QStringLiteral("accessToken")).toString());
}

void PortalClientTransportTest::orderedReadIsARead_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<QString>("message"); // empty: success
    QTest::addColumn<int>("seconds");     // fake time to let pass
    QTest::newRow("answered") << DevReply::json(QJsonArray{1}) << QString() << 0;
    QTest::newRow("server error") << DevReply::empty(500) << serverUnavailable << 0;
    QTest::newRow("dropped after sending") << DevReply::dropped() << unreachable << 0;
    QTest::newRow("cut in the body") << DevReply::ofSize(5000).withDropAfter(100) << unreachable << 0;
    // 26 s take the clock past the limit of 25 s for an answer.
    QTest::newRow("no headers") << DevReply::json(1).withGate(QStringLiteral("never")) << timedOut << 26;
}

// A read sent as POST with a body whose member order matters: whatever goes wrong, nothing
// was applied, so no failure leaves an unknown outcome.
void PortalClientTransportTest::orderedReadIsARead()
{
    QFETCH(DevReply, reply);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    m_fixture->signIn();
    server().reply("POST", api(QStringLiteral("Logging/GetAllLogs")), reply);
    // Raw bytes, with the members in an order that a QJsonObject would not keep. They are compared
    // unchanged with what the server received.
    const QByteArray body = R"({"pageIndex":0,"pageCount":20,"message":"C++"})";
    Started<QJsonValue> started(client().readOrdered(Endpoint::post(u"Logging/GetAllLogs").onlyReads().signedIn(), body));
    // The request has to be out before the clock moves, so that the limit for the answer is the
    // one that fires.
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Logging/GetAllLogs"))), 1);
    if (seconds > 0)
        m_fixture->clock.advance(std::chrono::seconds(seconds));
    const auto failure = failureOf(started);
    const RecordedRequest sent = server().requestsTo(api(QStringLiteral("Logging/GetAllLogs"))).first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.body, body);
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    if (message.isEmpty()) {
        QVERIFY(!failure);
        QCOMPARE(started.result(), QJsonValue(QJsonArray{1}));
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->message, message);
    // The same replies leave an ordinary POST in doubt; here onlyReads() tells the client that
    // nothing could have been applied.
    QVERIFY(!failure->outcomeUnknown);
    // Lets the server finish the reply it still holds in the row without headers.
    server().releaseGate(QStringLiteral("never"));
}

// The margin works ahead of time: a session with 20 s left is renewed before the request goes out,
// without a 401.
void PortalClientTransportTest::twoRequestsNearExpiryShareOneRenewal()
{
    m_fixture->signIn({}, 3600);
    serveRenewals();
    // Now the session expires within the 30 s margin.
    m_fixture->clock.advance(std::chrono::seconds(3600 - 20));
    server().reply("GET", api(QStringLiteral("Shareholder/Mine")), DevReply::json(QJsonArray()));
    Started<QJsonValue> one(client().read(Endpoint::get(u"Shareholder/Mine").signedIn()));
    // Started before the first is waited for, so both find the session near its end at the same
    // time.
    Started<QJsonValue> two(client().read(Endpoint::get(u"Shareholder/Mine").signedIn()));
    one.result();
    two.result();
    QCOMPARE(server().requestCount(api(QStringLiteral("Authentication/RefreshToken"))), 1);
    const auto reads = server().requestsTo(api(QStringLiteral("Shareholder/Mine")));
    QCOMPARE(reads.size(), 2);
    // Both went out with the renewed token.
    QCOMPARE(reads[0].header("Authorization"), reads[1].header("Authorization"));
    // The renewed refresh token has to be stored too, or the next start would restore one that has
    // been replaced.
    QVERIFY(m_fixture->storedSession->contains(QStringLiteral("refresh-renewed")));
}

// A reply that arrives after the sign-out belongs to a session that is gone, so it is dropped,
// however good it is.
void PortalClientTransportTest::signOutDuringARequestDropsItsReply()
{
    m_fixture->signIn();
    server().reply("GET", api(QStringLiteral("Shareholder/Mine")), DevReply::json(QJsonArray{1}).withGate(QStringLiteral("held")));
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
    Started<QJsonValue> held(client().read(Endpoint::get(u"Shareholder/Mine").signedIn()));
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Shareholder/Mine"))), 1);
    await(client().logout());
    QVERIFY(!client().signedIn());
    // The reply leaves the server after the sign-out is complete, which makes the order certain.
    server().releaseGate(QStringLiteral("held"));
    const auto failure = failureOf(held);
    QVERIFY(failure);
    QCOMPARE(failure->message, sessionChanged);
    // A read changes nothing, so dropping its reply leaves nothing in doubt.
    QVERIFY(!failure->outcomeUnknown);

    // A write that went out before the session changed may have been applied.
    m_fixture->signIn();
    server().reply("POST", api(QStringLiteral("Comment/Create")), DevReply::json(1).withGate(QStringLiteral("write")));
    Started<QJsonValue> writing(client().submit(Endpoint::post(u"Comment/Create").signedIn(), QJsonObject{{QStringLiteral("t"), 1}}));
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Comment/Create"))), 1);
    await(client().logout());
    server().releaseGate(QStringLiteral("write"));
    const auto written = failureOf(writing);
    QVERIFY(written);
    QCOMPARE(written->message, sessionChanged);
    // The text is the same as for the read, but the server already had the write, so the caller
    // must be told that it may have taken effect.
    QVERIFY(written->outcomeUnknown);
}

// A request passes several waits, and the session may end during each. The rows stop it at one
// wait at a time.
void PortalClientTransportTest::generationIsComparedAfterEachWait_data()
{
    // Where the request is waiting when the session ends; the reply's server side holds it
    // there with gates, and the clock tells when the headers have arrived.
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("outcomeUnknown");
    QTest::newRow("for the identity, GET") << QStringLiteral("identity") << QByteArray("GET") << false;
    // No doubt even for a write, because the request had not yet been sent.
    QTest::newRow("for the identity, POST") << QStringLiteral("identity") << QByteArray("POST") << false;
    QTest::newRow("for the headers, GET") << QStringLiteral("headers") << QByteArray("GET") << false;
    QTest::newRow("for the rest of the body, GET") << QStringLiteral("body") << QByteArray("GET") << false;
    // The write went out under the old session and may have been applied.
    QTest::newRow("for the rest of the body, POST") << QStringLiteral("body") << QByteArray("POST") << true;
}

// Brings a request to the chosen wait, ends the session there, then lets the request go on and
// checks that it notices.
void PortalClientTransportTest::generationIsComparedAfterEachWait()
{
    QFETCH(QString, waiting);
    QFETCH(QByteArray, method);
    QFETCH(bool, outcomeUnknown);
    m_fixture->signIn();
    const bool identity = waiting == QLatin1String("identity");
    const QString action = identity ? (method == "GET" ? QStringLiteral("MatchPrediction/GetMyPrediction")
                                                       : QStringLiteral("MatchPrediction/Predict"))
                                    : QStringLiteral("Held/Action");
    // In this case the rest of the body never comes and the clock stands still, so the request can
    // end only if the session is compared as soon as the headers are in.
    if (waiting == QLatin1String("headers")) // then the body would stall for good
        server().reply(method, api(action), DevReply::ofSize(4096).withGate(QStringLiteral("headers")).withStall(1000));
    else
        server().reply(method, api(action),
                       DevReply::ofSize(4096).withGate(QStringLiteral("headers")).withStallUntil(1000, QStringLiteral("rest")));
    Started<QJsonValue> started(method == "GET" ? client().read(heldEndpoint(action, true))
                                                : client().submit(heldEndpoint(action, false), QJsonObject{{QStringLiteral("n"), 1}}));
    // While the identity is awaited no request has gone out, so there is nothing at the server to
    // wait for.
    if (!identity) {
        KORVATH_TRY_COMPARE(server().requestCount(api(action)), 1);
        if (waiting == QLatin1String("body")) {
            // One limit runs while the answer is awaited. A second later the headers and the
            // first piece arrive, and only the body's limits run, from then on.
            const QDateTime sent = m_fixture->clock.now();
            KORVATH_TRY_COMPARE(m_fixture->clock.dueTimes().size(), 1);
            m_fixture->clock.advance(std::chrono::seconds(1));
            server().releaseGate(QStringLiteral("headers"));
            // Comparing the whole list shows that the limit for the answer is gone and the three
            // for the body have begun, so the request is now waiting for the rest of the body.
            KORVATH_TRY_COMPARE(m_fixture->clock.dueTimes(), bodyLimitsFrom(sent.addSecs(1)));
        }
    }
    QVERIFY(!started.done());
    // Started without waiting for it, so that the session ends while the request is still held.
    Started<void> ending(client().endLocalSession());
    // Both gates are opened in all cases; a case that does not use one is not affected.
    server().releaseGate(QStringLiteral("headers"));
    server().releaseGate(QStringLiteral("rest"));
    const auto failure = failureOf(started);
    ending.result();
    QVERIFY(failure);
    QCOMPARE(failure->message, sessionChanged);
    QCOMPARE(failure->outcomeUnknown, outcomeUnknown);
    // The user ended the session; the server did not reject it, so the failure does not report
    // that.
    QVERIFY(!failure->sessionEnded);
    // The comparison after the identity comes before sending, so that request never reaches the
    // server.
    QCOMPARE(server().requestCount(api(action)), identity ? 0 : 1);
}

// dispose() has to end a running request at once, without waiting for the server, which still
// holds the reply.
void PortalClientTransportTest::disposeAbortsAndLetsGo()
{
    server().reply("GET", api(QStringLiteral("Held/Read")), DevReply::json(1).withGate(QStringLiteral("held")));
    Started<QJsonValue> held(client().read(Endpoint::get(u"Held/Read")));
    KORVATH_TRY_COMPARE(server().requestCount(api(QStringLiteral("Held/Read"))), 1);
    int notified = 0;
    // Connected before dispose(), so the count shows whether the connection is still served
    // afterwards.
    QObject::connect(&client(), &PortalClient::changed, &client(), [&notified] { ++notified; });

    client().dispose();
    const auto failure = failureOf(held);
    QVERIFY(failure);
    // An aborted request looks to its caller like a lost connection and not like a change of
    // session.
    QCOMPARE(failure->message, unreachable);
    QVERIFY(!failure->outcomeUnknown);
    QVERIFY(SyncClient::of(client().vantraPublicationRelay())->isDisconnected());
    // Listeners were let go: a later change reaches nobody.
    await(client().endLocalSession());
    QCOMPARE(notified, 0);
    server().releaseGate(QStringLiteral("held"));
}

// Each row stops the request at one wait. When it resumes there, the client object is gone, so it
// may not touch any of the client's members.
void PortalClientTransportTest::destroyedClientIsNotReadAgain_data()
{
    // Where the request waits when its owner destroys the client without dispose(): the host
    // or the server holds it there. A sanitiser or valgrind sees a read of the freed client.
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("outcomeUnknown");
    QTest::newRow("for the identity") << QStringLiteral("identity") << QByteArray("GET") << false;
    QTest::newRow("for the headers, GET") << QStringLiteral("headers") << QByteArray("GET") << false;
    QTest::newRow("for the headers, POST") << QStringLiteral("headers") << QByteArray("POST") << true;
    QTest::newRow("for the rest of the body, GET") << QStringLiteral("body") << QByteArray("GET") << false;
    QTest::newRow("for the rest of the body, POST") << QStringLiteral("body") << QByteArray("POST") << true;
    // The renewal that fails is itself a write that went out: its failure is passed on as it is.
    QTest::newRow("for the renewal after 401") << QStringLiteral("renewal after 401") << QByteArray("GET") << true;
    QTest::newRow("for the renewal before sending") << QStringLiteral("renewal first") << QByteArray("GET") << true;
}

// Holds a request at the chosen wait, destroys the client, then lets the awaited answer arrive and
// reads the failure.
void PortalClientTransportTest::destroyedClientIsNotReadAgain()
{
    QFETCH(QString, waiting);
    QFETCH(QByteArray, method);
    QFETCH(bool, outcomeUnknown);
    const QString refresh = QStringLiteral("Authentication/RefreshToken");
    m_fixture->signIn();
    // Keeps the host's open answer, so that the test can give it after the client has been
    // destroyed.
    std::optional<MethodResult> identityAnswer;
    m_fixture->hostMethods[QStringLiteral("predictionIdentity")] = [&identityAnswer](const MethodCall &, const MethodResult &result) {
        identityAnswer = result;
    };
    const QString action = waiting == QLatin1String("identity") ? QStringLiteral("MatchPrediction/GetMyPrediction")
                                                                : QStringLiteral("Held/Action");
    // Installed for all rows, though only the two renewal rows send a request here. The reply
    // waits at the gate until the client is gone.
    server().reply("POST", api(refresh), DevReply::json(QJsonObject()).withGate(QStringLiteral("held")));
    if (waiting == QLatin1String("renewal after 401"))
        server().reply(method, api(action), DevReply::empty(401));
    else if (waiting == QLatin1String("body"))
        server().reply(method, api(action),
                       DevReply::ofSize(4096).withGate(QStringLiteral("headers")).withStallUntil(1000, QStringLiteral("held")));
    else
        server().reply(method, api(action), DevReply::ofSize(4096).withGate(QStringLiteral("held")));
    if (waiting == QLatin1String("renewal first")) // the session now ends within 30 s
        m_fixture->clock.setNow(m_fixture->clock.now().addSecs(3580));
    Started<QJsonValue> started(method == "GET" ? client().read(heldEndpoint(action, true))
                                                : client().submit(heldEndpoint(action, false), QJsonObject{{QStringLiteral("n"), 1}}));
    // Each wait shows itself in a different place: the identity at the host, a renewal at the
    // refresh path, the others at the action itself.
    if (waiting == QLatin1String("identity")) {
        KORVATH_TRY_VERIFY(identityAnswer);
    } else if (waiting.startsWith(QLatin1String("renewal"))) {
        KORVATH_TRY_COMPARE(server().requestCount(api(refresh)), 1);
    } else {
        KORVATH_TRY_COMPARE(server().requestCount(api(action)), 1);
        if (waiting == QLatin1String("body")) {
            // The headers are in once only the body's limits run, from a second later.
            const QDateTime sent = m_fixture->clock.now();
            // One due time means that only the limit for the answer runs, so the headers have not
            // come yet.
            KORVATH_TRY_COMPARE(m_fixture->clock.dueTimes().size(), 1);
            m_fixture->clock.advance(std::chrono::seconds(1));
            server().releaseGate(QStringLiteral("headers"));
            KORVATH_TRY_COMPARE(m_fixture->clock.dueTimes(), bodyLimitsFrom(sent.addSecs(1)));
        }
    }
    QVERIFY(!started.done());

    // Destroys the client without dispose(). From here on the test may not call client(), while
    // the started request lives on in its own object.
    m_fixture->client.reset();
    // The answer comes late and resumes the request, which must then fail instead of going on to
    // send.
    if (identityAnswer)
        identityAnswer->success(m_fixture->predictionIdentity);
    server().releaseGate(QStringLiteral("held"));
    const auto failure = failureOf(started);
    QVERIFY(failure);
    QCOMPARE(failure->message, unreachable);
    QCOMPARE(failure->outcomeUnknown, outcomeUnknown);
    QVERIFY(!failure->sessionEnded);
    // Two waits come before the request is sent, so the server has not seen it. In the row with
    // 401 it was sent once and must not be repeated, since the renewal failed.
    const bool sent = waiting != QLatin1String("identity") && waiting != QLatin1String("renewal first");
    QCOMPARE(server().requestCount(api(action)), sent ? 1 : 0);
}

// What the client shows and what the server allows are separate questions: the server checks each
// request's token for itself.
void PortalClientTransportTest::serverAuthorisesEveryActionItself()
{
    const devserver::DevTokens *tokens = &m_fixture->tokens;
    server().route("GET", api(QStringLiteral("SessionAdministration/List")), [tokens](const RecordedRequest &request) {
        // The helper returns a ready refusal when the token or its permission is not sufficient,
        // and nothing when the request may pass.
        if (auto refused = tokens->authorize(request, 1078))
            return *refused;
        return DevReply::json(QJsonArray());
    });
    // A genuine token without the permission: the server says 403.
    m_fixture->signIn({1012});
    // The client knows that it has no administrator's rights and still sends the request when
    // asked, so the refusal below is the server's.
    QVERIFY(!client().canAdmin());
    auto failure = failureOf(client().read(Endpoint::get(u"SessionAdministration/List").signedIn(), QueryItems{}));
    QVERIFY(failure);
    QCOMPARE(failure->message, QStringLiteral("اجازهٔ مشاهدهٔ این بخش را ندارید."));

    // A forged token that claims everything shows the console, yet the server refuses it.
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("sid"), QString(32, QLatin1Char('a'))},
                                                         {QStringLiteral("Permissions"), QJsonArray{QStringLiteral("1000")}}})
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The three parts of a token, joined by dots. The payload is encoded without trailing equals
    // signs, as the URL-safe form in tokens requires, and the last part is a fixed text that was
    // not computed from the payload.
    const QString forged = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload) + QStringLiteral(".Zm9yZ2Vk");
    // Starts from properly issued tokens and exchanges the access token alone, so the record has
    // the shape that restore() expects.
    QJsonObject forgedTokens = m_fixture->issueTokens();
    forgedTokens.insert(QStringLiteral("accessToken"), forged);
    m_fixture->storedSession = PortalFixture::accountRecord(forgedTokens);
    server().reply("POST", api(QStringLiteral("BrowserSession/Logout")), DevReply::json(QJsonValue::Null));
    await(client().logout());
    // Set again after the sign-out of the first account, so that restore() finds the forged record
    // and not what the sign-out left.
    m_fixture->storedSession = PortalFixture::accountRecord(forgedTokens);
    await(client().restore());
    // The client goes by the claims in the token it holds, so this decides what it displays and
    // nothing more.
    QVERIFY(client().canAdmin());
    // The refused read leads to a renewal, and this makes the renewal fail too, which ends the
    // session.
    server().reply("POST", api(QStringLiteral("Authentication/RefreshToken")), DevReply::empty(401));
    failure = failureOf(client().read(Endpoint::get(u"SessionAdministration/List").signedIn(), QueryItems{}));
    QVERIFY(failure);
    QCOMPARE(failure->message, invalidSession);
    QVERIFY(failure->sessionEnded);
    // The rejected renewal ended the forged session.
    QVERIFY(!client().signedIn());
    QVERIFY(!client().canAdmin());
}

// The class with Q_OBJECT is declared in this source file, so its generated code has to be
// included at the end, after the class is complete.
KORVATH_TEST_GUILESS_MAIN(PortalClientTransportTest)
#include "portal_client_transport_test.moc"

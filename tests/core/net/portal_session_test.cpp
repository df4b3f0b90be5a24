/*
 * Checks what PortalSession reads out of an access token, which JSON it accepts as a stored
 * session, and the exact bytes it writes. The helpers wrap a chosen payload into a three-part
 * token and that token into a session, so a row differs from its neighbours in the claim or
 * encoding under test. Reading claims is forgiving: a token that cannot be read gives the whole
 * token as owner key and no permissions. Reading a stored session is strict and throws instead.
 */
#include "core/net/portal_session.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvath;

// Token texts are never printed, not even on failure: comparisons go through QVERIFY so that
// only the expression appears in the log.
namespace {

// Exactly 32 hex digits, the length ownerKey accepts. Both letter cases appear, so a key that came
// back lower-cased would fail the comparison.
const QString kSid = u"0123456789abcdefABCDEF0123456789"_s;
const QDateTime kExpiry = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

QByteArray encodePayload(const QByteArray &payload, bool keepPadding = false)
{
    return payload.toBase64(QByteArray::Base64UrlEncoding
                            | (keepPadding ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals));
}

// Takes the payload already encoded, so that a row can pass text that is not valid base64. The
// first and last parts are fixed and do not depend on the payload.
QString tokenOf(const QByteArray &encodedPayload)
{
    return u"eyJhbGciOiJIUzI1NiJ9."_s + QString::fromLatin1(encodedPayload) + u".c2lnbmF0dXJl"_s;
}

QString tokenWithPayload(const QByteArray &payload)
{
    return tokenOf(encodePayload(payload));
}

// A payload holding the sid whose unpadded encoding leaves `remainder` characters over a
// multiple of four (2 or 3: the cases that need "==" or "=" added; 0: none needed).
QByteArray payloadNeedingPadding(int remainder)
{
    QByteArray payload = "{\"sid\":\"" + kSid.toLatin1() + "\"}";
    // Spaces after the closing brace are legal JSON and leave the sid alone. The bare payload is
    // 42 bytes and encodes to 56 characters, remainder 0; one space gives 43 bytes and 58
    // characters, remainder 2; two give 59, remainder 3. Never ask for 1: base64 has no such
    // length and the loop would not end.
    while (encodePayload(payload).size() % 4 != remainder)
        payload += ' ';
    return payload;
}

// A payload whose encoding uses the URL alphabet's "-" and "_".
QByteArray payloadWithUrlAlphabet()
{
    // The spaces shift the tail through the three alignments base64 can give it. With none, a "?"
    // (0x3f) ends one three-byte group and a ">" (0x3e) ends the next; their low six bits are 63
    // and 62, which the URL alphabet writes as "_" and "-".
    for (int pad = 0; pad < 3; ++pad) {
        const QByteArray payload = "{\"sid\":\"" + kSid.toLatin1() + "\"," + QByteArray(pad, ' ')
            + "\"x\":\"\xef\xbf\xbe\xef\xbf\xbe\?\?\?>>>\"}";
        const QByteArray encoded = encodePayload(payload);
        if (encoded.contains('-') && encoded.contains('_'))
            return payload;
    }
    // An empty payload holds no sid, so the "url alphabet" row would fail rather than pass without
    // having tested those characters.
    return {};
}

PortalSession sessionWithToken(const QString &token)
{
    return PortalSession(token, u"refresh"_s, kExpiry);
}

// A QSet has no fixed order, so the values are put in ascending order; expected lists must be
// written that way too.
QList<qint64> sorted(const QSet<qint64> &set)
{
    QList<qint64> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class PortalSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownerKey_data();
    void ownerKey();
    void permissions_data();
    void permissions();
    void fromJsonReads_data();
    void fromJsonReads();
    void fromJsonRefuses_data();
    void fromJsonRefuses();
    void jsonRoundTrip();
    void jsonTextIsCompactAndOrdered();
    void accountRecordIsExact();
};

void PortalSessionTest::ownerKey_data()
{
    QTest::addColumn<QString>("token");
    // True when ownerKey must be the sid, false when it must fall back to the whole token.
    QTest::addColumn<bool>("sidExpected");

    const QByteArray sid = kSid.toLatin1();
    QTest::newRow("sid of 32 hex") << tokenWithPayload("{\"sid\":\"" + sid + "\",\"sub\":\"7\"}") << true;
    QTest::newRow("missing padding ==") << tokenWithPayload(payloadNeedingPadding(2)) << true;
    QTest::newRow("missing padding =") << tokenWithPayload(payloadNeedingPadding(3)) << true;
    QTest::newRow("padding present") << tokenOf(encodePayload(payloadNeedingPadding(2), true)) << true;
    QTest::newRow("url alphabet") << tokenWithPayload(payloadWithUrlAlphabet()) << true;
    // Sections 0 and 1 leave out the signature: the payload is enough to find the sid.
    QTest::newRow("two parts only") << tokenWithPayload("{\"sid\":\"" + sid + "\"}").section(u'.', 0, 1) << true;

    QTest::newRow("31 hex") << tokenWithPayload("{\"sid\":\"" + sid.left(31) + "\"}") << false;
    QTest::newRow("33 hex") << tokenWithPayload("{\"sid\":\"" + sid + "a\"}") << false;
    QTest::newRow("not hex") << tokenWithPayload("{\"sid\":\"" + sid.left(31) + "g\"}") << false;
    // The JSON escape makes a sid of 33 characters. A pattern ending in "$" would let it through,
    // because that also matches before a final line feed.
    QTest::newRow("trailing line feed") << tokenWithPayload("{\"sid\":\"" + sid + "\\n\"}") << false;
    QTest::newRow("no sid") << tokenWithPayload("{\"sub\":\"" + sid + "\"}") << false;
    // As text this would be 32 valid digits; it is refused for being a number.
    QTest::newRow("sid a number") << tokenWithPayload("{\"sid\":12345678901234567890123456789012}") << false;
    QTest::newRow("sid a list") << tokenWithPayload("{\"sid\":[\"" + sid + "\"]}") << false;
    QTest::newRow("one part") << QString::fromLatin1(encodePayload("{\"sid\":\"" + sid + "\"}")) << false;
    QTest::newRow("empty payload") << u"a..b"_s << false;
    // QByteArray::fromBase64 skips foreign characters unless told to stop at them, so this row
    // fails if decoding is lenient.
    QTest::newRow("bad base64") << tokenOf("eyJzaWQi*fQ") << false;
    // 56 characters plus one make 57, or 4 * 14 + 1. The odd character carries six bits, too few
    // for a byte.
    QTest::newRow("length 4n+1") << tokenOf(encodePayload(payloadNeedingPadding(0)) + "A") << false;
    QTest::newRow("standard alphabet")
        << tokenOf(encodePayload(payloadWithUrlAlphabet()).replace('-', '+').replace('_', '/')) << false;
    QTest::newRow("non-ascii in payload part") << u"a.eyJ\u0627.b"_s << false;
    // In this row and the next two the sid itself is intact; bad bytes in another value are enough
    // to refuse the payload. They are a lead byte without its continuation, a slash encoded in two
    // bytes, and a surrogate half.
    QTest::newRow("bad utf-8") << tokenWithPayload("{\"sid\":\"" + sid + "\",\"n\":\"\xc3\x28\"}") << false;
    QTest::newRow("overlong utf-8") << tokenWithPayload("{\"sid\":\"" + sid + "\",\"n\":\"\xc0\xaf\"}") << false;
    QTest::newRow("utf-8 surrogate") << tokenWithPayload("{\"sid\":\"" + sid + "\",\"n\":\"\xed\xa0\x80\"}") << false;
    QTest::newRow("not json") << tokenWithPayload("sid=" + sid) << false;
    QTest::newRow("trailing garbage") << tokenWithPayload("{\"sid\":\"" + sid + "\"}x") << false;
    QTest::newRow("list payload") << tokenWithPayload("[{\"sid\":\"" + sid + "\"}]") << false;
    QTest::newRow("text payload") << tokenWithPayload("\"" + sid + "\"") << false;
    QTest::newRow("empty token") << QString() << false;
}

void PortalSessionTest::ownerKey()
{
    QFETCH(QString, token);
    QFETCH(bool, sidExpected);

    const PortalSession session = sessionWithToken(token);
    const QString expected = sidExpected ? kSid : token;
    QVERIFY(session.ownerKey() == expected);
}

void PortalSessionTest::permissions_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QList<qint64>>("expected");

    // The claim is pasted in as raw JSON, so a row that means text must bring its own quotes.
    const auto withClaim = [](const QByteArray &claim) {
        return tokenWithPayload("{\"sid\":\"x\",\"Permissions\":" + claim + "}");
    };
    const QList<qint64> both{1000, 1078};

    QTest::newRow("list of text and number") << withClaim("[\"1000\",1078]") << both;
    QTest::newRow("comma text") << withClaim("\"1000,1078\"") << both;
    QTest::newRow("list items holding commas") << withClaim("[\"1000,1078\",\"x\"]") << both;
    QTest::newRow("junk piece skipped") << withClaim("\"1000,x\"") << QList<qint64>{1000};
    QTest::newRow("number claim") << withClaim("1078") << QList<qint64>{1078};
    // A number with a fraction grants nothing; it is not cut down to 1078.
    QTest::newRow("fractional number") << withClaim("1078.5") << QList<qint64>{};
    QTest::newRow("empty pieces") << withClaim("\",1000,,1078,\"") << both;
    QTest::newRow("spaces around pieces") << withClaim("\" 1000 , 1078\"") << both;
    QTest::newRow("signs") << withClaim("\"-5,+7\"") << QList<qint64>{-5, 7};
    // Refused in turn: a fraction, an exponent, a hex prefix, a trailing letter, Arabic-Indic
    // digits, and a space between sign and digit.
    QTest::newRow("not decimal") << withClaim("\"1.5,2e3,0x10,12a,\u0661\u0662,- 3\"") << QList<qint64>{};
    // The last two pieces lie one beyond each limit. They are skipped, neither clamped nor wrapped
    // round, which the set alone would not reveal for a clamped value.
    QTest::newRow("64-bit limits")
        << withClaim("\"9223372036854775807,-9223372036854775808,9223372036854775808,-9223372036854775809\"")
        << QList<qint64>{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    // Items of the outer list count only as text or numbers; inner lists and objects are not
    // searched.
    QTest::newRow("nested list grants nothing") << withClaim("[[1000,1078],{\"a\":1000}]") << QList<qint64>{};
    QTest::newRow("bool and null items") << withClaim("[true,null,\"1012\"]") << QList<qint64>{1012};
    QTest::newRow("null claim") << withClaim("null") << QList<qint64>{};
    QTest::newRow("object claim") << withClaim("{\"1000\":1}") << QList<qint64>{};
    QTest::newRow("absent") << tokenWithPayload("{\"sid\":\"x\"}") << QList<qint64>{};
    QTest::newRow("other case key") << tokenWithPayload("{\"permissions\":\"1000\"}") << QList<qint64>{};
    QTest::newRow("bad base64") << tokenOf("eyJQZXJtaXNzaW9ucyI6IjEwMDAifQ*") << QList<qint64>{};
    QTest::newRow("bad utf-8")
        << tokenWithPayload("{\"Permissions\":\"1000\",\"n\":\"\xff\"}") << QList<qint64>{};
    QTest::newRow("list payload") << tokenWithPayload("[1000]") << QList<qint64>{};
    QTest::newRow("one part") << u"1000"_s << QList<qint64>{};
}

void PortalSessionTest::permissions()
{
    QFETCH(QString, token);
    QFETCH(QList<qint64>, expected);

    const PortalSession session = sessionWithToken(token);
    QCOMPARE(sorted(session.permissions()), expected);
    // Worked out again on a second call, with the same answer.
    QCOMPARE(sorted(session.permissions()), expected);
}

void PortalSessionTest::fromJsonReads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expectedSeconds");

    QTest::newRow("whole seconds") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":1700000000}")
                                   << qint64(1700000000);
    QTest::newRow("fraction dropped")
        << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":1700000000.999}") << qint64(1700000000);
    // Dropping the fraction gives -1; rounding down would give -2.
    QTest::newRow("negative fraction toward zero")
        << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":-1.5}") << qint64(-1);
    QTest::newRow("extra keys ignored")
        << QByteArray("{\"expiresAt\":0,\"x\":1,\"refreshToken\":\"r\",\"accessToken\":\"a\"}") << qint64(0);
}

void PortalSessionTest::fromJsonReads()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expectedSeconds);

    const PortalSession session = PortalSession::fromJson(QJsonDocument::fromJson(json).object());
    QVERIFY(session.accessToken() == u"a"_s);
    QVERIFY(session.refreshToken() == u"r"_s);
    // Checked apart from the instant, because QDateTime's equality compares moments and would
    // accept a local time here.
    QCOMPARE(session.expiresAt().timeSpec(), Qt::UTC);
    QCOMPARE(session.expiresAt(), QDateTime::fromSecsSinceEpoch(expectedSeconds, Qt::UTC));
}

void PortalSessionTest::fromJsonRefuses_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("no access token") << QByteArray("{\"refreshToken\":\"r\",\"expiresAt\":1}");
    QTest::newRow("access token a number") << QByteArray("{\"accessToken\":1,\"refreshToken\":\"r\",\"expiresAt\":1}");
    QTest::newRow("refresh token null") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":null,\"expiresAt\":1}");
    QTest::newRow("no expiry") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\"}");
    QTest::newRow("expiry a text") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":\"1700000000\"}");
    // Far outside 64 bits, where converting a double to an integer is undefined, so the range has
    // to be checked before the conversion.
    QTest::newRow("expiry absurd") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":1e300}");
    // A token goes into a request header: a line break would make headers of its own.
    QTest::newRow("access token with CR LF")
        << QByteArray("{\"accessToken\":\"abc\\r\\nX-Injected: yes\",\"refreshToken\":\"r\",\"expiresAt\":1}");
    QTest::newRow("access token with LF") << QByteArray("{\"accessToken\":\"a\\nb\",\"refreshToken\":\"r\",\"expiresAt\":1}");
    QTest::newRow("access token with NUL") << QByteArray("{\"accessToken\":\"a\\u0000b\",\"refreshToken\":\"r\",\"expiresAt\":1}");
    QTest::newRow("access token with a tab") << QByteArray("{\"accessToken\":\"a\\tb\",\"refreshToken\":\"r\",\"expiresAt\":1}");
    // U+0085 is a control character above ASCII, so a check for codes below 0x20 would miss it.
    QTest::newRow("access token with NEL") << QByteArray("{\"accessToken\":\"a\\u0085b\",\"refreshToken\":\"r\",\"expiresAt\":1}");
    QTest::newRow("refresh token with CR") << QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\\r\",\"expiresAt\":1}");
}

void PortalSessionTest::fromJsonRefuses()
{
    QFETCH(QByteArray, json);
    // Text that does not parse gives an empty object, which is refused as well: keep each row
    // valid JSON, or it passes without testing its own case.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PortalSession::fromJson(object));
}

void PortalSessionTest::jsonRoundTrip()
{
    // A local instant with milliseconds: stored in UTC, written as whole seconds.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1700000000750, Qt::LocalTime);
    const PortalSession session(u"acc"_s, u"ref"_s, local);
    QCOMPARE(session.expiresAt().timeSpec(), Qt::UTC);

    const QJsonObject json = session.toJson();
    QCOMPARE(json.size(), 3);
    // toInteger returns the -1 when the value is not a whole number, so an expiry written as text
    // or with its fraction fails.
    QVERIFY(json.value(u"expiresAt"_s).toInteger(-1) == 1700000000);

    const PortalSession back = PortalSession::fromJson(json);
    QVERIFY(back.accessToken() == session.accessToken());
    QVERIFY(back.refreshToken() == session.refreshToken());
    // Compared with kExpiry rather than the session's own expiry, since writing drops the 750
    // milliseconds.
    QCOMPARE(back.expiresAt(), kExpiry);

    const PortalSession fromText =
        PortalSession::fromJson(QJsonDocument::fromJson(session.toJsonText()).object());
    QVERIFY(fromText.accessToken() == session.accessToken());
    QCOMPARE(fromText.expiresAt(), kExpiry);
}

void PortalSessionTest::jsonTextIsCompactAndOrdered()
{
    // Quotes, a backslash, a control character and Persian letters survive as JSON escapes or
    // raw UTF-8.
    const PortalSession session(u"a\"b\\c"_s, u"\u0631\n\u0001"_s, kExpiry);
    const QByteArray expected = "{\"accessToken\":\"a\\\"b\\\\c\",\"refreshToken\":\"\xd8\xb1\\n\\u0001\","
                                "\"expiresAt\":1700000000}";
    QVERIFY(session.toJsonText() == expected);

    const QJsonObject parsed = QJsonDocument::fromJson(session.toJsonText()).object();
    QVERIFY(parsed.value(u"accessToken"_s).toString() == session.accessToken());
    QVERIFY(parsed.value(u"refreshToken"_s).toString() == session.refreshToken());

    // A negative instant is still an integer.
    const PortalSession early(u"a"_s, u"r"_s, QDateTime::fromSecsSinceEpoch(-86400, Qt::UTC));
    QVERIFY(early.toJsonText() == QByteArray("{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresAt\":-86400}"));
}

void PortalSessionTest::accountRecordIsExact()
{
    const PortalSession session(u"header.payload.sig"_s, u"refresh-1"_s, kExpiry);
    // The record nests the session's three fields, in the same order as toJsonText, under "tokens"
    // after a "kind" mark. Comparing bytes means that an added space, a reordered key or a changed
    // mark fails here.
    const QByteArray expected = "{\"kind\":\"vesk-account-v1\",\"tokens\":{\"accessToken\":\"header.payload.sig\","
                                "\"refreshToken\":\"refresh-1\",\"expiresAt\":1700000000}}";
    QVERIFY(accountRecordText(session) == expected);
}

KORVATH_TEST_GUILESS_MAIN(PortalSessionTest)
#include "portal_session_test.moc"

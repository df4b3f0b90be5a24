/*
 * Checks how NewsArticle::fromJson turns a JSON object into an article: its id, its texts, the
 * object it keeps and its optional publish date. The data functions fill tables, and the test slot
 * paired with each runs once for each row. Fixtures written as JSON text pass through objectOf,
 * while the date rows put their value straight into an object. Expected dates come from utc and
 * local; the latter depend on the time zone that initTestCase sets, which Qt Test runs before any
 * table is built.
 */
#include "core/net/news_article.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <stdexcept>
#include <time.h>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// A fixture that does not parse ends the program. Otherwise it would become an empty object, and a
// refusesId row would pass for want of an id rather than for the id it means to test.
QJsonObject objectOf(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Reads its arguments as wall clock time in the zone set by initTestCase: an hour ahead of UTC on
// 10 January, two hours ahead on 1 May.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

class NewsArticleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsFields_data();
    void readsFields();
    void refusesId_data();
    void refusesId();
    void keepsWholeObject();
    void publishDate_data();
    void publishDate();
};

void NewsArticleTest::initTestCase()
{
    // A zone an hour ahead of UTC with summer time, so that local readings differ from UTC and
    // a skipped hour exists.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // POSIX does not require localtime_r to read TZ again, so the new value is loaded explicitly.
    tzset();
}

void NewsArticleTest::readsFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("imageUrl");
    QTest::addColumn<QString>("content");

    // The title is given as the UTF-8 bytes d8 ae, d8 a8, d8 b1 and must come back as three
    // letters.
    QTest::newRow("all texts")
        << QByteArray("{\"id\":5,\"title\":\"\xd8\xae\xd8\xa8\xd8\xb1\",\"lead\":\"L\",\"imageUrl\":\"a.jpg\","
                      "\"content\":\"<p>x</p>\"}")
        << qint64(5) << u"خبر"_s << u"L"_s << u"a.jpg"_s << u"<p>x</p>"_s;
    QTest::newRow("fractional id") << QByteArray("{\"id\":12.7}") << qint64(12) << QString() << QString()
                                   << QString() << QString();
    // The fraction is cut towards zero; rounding down would give -13.
    QTest::newRow("negative fractional id") << QByteArray("{\"id\":-12.7}") << qint64(-12) << QString()
                                            << QString() << QString() << QString();
    // This is 2^53 + 1. Passing through a double would turn it into 9007199254740992, so the id
    // has to be read as an integer.
    QTest::newRow("id beyond double precision")
        << QByteArray("{\"id\":9007199254740993}") << qint64(9007199254740993) << QString() << QString()
        << QString() << QString();
    QTest::newRow("nulls are empty")
        << QByteArray("{\"id\":1,\"title\":null,\"lead\":null,\"imageUrl\":null,\"content\":null}") << qint64(1)
        << QString() << QString() << QString() << QString();
    // Numbers and booleans become their JSON spelling, and a list becomes compact JSON without
    // spaces.
    QTest::newRow("other kinds as text")
        << QByteArray("{\"id\":1,\"title\":42,\"lead\":4.5,\"imageUrl\":true,\"content\":[1,\"a\"]}") << qint64(1)
        << u"42"_s << u"4.5"_s << u"true"_s << u"[1,\"a\"]"_s;
    QTest::newRow("whole double without fraction")
        << QByteArray("{\"id\":1,\"title\":2.0,\"lead\":-0.25,\"imageUrl\":1e21,\"content\":false}") << qint64(1)
        << u"2"_s << u"-0.25"_s << u"1e+21"_s << u"false"_s;
}

void NewsArticleTest::readsFields()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, title);
    QFETCH(QString, lead);
    QFETCH(QString, imageUrl);
    QFETCH(QString, content);

    const NewsArticle article = NewsArticle::fromJson(objectOf(json));
    QCOMPARE(article.id, id);
    QCOMPARE(article.title, title);
    QCOMPARE(article.lead, lead);
    QCOMPARE(article.imageUrl, imageUrl);
    QCOMPARE(article.content, content);
    // No row has a publishDate key, and a missing key must leave the optional empty.
    QVERIFY(!article.publishDate);
}

void NewsArticleTest::refusesId_data()
{
    QTest::addColumn<QByteArray>("json");

    // The kind decides, not the content: text holding digits is still refused.
    QTest::newRow("id text") << QByteArray("{\"id\":\"12\",\"title\":\"t\"}");
    QTest::newRow("id missing") << QByteArray("{\"title\":\"t\"}");
    QTest::newRow("id null") << QByteArray("{\"id\":null}");
    QTest::newRow("id bool") << QByteArray("{\"id\":true}");
    QTest::newRow("id list") << QByteArray("{\"id\":[1]}");
    // The largest qint64 is about 9.2e18, so 1e30 has no value to convert to.
    QTest::newRow("id out of range") << QByteArray("{\"id\":1e30}");
}

void NewsArticleTest::refusesId()
{
    QFETCH(QByteArray, json);
    const QJsonObject object = objectOf(json);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NewsArticle::fromJson(object));
}

void NewsArticleTest::keepsWholeObject()
{
    const QJsonObject object = objectOf("{\"id\":3,\"viewCount\":17,\"tags\":[\"a\"],\"publishDate\":\"2024-05-01\"}");
    const NewsArticle article = NewsArticle::fromJson(object);
    QCOMPARE(article.json, object);
    // Comparing whole optionals makes a missing date fail the test instead of dereferencing
    // nothing. A date alone means local midnight.
    QCOMPARE(article.publishDate, std::optional<QDateTime>(local(2024, 5, 1)));
}

void NewsArticleTest::publishDate_data()
{
    // The column holds a QJsonValue rather than text, so that rows can also pass a number, null or
    // no value.
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QDateTime>("expected"); // invalid: none

    const QDateTime none;
    QTest::newRow("utc") << QJsonValue(u"2024-05-01T10:20:30Z"_s) << utc(2024, 5, 1, 10, 20, 30);
    QTest::newRow("lower-case t and z") << QJsonValue(u"2024-05-01t10:20:30z"_s) << utc(2024, 5, 1, 10, 20, 30);
    // The offset is subtracted to reach UTC: 10:20:30 less 3:30 is 06:50:30.
    QTest::newRow("offset east") << QJsonValue(u"2024-05-01T10:20:30+03:30"_s) << utc(2024, 5, 1, 6, 50, 30);
    QTest::newRow("offset basic") << QJsonValue(u"2024-05-01T10:20:30+0330"_s) << utc(2024, 5, 1, 6, 50, 30);
    // Taking two hours from 01:00 crosses into the previous day and month.
    QTest::newRow("offset hours only") << QJsonValue(u"2024-05-01T01:00:00+02"_s) << utc(2024, 4, 30, 23, 0, 0);
    // Adding the hour moves 23:20:30 to 00:20:30 on the next day. Digits past the millisecond are
    // dropped, not rounded: .1239999 gives 123, not 124.
    QTest::newRow("offset west, long fraction")
        << QJsonValue(u"2024-05-01T23:20:30.1239999-01:00"_s) << utc(2024, 5, 2, 0, 20, 30, 123);
    QTest::newRow("comma fraction") << QJsonValue(u"2024-05-01T10:20:30,5Z"_s) << utc(2024, 5, 1, 10, 20, 30, 500);
    QTest::newRow("basic form") << QJsonValue(u"20240501T102030Z"_s) << utc(2024, 5, 1, 10, 20, 30);
    QTest::newRow("no zone is local wall clock")
        << QJsonValue(u"2024-01-10T10:20:30.250"_s) << local(2024, 1, 10, 10, 20, 30, 250);
    QTest::newRow("space and minutes") << QJsonValue(u"2024-01-10 10:20"_s) << local(2024, 1, 10, 10, 20);
    QTest::newRow("date alone") << QJsonValue(u"2024-01-10"_s) << local(2024, 1, 10);
    QTest::newRow("leap day") << QJsonValue(u"2024-02-29T00:00:00Z"_s) << utc(2024, 2, 29, 0, 0, 0);

    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << none;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none;
    QTest::newRow("empty") << QJsonValue(u""_s) << none;
    QTest::newRow("words") << QJsonValue(u"yesterday"_s) << none;
    QTest::newRow("number") << QJsonValue(1714558830) << none;
    QTest::newRow("month 13") << QJsonValue(u"2024-13-01"_s) << none;
    // The value is 29 February 2023, a day that year lacks; the same day in 2024 is accepted
    // above.
    QTest::newRow("february 30") << QJsonValue(u"2023-02-29"_s) << none;
    QTest::newRow("hour 24") << QJsonValue(u"2024-05-01T24:00:00"_s) << none;
    QTest::newRow("minute 60") << QJsonValue(u"2024-05-01T10:60"_s) << none;
    QTest::newRow("offset 25 hours") << QJsonValue(u"2024-05-01T10:20:30+25:00"_s) << none;
    QTest::newRow("junk after zone") << QJsonValue(u"2024-05-01T10:20:30Zjunk"_s) << none;
    QTest::newRow("single-digit month") << QJsonValue(u"2024-5-01"_s) << none;
    QTest::newRow("leading space") << QJsonValue(u" 2024-05-01"_s) << none;
    QTest::newRow("separator without time") << QJsonValue(u"2024-05-01T"_s) << none;
    QTest::newRow("dot without fraction") << QJsonValue(u"2024-05-01T10:20:30."_s) << none;
    // Dates with both hyphens or with none are accepted above, but not a mixture.
    QTest::newRow("mixed date separators") << QJsonValue(u"2024-0501"_s) << none;
    // These are digits to Unicode, so a check such as QChar::isDigit would let them through; only
    // ASCII digits count.
    QTest::newRow("persian digits") << QJsonValue(u"۲۰۲۴-۰۵-۰۱"_s) << none;
    // On 31 March 2024, the last Sunday of the month, the test zone's clocks jump from 02:00 to
    // 03:00, so 02:30 never occurs.
    QTest::newRow("skipped local hour") << QJsonValue(u"2024-03-31T02:30:00"_s) << none;
}

void NewsArticleTest::publishDate()
{
    QFETCH(QJsonValue, value);
    QFETCH(QDateTime, expected);

    QJsonObject object{{u"id"_s, 1}};
    // The row with an undefined value leaves the key out altogether, which differs from the row
    // that stores null.
    if (!value.isUndefined())
        object.insert(u"publishDate"_s, value);
    const NewsArticle article = NewsArticle::fromJson(object);

    if (!expected.isValid()) {
        QVERIFY2(!article.publishDate, qPrintable(article.publishDate ? article.publishDate->toString(Qt::ISODateWithMs) : QString()));
        return;
    }
    QVERIFY(article.publishDate);
    QCOMPARE(*article.publishDate, expected);
    // QDateTime equality compares moments, so 10:20:30 UTC would equal 12:20:30 local time on 1
    // May. The time spec and clock time are compared as well, to tell such readings apart.
    QCOMPARE(article.publishDate->timeSpec(), expected.timeSpec());
    QCOMPARE(article.publishDate->time(), expected.time());
}

KORVATH_TEST_GUILESS_MAIN(NewsArticleTest)
#include "news_article_test.moc"

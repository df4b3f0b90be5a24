// Links and durations of the outside video service.
#include "news/aparat_links.h"

#include "core/state/app_config.h"
#include "test_main.h"

#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace korvath;

class AparatLinksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppConfig config = AppConfig::fromBuild();
        config.videoHost = u"aparat.example"_s;
        config.videoHostWww = u"www.aparat.example"_s;
        AppConfig::setCurrent(config);
    }

    void duration_data();
    void duration();
    void embedId_data();
    void embedId();
    void publicLink_data();
    void publicLink();
};

void AparatLinksTest::duration_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << u"—"_s;
    QTest::newRow("null") << QJsonValue() << u"—"_s;
    QTest::newRow("zero") << QJsonValue(0) << u"—"_s;
    QTest::newRow("negative") << QJsonValue(-5) << u"—"_s;
    QTest::newRow("text abc") << QJsonValue(u"abc"_s) << u"—"_s;
    QTest::newRow("text with a fraction") << QJsonValue(u"12.5"_s) << u"—"_s;
    QTest::newRow("boolean") << QJsonValue(true) << u"—"_s;
    QTest::newRow("59") << QJsonValue(59) << u"۰:۵۹"_s;
    QTest::newRow("60") << QJsonValue(60) << u"۱:۰۰"_s;
    QTest::newRow("3599") << QJsonValue(3599) << u"۵۹:۵۹"_s;
    QTest::newRow("3600") << QJsonValue(3600) << u"۱:۰۰:۰۰"_s;
    QTest::newRow("3725") << QJsonValue(3725) << u"۱:۰۲:۰۵"_s;
    QTest::newRow("59.9 is cut, not rounded") << QJsonValue(59.9) << u"۰:۵۹"_s;
    QTest::newRow("0.9 is no time") << QJsonValue(0.9) << u"—"_s;
    QTest::newRow("text 125") << QJsonValue(u"125"_s) << u"۲:۰۵"_s;
    QTest::newRow("hours are not padded") << QJsonValue(36000 + 61) << u"۱۰:۰۱:۰۱"_s;
    QTest::newRow("absurdly large number") << QJsonValue(1e300) << u"—"_s;
}

void AparatLinksTest::duration()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(formatVideoDuration(value), expected);
}

void AparatLinksTest::embedId_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected"); // empty: none

    const QString path = u"/video/video/embed/videohash/AbC123/vt/frame"_s;
    QTest::newRow("www host") << u"https://www.aparat.example"_s + path << u"AbC123"_s;
    QTest::newRow("bare host") << u"https://aparat.example"_s + path << u"AbC123"_s;
    QTest::newRow("host in capitals") << u"https://WWW.Aparat.Example"_s + path << u"AbC123"_s;
    QTest::newRow("final slash") << u"https://www.aparat.example"_s + path + u"/"_s << u"AbC123"_s;
    QTest::newRow("query and fragment ignored") << u"https://www.aparat.example"_s + path + u"?data[rnddiv]=1#t"_s
                                                << u"AbC123"_s;
    QTest::newRow("query with a blank and braces") << u"https://www.aparat.example"_s + path + u"?title=a b&x={1}"_s
                                                   << u"AbC123"_s;
    QTest::newRow("port 443 written out") << u"https://www.aparat.example:443"_s + path << u"AbC123"_s;
    QTest::newRow("32 characters") << u"https://aparat.example/video/video/embed/videohash/"_s + QString(32, u'a')
                                          + u"/vt/frame"_s
                                   << QString(32, u'a');
    QTest::newRow("http") << u"http://www.aparat.example"_s + path << QString();
    QTest::newRow("user information") << u"https://user@www.aparat.example"_s + path << QString();
    QTest::newRow("port 8443") << u"https://www.aparat.example:8443"_s + path << QString();
    QTest::newRow("other host") << u"https://www.aparat.example.evil"_s + path << QString();
    QTest::newRow("sub-domain") << u"https://m.aparat.example"_s + path << QString();
    QTest::newRow("33 characters") << u"https://aparat.example/video/video/embed/videohash/"_s + QString(33, u'a')
                                          + u"/vt/frame"_s
                                   << QString();
    QTest::newRow("hyphen in the hash") << u"https://aparat.example/video/video/embed/videohash/Ab-C/vt/frame"_s
                                        << QString();
    QTest::newRow("two final slashes") << u"https://www.aparat.example"_s + path + u"//"_s << QString();
    QTest::newRow("blank in the path") << u"https://www.aparat.example/video/video/embed/videohash/AbC 123/vt/frame"_s
                                       << QString();
    QTest::newRow("encoded slash in the hash") << u"https://www.aparat.example/video/video/embed/videohash/AbC%2F1/vt/frame"_s
                                               << QString();
    QTest::newRow("path in other case") << u"https://www.aparat.example/Video/video/embed/videohash/AbC/vt/frame"_s
                                        << QString();
    QTest::newRow("protocol-relative") << u"//www.aparat.example"_s + path << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("not an address") << u"https://[broken"_s << QString();
}

void AparatLinksTest::embedId()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const std::optional<QString> id = aparatIdFromEmbed(address);
    if (expected.isEmpty())
        QVERIFY2(!id, qPrintable(id.value_or(QString())));
    else
        QCOMPARE(id.value_or(u"<none>"_s), expected);
}

void AparatLinksTest::publicLink_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isShort");
    QTest::newRow("short video") << u"short123"_s << u"https://www.aparat.example/shorts/123"_s << true;
    QTest::newRow("20 digits") << u"short"_s + QString(20, u'9') << u"https://www.aparat.example/shorts/"_s + QString(20, u'9')
                               << true;
    QTest::newRow("21 digits is a normal id") << u"short"_s + QString(21, u'1')
                                              << u"https://www.aparat.example/v/short"_s + QString(21, u'1') << false;
    QTest::newRow("letter after short") << u"shortA1"_s << u"https://www.aparat.example/v/shortA1"_s << false;
    QTest::newRow("plain id") << u"AbC123"_s << u"https://www.aparat.example/v/AbC123"_s << false;
    QTest::newRow("characters a path cannot hold are escaped") << u"a b?c#d"_s
                                                                << u"https://www.aparat.example/v/a%20b%3Fc%23d"_s << false;
}

void AparatLinksTest::publicLink()
{
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QFETCH(bool, isShort);
    QCOMPARE(isShortVideoId(id), isShort);
    const QUrl link = aparatLink(id);
    QCOMPARE(link.toString(QUrl::FullyEncoded), expected);
    QVERIFY(!link.hasQuery());
}

KORVATH_TEST_GUILESS_MAIN(AparatLinksTest)
#include "aparat_links_test.moc"

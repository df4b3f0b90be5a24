// Where an endpoint is: the API's prefix, its path, its query encoded by hand, and a template's
// slots filled one segment each.
#include "core/net/endpoint.h"

#include "endpoint_metatype.h"
#include "test_main.h"

#include <QtTest>

#include <optional>
#include <stdexcept>

using korvath::Endpoint;
using korvath::QueryItems;

using namespace Qt::StringLiterals;

// Lets a table row hold an optional query, so that no query at all and a query without items stay
// two separate cases.
Q_DECLARE_METATYPE(std::optional<QueryItems>)

namespace {

const QUrl origin(u"https://api.korvath.example"_s);
// Has no slots, so a single value passed to it is already one too many.
constexpr Endpoint posts = Endpoint::get(u"Post/GetPostList");
// Has two slots, so that one value is too few and three are too many.
constexpr Endpoint stream = Endpoint::get(u"Bot/ChannelSync/operations/{operation}/streams/{connection}");

} // namespace

class EndpointTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected addresses are written out as encoded bytes, so that the encoder is not checked
    // against itself.
    void addressCarriesThePrefixAndTheQuery_data()
    {
        QTest::addColumn<Endpoint>("endpoint");
        QTest::addColumn<std::optional<QueryItems>>("query");
        QTest::addColumn<QByteArray>("address");

        QTest::newRow("no query") << posts << std::optional<QueryItems>()
                                  << QByteArray("https://api.korvath.example/api/v1.0/Post/GetPostList");
        // Present but empty adds nothing, as the server has always seen it.
        QTest::newRow("an empty query") << posts << std::optional<QueryItems>(QueryItems())
                                        << QByteArray("https://api.korvath.example/api/v1.0/Post/GetPostList");
        // The value holds what would break a query if left bare: & and = would split it, and + is
        // often read as a space. Each Persian letter becomes the two bytes of its UTF-8 form, so خ
        // gives %D8%AE.
        QTest::newRow("items in order, each encoded")
            << posts << std::optional<QueryItems>(QueryItems{{u"q"_s, u"a+b c&d=e%f/خبر"_s}, {u"page"_s, u"2"_s}})
            << QByteArray("https://api.korvath.example/api/v1.0/Post/GetPostList"
                          "?q=a%2Bb%20c%26d%3De%25f%2F%D8%AE%D8%A8%D8%B1&page=2");
        QTest::newRow("a longer path") << Endpoint::post(u"Bot/ChannelSync/queue/dismiss") << std::optional<QueryItems>()
                                       << QByteArray("https://api.korvath.example/api/v1.0/Bot/ChannelSync/queue/dismiss");
    }

    void addressCarriesThePrefixAndTheQuery()
    {
        QFETCH(Endpoint, endpoint);
        QFETCH(std::optional<QueryItems>, query);
        QFETCH(QByteArray, address);
        // Compares encoded bytes, since a QUrl shown as plain text may have some escapes decoded,
        // which would hide a difference.
        QCOMPARE(endpoint.address(origin, query).toEncoded(), address);
    }

    void templateSlotsAreFilledAsSegments_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("address");

        // Values go into the slots from left to right: op1 takes the place of {operation}, c-2
        // that of {connection}.
        QTest::newRow("plain") << QStringList{u"op1"_s, u"c-2"_s}
                               << QByteArray("https://api.korvath.example/api/v1.0/Bot/ChannelSync/operations/op1/streams/c-2");
        // A value never adds a segment, a query or a fragment of its own.
        QTest::newRow("delimiters stay inside")
            << QStringList{u"a/../b"_s, u"x?y#z"_s}
            << QByteArray("https://api.korvath.example/api/v1.0/Bot/ChannelSync/operations/a%2F..%2Fb/streams/x%3Fy%23z");
        // A space in the path is %20, as it is in the query.
        QTest::newRow("spaces and letters of any script")
            << QStringList{u"a b"_s, u"خبر"_s}
            << QByteArray("https://api.korvath.example/api/v1.0/Bot/ChannelSync/operations/a%20b/streams/%D8%AE%D8%A8%D8%B1");
    }

    void templateSlotsAreFilledAsSegments()
    {
        QFETCH(QStringList, values);
        QFETCH(QByteArray, address);
        QCOMPARE(stream.filledAddress(origin, values).toEncoded(), address);
    }

    // Values that do not fit the slots are the caller's mistake, found before anything is sent.
    void slotsMustFit()
    {
        // The plain address takes no values, so a template must throw here rather than yield a URL
        // with a literal {operation} in its path.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, stream.address(origin));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, stream.filledAddress(origin, {u"op1"_s}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, stream.filledAddress(origin, {u"a"_s, u"b"_s, u"c"_s}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, posts.filledAddress(origin, {u"a"_s}));
        // An endpoint without slots accepts an empty list and gives the same URL by either method.
        QCOMPARE(posts.filledAddress(origin, {}), posts.address(origin));
    }
};

KORVATH_TEST_GUILESS_MAIN(EndpointTest)
#include "endpoint_test.moc"

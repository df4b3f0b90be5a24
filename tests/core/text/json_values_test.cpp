// The readers of a number from outside: each gives an integer that fits, or none, whatever the
// server sends (1e300, -1e300, 2^63, a fraction, a text), without casting a double that does
// not fit.
#include "core/text/json_values.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvath;

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

constexpr qint64 intLowest = std::numeric_limits<int>::min();
constexpr qint64 intHighest = std::numeric_limits<int>::max();
constexpr qint64 int64Lowest = std::numeric_limits<qint64>::min();
constexpr qint64 int64Highest = std::numeric_limits<qint64>::max();

// A value as a reply holds it: the JSON text read by the parser the client reads replies with.
QJsonValue parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

std::optional<qint64> none()
{
    return std::nullopt;
}

// The JSON texts every reader is given, with a row name.
const QList<std::pair<const char *, QByteArray>> &numbers()
{
    static const QList<std::pair<const char *, QByteArray>> all{
        {"1e300", "1e300"},
        {"-1e300", "-1e300"},
        {"2^63", "9223372036854775808"},
        {"2^63 - 1", "9223372036854775807"},
        {"-2^63", "-9223372036854775808"},
        {"2^53 + 2", "9007199254740994"},
        {"2^31", "2147483648"},
        {"2.5", "2.5"},
        {"-2.5", "-2.5"},
        {"7", "7"},
        {"0", "0"},
        {"a text", "\"7\""},
        {"true", "true"},
        {"null", "null"},
    };
    return all;
}

} // namespace

class JsonValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("whole"); // jsonWholeNumber
        QTest::addColumn<std::optional<qint64>>("inInt"); // jsonIntegerPartWithin an int's range
        QTest::addColumn<std::optional<qint64>>("count"); // jsonIntegerPartWithin 0 to 2^53
        QTest::addColumn<std::optional<qint64>>("clamped"); // jsonClampedInteger 0 to 1000
        QTest::addColumn<std::optional<qint64>>("part"); // jsonIntegerPart, none where it throws
        const QHash<QByteArray, QList<std::optional<qint64>>> expected{
            {"1e300", {none(), none(), none(), 1000, none()}},
            {"-1e300", {none(), none(), none(), 0, none()}},
            {"9223372036854775808", {none(), none(), none(), 1000, none()}},
            {"9223372036854775807", {none(), none(), none(), 1000, int64Highest}},
            {"-9223372036854775808", {none(), none(), none(), 0, int64Lowest}},
            {"9007199254740994", {none(), none(), none(), 1000, 9007199254740994}},
            {"2147483648", {2147483648, none(), 2147483648, 1000, 2147483648}},
            {"2.5", {none(), 2, 2, 2, 2}},
            {"-2.5", {none(), -2, none(), 0, -2}},
            {"7", {7, 7, 7, 7, 7}},
            {"0", {0, 0, 0, 0, 0}},
            {"\"7\"", {none(), none(), none(), none(), none()}},
            {"true", {none(), none(), none(), none(), none()}},
            {"null", {none(), none(), none(), none(), none()}},
        };
        for (const auto &[name, json] : numbers()) {
            const QList<std::optional<qint64>> row = expected.value(json);
            QTest::newRow(name) << json << row.at(0) << row.at(1) << row.at(2) << row.at(3) << row.at(4);
        }
    }

    void readers()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, whole);
        QFETCH(std::optional<qint64>, inInt);
        QFETCH(std::optional<qint64>, count);
        QFETCH(std::optional<qint64>, clamped);
        QFETCH(std::optional<qint64>, part);
        const QJsonValue value = parsed(json);
        QCOMPARE(jsonWholeNumber(value), whole);
        QCOMPARE(jsonIntegerPartWithin(value, intLowest, intHighest), inInt);
        QCOMPARE(jsonIntegerPartWithin(value, 0, jsonExactLimit), count);
        QCOMPARE(jsonClampedInteger(value, 0, 1000), clamped);
        std::optional<qint64> integerPart;
        try {
            integerPart = jsonIntegerPart(value, "n");
        } catch (const std::invalid_argument &) {
        }
        QCOMPARE(integerPart, part);
    }

    // A number made in code, not read from a reply: infinities and NaN read as past any range.
    void numbersNoReplyHolds()
    {
        const QJsonValue infinite(std::numeric_limits<double>::infinity());
        const QJsonValue nan(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(jsonIntegerPartWithin(infinite, int64Lowest, int64Highest), none());
        QCOMPARE(jsonClampedInteger(infinite, 0, 9), std::optional<qint64>(9));
        QCOMPARE(jsonClampedInteger(-infinite.toDouble(), 0, 9), std::optional<qint64>(0));
        QCOMPARE(jsonClampedInteger(nan, 0, 9), none());
        QCOMPARE(jsonWholeNumber(nan), none());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, jsonIntegerPart(nan, "n"));
    }
};

KORVATH_TEST_MAIN(JsonValuesTest)
#include "json_values_test.moc"

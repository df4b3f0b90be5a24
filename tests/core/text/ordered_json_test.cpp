// JSON values as they go out in an ordered body: the same digits and members the reply held.
#include "core/text/ordered_json.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace korvath;

class OrderedJsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesKeepTheirText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("small whole") << QByteArray("[7]") << QByteArray("[7]");
        QTest::newRow("negative whole") << QByteArray("[-3]") << QByteArray("[-3]");
        QTest::newRow("fraction") << QByteArray("[1.5]") << QByteArray("[1.5]");
        QTest::newRow("largest exact double") << QByteArray("[9007199254740991]") << QByteArray("[9007199254740991]");
        // Held exactly by Qt, it must not come out one lower, as it would through a double.
        QTest::newRow("whole past 2^53") << QByteArray("[9007199254740993]") << QByteArray("[9007199254740993]");
        QTest::newRow("huge") << QByteArray("[1e300]") << QByteArray("[1e+300]");
        QTest::newRow("members in order") << QByteArray(R"([{"z":1,"a":[true,null,"ب"]}])")
                                          << QByteArray(R"([{"a":[true,null,"ب"],"z":1}])");
    }

    void valuesKeepTheirText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        QVERIFY(!array.isEmpty());
        QCOMPARE(orderedJsonText(toOrderedJson(QJsonValue(array))), written);
    }
};

KORVATH_TEST_GUILESS_MAIN(OrderedJsonTest)
#include "ordered_json_test.moc"

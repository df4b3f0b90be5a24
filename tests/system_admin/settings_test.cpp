// The site settings' rules without a screen: the payload a settings form sends.
#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "system_admin/setting_payload.h"
#include "ordered_values.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

ContentField field(const QString &key, const QString &kind, QList<ContentField> nested = {})
{
    ContentField made{.key = key, .label = key, .kind = kind};
    made.fields = std::move(nested);
    return made;
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void payload_data()
    {
        QTest::addColumn<QList<ContentField>>("fields");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QByteArray>("body");
        const QList<ContentField> textAndObject{field(u"a"_s, u"text"_s),
                                                field(u"b"_s, u"object"_s, {field(u"c"_s, u"number"_s)})};
        QTest::newRow("only the fields, nested too")
            << textAndObject << uR"({"a":"t","b":{"c":1,"d":2},"id":7})"_s << QByteArray(R"({"a":"t","b":{"c":1}})");
        QTest::newRow("field order, not the map's")
            << QList<ContentField>{field(u"z"_s, u"bool"_s), field(u"a"_s, u"text"_s)}
            << uR"({"a":"t","z":true})"_s << QByteArray(R"({"z":true,"a":"t"})");
        QTest::newRow("absent key left out, null kept")
            << QList<ContentField>{field(u"a"_s, u"text"_s), field(u"n"_s, u"text"_s)} << uR"({"n":null})"_s
            << QByteArray(R"({"n":null})");
        const QList<ContentField> collection{
            field(u"items"_s, u"collection"_s, {field(u"name"_s, u"text"_s), field(u"rank"_s, u"number"_s)})};
        QTest::newRow("collection of two maps in order")
            << collection << uR"({"items":[{"rank":2,"name":"x","id":5},{"name":"y"}]})"_s
            << QByteArray(R"({"items":[{"name":"x","rank":2},{"name":"y"}]})");
        QTest::newRow("empty collection") << collection << uR"({"items":[]})"_s << QByteArray(R"({"items":[]})");
        QTest::newRow("a companion label is not sent")
            << QList<ContentField>{field(u"unit"_s, u"choice"_s)} << uR"({"unit":3,"unitLabel":"x"})"_s
            << QByteArray(R"({"unit":3})");
        QTest::newRow("lists of texts copied")
            << QList<ContentField>{field(u"tags"_s, u"lines"_s)} << uR"({"tags":["a","b"]})"_s
            << QByteArray(R"({"tags":["a","b"]})");
    }

    void payload()
    {
        QFETCH(QList<ContentField>, fields);
        QFETCH(QString, values);
        QFETCH(QByteArray, body);
        const ValueMap map = test::orderedValueMap(values.toUtf8());
        const QByteArray before = orderedJsonText(map.toOrderedJson());
        QCOMPARE(orderedJsonText(settingPayload(fields, map)), body);
        QCOMPARE(orderedJsonText(map.toOrderedJson()), before);
    }

    void malformedPayload_data()
    {
        QTest::addColumn<QList<ContentField>>("fields");
        QTest::addColumn<QString>("values");
        const QList<ContentField> object{field(u"b"_s, u"object"_s, {field(u"c"_s, u"text"_s)})};
        const QList<ContentField> collection{field(u"items"_s, u"collection"_s, {field(u"c"_s, u"text"_s)})};
        QTest::newRow("object null") << object << uR"({"b":null})"_s;
        QTest::newRow("object a list") << object << uR"({"b":[1]})"_s;
        QTest::newRow("object a text") << object << uR"({"b":"x"})"_s;
        QTest::newRow("collection null") << collection << uR"({"items":null})"_s;
        QTest::newRow("collection an object") << collection << uR"({"items":{"c":"x"}})"_s;
        QTest::newRow("collection item not a map") << collection << uR"({"items":[{"c":"x"},3]})"_s;
        QTest::newRow("nested deeper")
            << QList<ContentField>{field(u"o"_s, u"object"_s, object)} << uR"({"o":{"b":7}})"_s;
    }

    void malformedPayload()
    {
        QFETCH(QList<ContentField>, fields);
        QFETCH(QString, values);
        const ValueMap map = test::orderedValueMap(values.toUtf8());
        try {
            settingPayload(fields, map);
            QFAIL("a malformed value was sent");
        } catch (const PortalFailure &failure) {
            QCOMPARE(failure.userMessage(), u"پاسخ سرور معتبر نیست."_s);
            QVERIFY(!failure.outcomeUnknown());
            QVERIFY(!failure.sessionEnded());
        }
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"

#include "core/net/site_category.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

QJsonObject categoryObjectOf(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

// A chain of `depth` categories, each the only child of the one before, ids 1 to depth.
QJsonObject chain(int depth)
{
    QJsonObject node{{u"id"_s, depth}, {u"title"_s, QString::number(depth)}};
    for (int id = depth - 1; id >= 1; --id)
        node = QJsonObject{{u"id"_s, id}, {u"children"_s, QJsonArray{node}}};
    return node;
}

// "id:title(child child …)" for comparing whole trees at once.
QString describe(const SiteCategory &category)
{
    QString text = QString::number(category.id) + u':' + category.title;
    if (!category.children.isEmpty()) {
        QStringList children;
        for (const SiteCategory &child : category.children)
            children.append(describe(child));
        text += u'(' + children.join(u' ') + u')';
    }
    return text;
}

} // namespace

class SiteCategoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTree_data();
    void readsTree();
    void refuses_data();
    void refuses();
    void depthLimit();
};

void SiteCategoryTest::readsTree_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("leaf without children") << QByteArray("{\"id\":3,\"title\":\"\xd9\x81\xd9\x88\xd8\xaa\xd8\xa8\xd8\xa7\xd9\x84\"}")
                                           << u"3:فوتبال"_s;
    QTest::newRow("null children") << QByteArray("{\"id\":3,\"title\":\"a\",\"children\":null}") << u"3:a"_s;
    QTest::newRow("empty children") << QByteArray("{\"id\":3,\"title\":\"a\",\"children\":[]}") << u"3:a"_s;
    QTest::newRow("nested in order")
        << QByteArray("{\"id\":1,\"title\":\"root\",\"children\":[{\"id\":2,\"title\":\"x\",\"children\":"
                      "[{\"id\":4,\"title\":\"deep\"}]},{\"id\":3,\"title\":\"y\"}]}")
        << u"1:root(2:x(4:deep) 3:y)"_s;
    QTest::newRow("fractional id, missing title") << QByteArray("{\"id\":12.7}") << u"12:"_s;
    QTest::newRow("numeric title") << QByteArray("{\"id\":1,\"title\":2024}") << u"1:2024"_s;
    QTest::newRow("null title") << QByteArray("{\"id\":1,\"title\":null}") << u"1:"_s;
}

void SiteCategoryTest::readsTree()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(describe(SiteCategory::fromJson(categoryObjectOf(json))), expected);
}

void SiteCategoryTest::refuses_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("id text") << QByteArray("{\"id\":\"1\",\"title\":\"a\"}");
    QTest::newRow("id missing") << QByteArray("{\"title\":\"a\"}");
    QTest::newRow("children an object") << QByteArray("{\"id\":1,\"children\":{\"id\":2}}");
    QTest::newRow("children a text") << QByteArray("{\"id\":1,\"children\":\"\"}");
    QTest::newRow("child not an object") << QByteArray("{\"id\":1,\"children\":[{\"id\":2},3]}");
    QTest::newRow("child null") << QByteArray("{\"id\":1,\"children\":[null]}");
    QTest::newRow("bad id deep down")
        << QByteArray("{\"id\":1,\"children\":[{\"id\":2,\"children\":[{\"id\":\"x\"}]}]}");
}

void SiteCategoryTest::refuses()
{
    QFETCH(QByteArray, json);
    const QJsonObject object = categoryObjectOf(json);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SiteCategory::fromJson(object));
}

void SiteCategoryTest::depthLimit()
{
    const SiteCategory deepest = SiteCategory::fromJson(chain(SiteCategory::kMaxDepth));
    const SiteCategory *node = &deepest;
    int depth = 1;
    while (!node->children.isEmpty()) {
        QCOMPARE(node->children.size(), 1);
        node = &node->children.first();
        ++depth;
    }
    QCOMPARE(depth, SiteCategory::kMaxDepth);
    QCOMPARE(node->id, qint64(SiteCategory::kMaxDepth));

    const QJsonObject tooDeep = chain(SiteCategory::kMaxDepth + 1);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SiteCategory::fromJson(tooDeep));
}

KORVATH_TEST_GUILESS_MAIN(SiteCategoryTest)
#include "site_category_test.moc"

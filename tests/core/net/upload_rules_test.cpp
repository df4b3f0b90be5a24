#include "core/net/upload_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace korvath;

using SizeCheck = std::function<bool(qsizetype)>;
Q_DECLARE_METATYPE(SizeCheck)

class UploadRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizes_data();
    void sizes();
    void folderPath_data();
    void folderPath();
    void metadataLength_data();
    void metadataLength();
    void pictureTypes_data();
    void pictureTypes();
    void documentTypes_data();
    void documentTypes();
    void documentTypeFromMetadata_data();
    void documentTypeFromMetadata();
};

void UploadRulesTest::sizes_data()
{
    QTest::addColumn<SizeCheck>("check");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("allowed");

    const struct
    {
        const char *name;
        SizeCheck check;
        qsizetype max;
    } rules[] = {
        {"profile", profileImageSizeAllowed, 2'097'152},
        {"cms", cmsImageSizeAllowed, 10'485'760},
        {"document", documentSizeAllowed, 8'388'608},
    };
    for (const auto &rule : rules) {
        QTest::addRow("%s empty", rule.name) << rule.check << qsizetype(0) << false;
        QTest::addRow("%s one byte", rule.name) << rule.check << qsizetype(1) << true;
        QTest::addRow("%s at the limit", rule.name) << rule.check << rule.max << true;
        QTest::addRow("%s one byte over", rule.name) << rule.check << rule.max + 1 << false;
    }
}

void UploadRulesTest::sizes()
{
    QFETCH(SizeCheck, check);
    QFETCH(qsizetype, size);
    QFETCH(bool, allowed);
    QCOMPARE(check(size), allowed);
}

void UploadRulesTest::folderPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("ordinary") << u"/files/cms/news"_s << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("512 characters") << QString(512, u'\u0627') << true;
    QTest::newRow("513 characters") << QString(513, u'a') << false;
    QTest::newRow("line feed") << u"/files/cms/a\nb"_s << false;
    QTest::newRow("carriage return") << u"/files/cms/a\r"_s << false;
}

void UploadRulesTest::folderPath()
{
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    QCOMPARE(cmsFolderPathAllowed(path), allowed);
}

void UploadRulesTest::metadataLength_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("allowed");

    // {"t":"…"} is 8 bytes around the text; Persian letters take two bytes each in UTF-8.
    const auto metadataOf = [](const QString &text) {
        return QJsonDocument(QJsonObject{{u"t"_s, text}}).toJson(QJsonDocument::Compact);
    };
    QTest::newRow("persian at the limit") << metadataOf(QString(8188, u'\u0641')) << true;
    QTest::newRow("persian one byte over") << metadataOf(QString(8188, u'\u0641') + u'a') << false;
    QTest::newRow("ascii at the limit") << metadataOf(QString(16376, u'a')) << true;
    QTest::newRow("ascii one byte over") << metadataOf(QString(16377, u'a')) << false;
}

void UploadRulesTest::metadataLength()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, allowed);
    QVERIFY(json.size() == 16384 || json.size() == 16385);
    QCOMPARE(documentMetadataAllowed(json), allowed);
}

void UploadRulesTest::pictureTypes_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("contentType"); // empty: unknown

    QTest::newRow("jpg") << u"jpg"_s << QByteArray("image/jpeg");
    QTest::newRow("png") << u"png"_s << QByteArray("image/png");
    QTest::newRow("webp") << u"webp"_s << QByteArray("image/webp");
    QTest::newRow("capitals") << u"JPG"_s << QByteArray();
    QTest::newRow("jpeg") << u"jpeg"_s << QByteArray();
    QTest::newRow("dot") << u".png"_s << QByteArray();
    QTest::newRow("space") << u"png "_s << QByteArray();
    QTest::newRow("gif") << u"gif"_s << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void UploadRulesTest::pictureTypes()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, contentType);
    const std::optional<QByteArray> type = cmsImageContentType(extension);
    QCOMPARE(type.value_or(QByteArray()), contentType);
    QCOMPARE(type.has_value(), !contentType.isEmpty());
}

void UploadRulesTest::documentTypes_data()
{
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("extension"); // empty: not allowed

    QTest::newRow("pdf") << u"application/pdf"_s << u"pdf"_s;
    QTest::newRow("png") << u"image/png"_s << u"png"_s;
    QTest::newRow("jpeg") << u"image/jpeg"_s << u"jpg"_s;
    QTest::newRow("capitals") << u"Application/PDF"_s << QString();
    QTest::newRow("parameter") << u"application/pdf; charset=binary"_s << QString();
    QTest::newRow("webp") << u"image/webp"_s << QString();
    QTest::newRow("spreadsheet") << u"application/vnd.ms-excel"_s << QString();
}

void UploadRulesTest::documentTypes()
{
    QFETCH(QString, contentType);
    QFETCH(QString, extension);
    const std::optional<QString> found = documentExtension(contentType);
    QCOMPARE(found.value_or(QString()), extension);
    QCOMPARE(found.has_value(), !extension.isEmpty());
}

void UploadRulesTest::documentTypeFromMetadata_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("extension"); // empty: not allowed

    QTest::newRow("pdf") << QByteArray("{\"data\":{\"contentType\":\"application/pdf\",\"title\":\"x\"}}") << u"pdf"_s;
    QTest::newRow("type at the top") << QByteArray("{\"contentType\":\"application/pdf\"}") << QString();
    QTest::newRow("no data") << QByteArray("{}") << QString();
    QTest::newRow("data a list") << QByteArray("{\"data\":[\"application/pdf\"]}") << QString();
    QTest::newRow("type a number") << QByteArray("{\"data\":{\"contentType\":1}}") << QString();
    QTest::newRow("unknown type") << QByteArray("{\"data\":{\"contentType\":\"text/html\"}}") << QString();
}

void UploadRulesTest::documentTypeFromMetadata()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QString, extension);
    const std::optional<QString> found = documentExtension(QJsonDocument::fromJson(metadata).object());
    QCOMPARE(found.value_or(QString()), extension);
    QCOMPARE(found.has_value(), !extension.isEmpty());
}

QTEST_GUILESS_MAIN(UploadRulesTest)
#include "upload_rules_test.moc"

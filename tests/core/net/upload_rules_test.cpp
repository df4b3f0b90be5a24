#include "core/net/upload_rules.h"
#include "test_main.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// A picture with detail enough that its coded data is most of the file.
QByteArray encodedPicture(const char *format, bool progressive = false)
{
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (x * y) % 256, (y * 5) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

} // namespace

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
    void wholePictures_data();
    void wholePictures();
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

void UploadRulesTest::wholePictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");

    const QByteArray jpeg = encodedPicture("jpeg");
    const QByteArray progressive = encodedPicture("jpeg", true);
    const QByteArray png = encodedPicture("png");
    const QByteArray webp = encodedPicture("webp");
    QVERIFY(jpeg.size() > 2000 && progressive.size() > 2000 && png.size() > 2000 && webp.size() > 500);
    QTest::newRow("jpeg") << jpeg << true;
    QTest::newRow("progressive jpeg") << progressive << true;
    QTest::newRow("png") << png << true;
    QTest::newRow("webp") << webp << true;
    QTest::newRow("jpeg with a trailer after its end") << jpeg + QByteArray("trailer\xFF\xD8", 9) << true;
    // The JPEG decoder fills a missing tail with grey and only warns.
    QTest::newRow("jpeg cut in half") << jpeg.first(jpeg.size() / 2) << false;
    QTest::newRow("jpeg without its end marker") << jpeg.chopped(2) << false;
    QTest::newRow("progressive jpeg cut short") << progressive.first(progressive.size() * 3 / 4) << false;
    QTest::newRow("only the JPEG mark") << QByteArray("\xFF\xD8\xFF\xE0 and then anything", 23) << false;
    QTest::newRow("jpeg header alone") << jpeg.first(600) << false;
    QTest::newRow("png cut short") << png.first(png.size() / 2) << false;
    QTest::newRow("webp cut short") << webp.chopped(20) << false;
    QTest::newRow("png mark alone") << QByteArray("\x89PNG\r\n\x1A\n", 8) << false;
    // A GIF that decodes whole all the same: no upload takes one.
    QTest::newRow("gif") << QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7") << false;
    QTest::newRow("text") << QByteArray("<html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void UploadRulesTest::wholePictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(pictureDecodesWhole(bytes), whole);
}

KORVATH_TEST_GUILESS_MAIN(UploadRulesTest)
#include "upload_rules_test.moc"

// Private files entering and leaving the client: the picker's checks (sizes, extensions,
// leading bytes, reading no further than the limit) and saving through the host under the
// fixed name.
#include "core/channel/method_channel.h"
#include "core/net/portal_failure.h"
#include "corporate/corporate_private_files.h"

#include "await_task.h"
#include "portal_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <functional>
#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray corporateFilesPicture(const char *format, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x07, 0x55, 0xAD));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 40);
    return bytes;
}

QString corporateFilesFailure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const PortalFailure &failure) {
        // A refused file was never sent.
        return failure.outcomeUnknown() ? u"(outcome unknown)"_s : failure.userMessage();
    }
    return u"(no failure)"_s;
}

// A file that keeps growing while it is read: a PDF head, then bytes without end. It counts
// what the reader took.
class GrowingFile : public QIODevice
{
public:
    qint64 handedOut = 0;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        // Small steps, as a file being written reads.
        const qint64 step = qMin<qint64>(most, 4096);
        for (qint64 i = 0; i < step; ++i) {
            const qint64 at = handedOut + i;
            data[i] = at < 5 ? "%PDF-"[at] : 'g';
        }
        handedOut += step;
        return step;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

class CorporateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void pickerRefusals_data();
    void pickerRefusals();
    void growingFileStopsAtTheLimit_data();
    void growingFileStopsAtTheLimit();
    void saveNames_data();
    void saveNames();
    void savingThroughTheHost();

private:
    std::unique_ptr<PortalFixture> m_fixture;
};

void CorporateFilesTest::pickerRefusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("type"); // the content type when accepted
    QTest::addColumn<QString>("failure"); // empty: accepted
    const QByteArray png = corporateFilesPicture("PNG");
    const QByteArray jpeg = corporateFilesPicture("JPG");
    const QByteArray webp = corporateFilesPicture("WEBP");
    const QByteArray pdf("%PDF-1.7 ...");
    const QString badType = u"فایل PDF، JPEG یا PNG انتخاب کنید."_s;
    const QString badStructure = u"ساختار فایل با نوع آن مطابقت ندارد."_s;
    const QString badSize = u"حجم فایل معتبر نیست."_s;
    QTest::newRow("png") << png << u"photo.PNG"_s << true << u"image/png"_s << QString();
    QTest::newRow("jpeg") << jpeg << u"photo.jpeg"_s << true << u"image/jpeg"_s << QString();
    QTest::newRow("jpg document") << jpeg << u"scan.jpg"_s << false << u"image/jpeg"_s << QString();
    QTest::newRow("webp image") << webp << u"photo.webp"_s << true << u"image/webp"_s << QString();
    QTest::newRow("webp document") << webp << u"photo.webp"_s << false << QString() << badType;
    QTest::newRow("pdf image") << pdf << u"scan.pdf"_s << true << QString() << badType;
    QTest::newRow("pdf document") << pdf << u"scan.pdf"_s << false << u"application/pdf"_s << QString();
    QTest::newRow("upper-case PDF document") << pdf << u"X.PDF"_s << false << u"application/pdf"_s << QString();
    QTest::newRow("upper-case PDF is no image") << pdf << u"X.PDF"_s << true << QString() << badType;
    QTest::newRow("4-byte pdf") << QByteArray("%PDF") << u"short.pdf"_s << false << QString() << badStructure;
    QTest::newRow("no extension") << png << u"photo"_s << true << QString() << badType;
    QTest::newRow("png named jpg") << png << u"photo.jpg"_s << true << QString() << badStructure;
    // A file that only begins like a JPEG, or one cut short (the decoder would fill the rest
    // with grey), is no picture.
    const QByteArray photo = corporateFilesPicture("JPG", 400, 300);
    QTest::newRow("only the JPEG mark") << QByteArray("\xFF\xD8\xFF\xE0 and then text", 20) << u"photo.jpg"_s << true
                                        << QString() << badStructure;
    QTest::newRow("jpeg cut short") << photo.first(photo.size() * 3 / 4) << u"photo.jpg"_s << true << QString()
                                    << badStructure;
    QTest::newRow("jpeg cut short, as a document") << photo.first(photo.size() * 3 / 4) << u"scan.jpg"_s << false
                                                   << QString() << badStructure;
    QTest::newRow("png cut short") << corporateFilesPicture("PNG", 400, 300).chopped(30) << u"photo.png"_s << true
                                   << QString() << badStructure;
    QTest::newRow("short webp") << QByteArray("RIFF1234WEB") << u"photo.webp"_s << true << QString() << badStructure;
    QTest::newRow("empty") << QByteArray() << u"photo.png"_s << true << QString() << badSize;
    QTest::newRow("image at 2 MiB") << png + QByteArray(2097152 - png.size(), 'x') << u"photo.png"_s << true << u"image/png"_s << QString();
    QTest::newRow("over 2 MiB") << QByteArray(2097153, 'x') << u"photo.png"_s << true << QString() << badSize;
    QTest::newRow("document at 8 MiB") << pdf + QByteArray(8388608 - pdf.size(), 'x') << u"a.pdf"_s << false << u"application/pdf"_s << QString();
    QTest::newRow("document over 8 MiB") << pdf + QByteArray(8388609 - pdf.size(), 'x') << u"a.pdf"_s << false << QString() << badSize;
}

void CorporateFilesTest::pickerRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, imageOnly);
    QFETCH(QString, type);
    QFETCH(QString, failure);
    if (failure.isEmpty()) {
        const CorporatePickedFile file = checkedCorporateFile(bytes, name, imageOnly);
        QCOMPARE(file.bytes, bytes);
        QCOMPARE(file.fileName, name);
        QCOMPARE(file.contentType, type);
        return;
    }
    QCOMPARE(corporateFilesFailure([&] { checkedCorporateFile(bytes, name, imageOnly); }), failure);
    // The host's map form goes through the same checks.
    QCOMPARE(corporateFilesFailure([&] {
                 corporateFileFromReply(QVariantMap{{u"bytes"_s, bytes}, {u"name"_s, name}}, imageOnly);
             }),
             failure);
}

void CorporateFilesTest::growingFileStopsAtTheLimit_data()
{
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("name");
    QTest::newRow("document") << false << u"grows.pdf"_s;
    QTest::newRow("image") << true << u"grows.png"_s;
}

void CorporateFilesTest::growingFileStopsAtTheLimit()
{
    QFETCH(bool, imageOnly);
    QFETCH(QString, name);
    GrowingFile file;
    // Unbuffered: what the device hands out is what the reader asked for.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QCOMPARE(corporateFilesFailure([&] { readCorporateFile(file, name, imageOnly); }), u"حجم فایل معتبر نیست."_s);
    // One byte past the limit is enough to know it is too large; no more is taken.
    QCOMPARE(file.handedOut, (imageOnly ? corporateImageLimit : corporateDocumentLimit) + 1);
}

void CorporateFilesTest::saveNames_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("name"); // empty: refused
    const QString pdf = u"application/pdf"_s;
    const QString sheet = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
    QTest::newRow("pdf of a document") << qint64(10) << u"d-1"_s << pdf << u"korvath-corporate-d-1.pdf"_s;
    QTest::newRow("png") << qint64(10) << u"A9"_s << u"image/png"_s << u"korvath-corporate-A9.png"_s;
    QTest::newRow("jpeg as jpg") << qint64(10) << u"p"_s << u"image/jpeg"_s << u"korvath-corporate-p.jpg"_s;
    QTest::newRow("spreadsheet at 32 MiB") << qint64(33554432) << u"finance"_s << sheet << u"korvath-corporate-finance.xlsx"_s;
    QTest::newRow("over 32 MiB") << qint64(33554433) << u"finance"_s << sheet << QString();
    QTest::newRow("empty") << qint64(0) << u"d-1"_s << pdf << QString();
    QTest::newRow("webp is not saved") << qint64(10) << u"d-1"_s << u"image/webp"_s << QString();
    QTest::newRow("type with parameters") << qint64(10) << u"d-1"_s << u"application/pdf; x=1"_s << QString();
    QTest::newRow("underscore") << qint64(10) << u"d_1"_s << pdf << QString();
    QTest::newRow("slash") << qint64(10) << u"../d"_s << pdf << QString();
    QTest::newRow("final line break") << qint64(10) << u"d-1\n"_s << pdf << QString();
    QTest::newRow("empty id") << qint64(10) << QString() << pdf << QString();
    QTest::newRow("Persian digits") << qint64(10) << u"۱۲"_s << pdf << QString();
}

void CorporateFilesTest::saveNames()
{
    QFETCH(qint64, size);
    QFETCH(QString, id);
    QFETCH(QString, mime);
    QFETCH(QString, name);
    const std::optional<QString> given = corporateSaveName(size, id, mime);
    QCOMPARE(given.value_or(QString()), name);
}

void CorporateFilesTest::savingThroughTheHost()
{
    QVariantMap asked;
    QVariant answer = true;
    bool refuse = false;
    m_fixture->hostMethods.insert(u"saveFile"_s, [&](const MethodCall &call, const MethodResult &result) {
        asked = call.arguments.toMap();
        if (refuse)
            result.error(u"SAVE_UNAVAILABLE"_s, u"Save unavailable"_s);
        else
            result.success(answer);
    });
    const QByteArray pdf("%PDF-1.7 body");
    QCOMPARE(await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s)), true);
    QCOMPARE(asked.value(u"filename"_s).toString(), u"korvath-corporate-d-1.pdf"_s);
    QCOMPARE(asked.value(u"mime"_s).toString(), u"application/pdf"_s);
    QCOMPARE(asked.value(u"bytes"_s).toByteArray(), pdf);

    // A cancelled dialog, and a host that answers nothing, are no saved file.
    answer = false;
    QCOMPARE(await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s)), false);
    answer = QVariant();
    QCOMPARE(await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s)), false);

    // The host's own failure reaches the caller unchanged.
    refuse = true;
    QString code;
    try {
        await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s));
    } catch (const PlatformException &failure) {
        code = failure.code;
    }
    QCOMPARE(code, u"SAVE_UNAVAILABLE"_s);

    // Refused before the host is asked.
    asked.clear();
    QString refused;
    try {
        await(saveCorporateFile(pdf, u"d_1"_s, u"application/pdf"_s));
    } catch (const PortalFailure &failure) {
        refused = failure.userMessage();
        QVERIFY(!failure.outcomeUnknown());
    }
    QCOMPARE(refused, u"فایل دریافتی معتبر نیست."_s);
    QVERIFY(asked.isEmpty());
}

QTEST_MAIN(CorporateFilesTest)
#include "corporate_files_test.moc"

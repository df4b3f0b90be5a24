// The host's private-file picker: its checks (sizes, extensions, leading bytes, pictures that
// decode whole, reading no further than the limit), a picture it accepts, and the zeroing of
// every file it refuses, whichever way the host handed it over.
#include "core/channel/method_channel.h"
#include "core/kit/private_files.h"
#include "core/net/byte_wipe.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray privateFilesPicture(const char *format, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x07, 0x55, 0xAD));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 40);
    return bytes;
}

QString privateFilesFailure(const std::function<void()> &step)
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

// What the wipe saw of each buffer it zeroed: its size and whether it was all zeros.
QList<QPair<qsizetype, bool>> privateFilesWiped;

void privateFilesWatch(const char *data, qsizetype size)
{
    privateFilesWiped.append({size, std::all_of(data, data + size, [](char c) { return c == 0; })});
}

} // namespace

class PrivateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup()
    {
        m_fixture.reset();
        wipeWatch() = nullptr;
    }

    void pickerRefusals_data();
    void pickerRefusals();
    void growingFileStopsAtTheLimit_data();
    void growingFileStopsAtTheLimit();
    void refusedFilesAreZeroed_data();
    void refusedFilesAreZeroed();
    void pickedPictureComesBackChecked_data();
    void pickedPictureComesBackChecked();

private:
    std::unique_ptr<PortalFixture> m_fixture;
};

void PrivateFilesTest::pickerRefusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("type"); // the content type when accepted
    QTest::addColumn<QString>("failure"); // empty: accepted
    const QByteArray png = privateFilesPicture("PNG");
    const QByteArray jpeg = privateFilesPicture("JPG");
    const QByteArray webp = privateFilesPicture("WEBP");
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
    const QByteArray photo = privateFilesPicture("JPG", 400, 300);
    QTest::newRow("only the JPEG mark") << QByteArray("\xFF\xD8\xFF\xE0 and then text") << u"photo.jpg"_s << true
                                        << QString() << badStructure;
    QTest::newRow("jpeg cut short") << photo.first(photo.size() * 3 / 4) << u"photo.jpg"_s << true << QString()
                                    << badStructure;
    QTest::newRow("jpeg cut short, as a document") << photo.first(photo.size() * 3 / 4) << u"scan.jpg"_s << false
                                                   << QString() << badStructure;
    QTest::newRow("png cut short") << privateFilesPicture("PNG", 400, 300).chopped(30) << u"photo.png"_s << true
                                   << QString() << badStructure;
    QTest::newRow("short webp") << QByteArray("RIFF1234WEB") << u"photo.webp"_s << true << QString() << badStructure;
    QTest::newRow("empty") << QByteArray() << u"photo.png"_s << true << QString() << badSize;
    QTest::newRow("image at 2 MiB") << png + QByteArray(2097152 - png.size(), 'x') << u"photo.png"_s << true << u"image/png"_s << QString();
    QTest::newRow("over 2 MiB") << QByteArray(2097153, 'x') << u"photo.png"_s << true << QString() << badSize;
    QTest::newRow("document at 8 MiB") << pdf + QByteArray(8388608 - pdf.size(), 'x') << u"a.pdf"_s << false << u"application/pdf"_s << QString();
    QTest::newRow("document over 8 MiB") << pdf + QByteArray(8388609 - pdf.size(), 'x') << u"a.pdf"_s << false << QString() << badSize;
}

void PrivateFilesTest::pickerRefusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, imageOnly);
    QFETCH(QString, type);
    QFETCH(QString, failure);
    if (failure.isEmpty()) {
        const PickedPrivateFile file = checkedPrivateFile(bytes, name, imageOnly);
        QCOMPARE(file.bytes, bytes);
        QCOMPARE(file.fileName, name);
        QCOMPARE(file.contentType, type);
        return;
    }
    QCOMPARE(privateFilesFailure([&] { checkedPrivateFile(bytes, name, imageOnly); }), failure);
    // The host's map form goes through the same checks.
    QCOMPARE(privateFilesFailure([&] {
                 privateFileFromReply(QVariantMap{{u"bytes"_s, bytes}, {u"name"_s, name}}, imageOnly);
             }),
             failure);
}

void PrivateFilesTest::growingFileStopsAtTheLimit_data()
{
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("name");
    QTest::newRow("document") << false << u"grows.pdf"_s;
    QTest::newRow("image") << true << u"grows.png"_s;
}

void PrivateFilesTest::growingFileStopsAtTheLimit()
{
    QFETCH(bool, imageOnly);
    QFETCH(QString, name);
    GrowingFile file;
    // Unbuffered: what the device hands out is what the reader asked for.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QCOMPARE(privateFilesFailure([&] { readPrivateFile(file, name, imageOnly); }), u"حجم فایل معتبر نیست."_s);
    // One byte past the limit is enough to know it is too large; no more is taken.
    QCOMPARE(file.handedOut, (imageOnly ? privateImageLimit : privateDocumentLimit) + 1);
}

void PrivateFilesTest::refusedFilesAreZeroed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("failure");
    const QByteArray photo = privateFilesPicture("JPG", 400, 300);
    const QString badType = u"فایل PDF، JPEG یا PNG انتخاب کنید."_s;
    const QString badStructure = u"ساختار فایل با نوع آن مطابقت ندارد."_s;
    QTest::newRow("pdf as an image") << QByteArray("%PDF-1.7 private") << u"scan.pdf"_s << true << badType;
    QTest::newRow("png named jpg") << privateFilesPicture("PNG") << u"photo.jpg"_s << true << badStructure;
    QTest::newRow("jpeg cut short") << photo.first(photo.size() * 3 / 4) << u"photo.jpg"_s << true << badStructure;
    QTest::newRow("webp as a document") << privateFilesPicture("WEBP") << u"photo.webp"_s << false << badType;
}

// A file that fails a check is the user's all the same: its bytes are zeroed before the
// refusal reaches the caller, whether the host gave a path or the bytes themselves.
void PrivateFilesTest::refusedFilesAreZeroed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, imageOnly);
    QFETCH(QString, failure);
    wipeWatch() = privateFilesWatch;
    const auto zeroed = [&bytes] {
        return std::any_of(privateFilesWiped.cbegin(), privateFilesWiped.cend(),
                           [&bytes](const QPair<qsizetype, bool> &wiped) { return wiped.first == bytes.size() && wiped.second; });
    };

    // Checked where they are: the check holds the only copy.
    privateFilesWiped.clear();
    QCOMPARE(privateFilesFailure([&] { checkedPrivateFile(QByteArray(bytes.constData(), bytes.size()), name, imageOnly); }),
             failure);
    QVERIFY(zeroed());

    // Picked through the host as a path: the bytes read from the file.
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString method = imageOnly ? u"pickImage"_s : u"pickDocument"_s;
    m_fixture->hostMethods.insert(method, [path](const MethodCall &, const MethodResult &result) { result.success(path); });
    privateFilesWiped.clear();
    QCOMPARE(privateFilesFailure([&] { await(pickPrivateFile(imageOnly)); }), failure);
    QVERIFY(zeroed());

    // Picked through the host as a map holding the bytes.
    m_fixture->hostMethods.insert(method, [bytes, name](const MethodCall &, const MethodResult &result) {
        result.success(QVariantMap{{u"bytes"_s, QByteArray(bytes.constData(), bytes.size())}, {u"name"_s, name}});
    });
    privateFilesWiped.clear();
    QCOMPARE(privateFilesFailure([&] { await(pickPrivateFile(imageOnly)); }), failure);
    QVERIFY(zeroed());
}

void PrivateFilesTest::pickedPictureComesBackChecked_data()
{
    QTest::addColumn<bool>("asPath");
    QTest::newRow("a path") << true;
    QTest::newRow("the bytes") << false;
}

// A picture picked through the host, as a path or as its bytes, is read and decoded whole off
// the UI thread, on the photo decoder's pool, and comes back as it was picked.
void PrivateFilesTest::pickedPictureComesBackChecked()
{
    QFETCH(bool, asPath);
    const QByteArray photo = privateFilesPicture("PNG", 400, 300);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"photo.png"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photo);
    }
    const QVariant answer = asPath ? QVariant(path) : QVariant(QVariantMap{{u"bytes"_s, photo}, {u"name"_s, u"photo.png"_s}});
    m_fixture->hostMethods.insert(u"pickImage"_s, [answer](const MethodCall &, const MethodResult &result) { result.success(answer); });
    std::optional<PickedPrivateFile> picked;
    QCOMPARE(privateFilesFailure([&picked] { picked = await(pickPrivateFile(true)); }), u"(no failure)"_s);
    QVERIFY(picked);
    QCOMPARE(picked->bytes, photo);
    QCOMPARE(picked->fileName, u"photo.png"_s);
    QCOMPARE(picked->contentType, u"image/png"_s);
}

KORVATH_TEST_MAIN(PrivateFilesTest)
#include "private_files_test.moc"

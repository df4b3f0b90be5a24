// The one photo decoder: the size each fit decodes to, the declared type as the only reader,
// the header checked before decoding, one reply's budget, the memory every decoding in the
// process shares, and the decoder's own few threads that decodings wait their turn on.
#include "core/net/photo_decoder.h"

#include "address_sanitizer.h"
#include "core/net/photo_memory.h"
#include "core/state/heap_release.h"
#include "resident_memory.h"
#include "sample_pictures.h"
#include "test_main.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace korvath;
using korvath::devserver::sampleFlatJpeg;
using korvath::devserver::sampleFlatPng;

namespace {

QByteArray encodedPhoto(QSize size, const char *format, QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x16, 0x81, 0x4a));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

// A one-pixel PNG whose header claims another size.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = encodedPhoto(QSize(1, 1), "png");
    auto put = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    const QByteArray chunk = bytes.mid(12, 17);
    // CRC-32 of the IHDR chunk, as PNG computes it.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : chunk) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    put(29, ~crc);
    return bytes;
}

} // namespace

using korvath::test::processThreads;
using korvath::test::resetPeak;
using korvath::test::statusMiB;

class PhotoDecoderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Memory is measured under the allocator's settings the client's start-up sets.
    void initTestCase() { setProcessHeapSettings(); }
    void fits_data();
    void fits();
    void onlyTheDeclaredTypeReads_data();
    void onlyTheDeclaredTypeReads();
    void typesByName_data();
    void typesByName();
    void aGifCountsAtTheScreenItDecodes();
    void aReplyStaysWithinItsBudget();
    void decodesWhole_data();
    void decodesWhole();
    void decodingsShareTheProcessMemory();
    void queuedDecodingsKeepToThePool();
    void waitingDecodingsLeaveTheSharedPoolFree();
    void aHostileReplyOnThreeCardsStaysSmall();
    void costlyRepliesOnThreeCardsShareTheMemory();
    void memoryGoesBackAfterALargeDecoding();
};

void PhotoDecoderTest::fits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QSize>("decoded");
    const int contain = int(PhotoFit::Contain);
    const int cover = int(PhotoFit::Cover);
    const int width = int(PhotoFit::Width);
    const int png = int(PhotoType::Png);
    const int jpeg = int(PhotoType::Jpeg);
    const int webp = int(PhotoType::Webp);
    // A photo 75 times as tall as it is wide, drawn in a 460 × 220 box: 3 pixels wide.
    QTest::newRow("tall PNG in its box") << sampleFlatPng(QSize(460, 34782), 8, 2) << png << QSizeF(460, 220) << 1.0
                                         << contain << QSize(3, 220);
    QTest::newRow("wide JPEG in its box") << encodedPhoto(QSize(1200, 300), "jpeg") << jpeg << QSizeF(800, 170) << 1.0
                                          << contain << QSize(680, 170);
    QTest::newRow("at twice the pixels") << encodedPhoto(QSize(1000, 1000), "png") << png << QSizeF(100, 100) << 2.0
                                         << contain << QSize(200, 200);
    QTest::newRow("smaller than its box") << encodedPhoto(QSize(40, 30), "webp") << webp << QSizeF(460, 220) << 1.0
                                          << contain << QSize(40, 30);
    QTest::newRow("covering a circle") << encodedPhoto(QSize(300, 200), "webp") << webp << QSizeF(96, 96) << 1.0 << cover
                                       << QSize(96, 96);
    QTest::newRow("covering, at 1.5") << encodedPhoto(QSize(900, 300), "jpeg") << jpeg << QSizeF(25, 25) << 1.5 << cover
                                      << QSize(38, 38);
    QTest::newRow("covering, never enlarged") << encodedPhoto(QSize(40, 30), "png") << png << QSizeF(96, 96) << 1.0
                                              << cover << QSize(40, 30);
    QTest::newRow("to a width") << sampleFlatJpeg(QSize(4000, 3000), 3, false, -1) << jpeg << QSizeF(1600, 0) << 1.0 << width
                                << QSize(1600, 1200);
    QTest::newRow("to a width, tall") << encodedPhoto(QSize(400, 4000), "png") << png << QSizeF(200, 0) << 1.0 << width
                                      << QSize(200, 2000);
    // Stored 400 × 100 and turned a quarter by its EXIF orientation: shown 100 × 400.
    QTest::newRow("turned by its orientation") << encodedPhoto(QSize(400, 100), "jpeg", QImageIOHandler::TransformationRotate90)
                                               << jpeg << QSizeF(100, 100) << 1.0 << contain << QSize(25, 100);
}

void PhotoDecoderTest::fits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QSizeF, box);
    QFETCH(qreal, ratio);
    QFETCH(int, fit);
    QFETCH(QSize, decoded);
    const std::optional<QImage> image = decodePhoto(bytes, PhotoType(type), PhotoBox{box, ratio, PhotoFit(fit)});
    QVERIFY(image);
    QCOMPARE(image->size(), decoded);
    QCOMPARE(image->devicePixelRatio(), ratio);
    // Off the UI thread, the same.
    const std::optional<QImage> later = decodePhotoInBackground(bytes, PhotoType(type), PhotoBox{box, ratio, PhotoFit(fit)}).result();
    QVERIFY(later);
    QCOMPARE(later->size(), decoded);
}

void PhotoDecoderTest::onlyTheDeclaredTypeReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("decoded");
    const QByteArray png = encodedPhoto(QSize(64, 48), "png");
    const QByteArray jpeg = encodedPhoto(QSize(64, 48), "jpeg");
    const QByteArray webp = encodedPhoto(QSize(64, 48), "webp");
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    QTest::newRow("png") << png << int(PhotoType::Png) << true;
    QTest::newRow("jpeg") << jpeg << int(PhotoType::Jpeg) << true;
    QTest::newRow("webp") << webp << int(PhotoType::Webp) << true;
    QTest::newRow("gif") << gif << int(PhotoType::Gif) << true;
    QTest::newRow("png as jpeg") << png << int(PhotoType::Jpeg) << false;
    QTest::newRow("jpeg as png") << jpeg << int(PhotoType::Png) << false;
    QTest::newRow("gif as webp") << gif << int(PhotoType::Webp) << false;
    QTest::newRow("bmp as png") << encodedPhoto(QSize(8, 8), "bmp") << int(PhotoType::Png) << false;
    QTest::newRow("png cut after its header") << png.first(40) << int(PhotoType::Png) << false;
    QTest::newRow("empty") << QByteArray() << int(PhotoType::Png) << false;
    // Refused from the header alone, before a pixel is decoded: 4,001 × 4,000 is past 16,000,000.
    QTest::newRow("header past the limit") << pngClaiming(4001, 4000) << int(PhotoType::Png) << false;
}

void PhotoDecoderTest::onlyTheDeclaredTypeReads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(bool, decoded);
    const std::optional<QImage> image = decodePhoto(bytes, PhotoType(type), PhotoBox{QSizeF(460, 220)});
    QCOMPARE(image.has_value(), decoded);
    if (image)
        QVERIFY(!image->isNull());
}

void PhotoDecoderTest::typesByName_data()
{
    QTest::addColumn<QByteArray>("mime");
    QTest::addColumn<int>("type"); // -1: none
    QTest::newRow("jpeg") << QByteArray("image/jpeg") << int(PhotoType::Jpeg);
    QTest::newRow("jpg") << QByteArray("image/jpg") << int(PhotoType::Jpeg);
    QTest::newRow("with a parameter, in capitals") << QByteArray("Image/PNG; charset=binary") << int(PhotoType::Png);
    QTest::newRow("webp") << QByteArray("image/webp") << int(PhotoType::Webp);
    QTest::newRow("gif") << QByteArray("image/gif") << int(PhotoType::Gif);
    QTest::newRow("svg") << QByteArray("image/svg+xml") << -1;
    QTest::newRow("bytes") << QByteArray("application/octet-stream") << -1;
    QTest::newRow("none") << QByteArray() << -1;
}

void PhotoDecoderTest::typesByName()
{
    QFETCH(QByteArray, mime);
    QFETCH(int, type);
    const std::optional<PhotoType> found = photoTypeOfMime(mime);
    QCOMPARE(found ? int(*found) : -1, type);
}

// A GIF whose frame is 0 × 0 pixels at 44 across, on a screen of 17,993 × 771: Qt's reader says
// the frame's extent (44 × 771) but decodes the whole screen, 55 MB. The decoder reads the
// screen from the header: from a server, the photo would cost more than all decodings may
// share and is refused unread; the user's own file decodes alone, to its box; and a reply's
// budget counts the screen's pixels.
void PhotoDecoderTest::aGifCountsAtTheScreenItDecodes()
{
    const QByteArray gif = QByteArray::fromHex("47494638376149460303652c2c2c2c" + QByteArray(96, '0') + "2b2c2cd3d3d32c2c");
    const PhotoBox width{QSizeF(1600, 0), 1, PhotoFit::Width};
    QVERIFY(!decodePhoto(gif, PhotoType::Gif, width));
    const std::optional<QImage> image = decodePhoto(gif, PhotoType::Gif, width, nullptr, photoMaxStatedPixels, PhotoOrigin::Picked);
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(1600, 69));
    const std::optional<QImage> boxed
        = decodePhoto(gif, PhotoType::Gif, PhotoBox{QSizeF(460, 220)}, nullptr, photoMaxStatedPixels, PhotoOrigin::Picked);
    QVERIFY(boxed);
    QCOMPARE(boxed->size(), QSize(460, 20));
    PhotoBudget reply(17993 * 771 - 1);
    QVERIFY(!decodePhoto(gif, PhotoType::Gif, width, &reply, photoMaxStatedPixels, PhotoOrigin::Picked));
    QCOMPARE(reply.statedLeft(), qint64(17993 * 771 - 1));
}

// Sixteen tall photos in one reply: each takes its share of the pixels stated and decoded
// before it is decoded; once either share is spent, the rest are refused unread.
void PhotoDecoderTest::aReplyStaysWithinItsBudget()
{
    const QByteArray tall = sampleFlatPng(QSize(460, 34782), 8, 2);
    PhotoBudget budget;
    int shown = 0;
    for (int photo = 0; photo < 16; ++photo) {
        if (const std::optional<QImage> image = decodePhoto(tall, PhotoType::Png, PhotoBox{QSizeF(460, 220)}, &budget)) {
            QCOMPARE(image->size(), QSize(3, 220));
            ++shown;
        }
    }
    QCOMPARE(shown, int(PhotoBudget::replyStatedPixels / (460 * 34782)));
    QVERIFY(budget.statedLeft() < 460 * 34782);
    // The pixels kept run out as well: small photos, each its whole box.
    PhotoBudget kept(PhotoBudget::replyStatedPixels, 3 * 460 * 220);
    const QByteArray box = encodedPhoto(QSize(460, 220), "jpeg");
    QVERIFY(decodePhoto(box, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}, &kept));
    QVERIFY(decodePhoto(box, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}, &kept));
    QVERIFY(decodePhoto(box, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}, &kept));
    QVERIFY(!decodePhoto(box, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}, &kept));
    QCOMPARE(kept.decodedLeft(), 0);
}

void PhotoDecoderTest::decodesWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("most");
    QTest::addColumn<bool>("whole");
    const QByteArray png = encodedPhoto(QSize(400, 300), "png");
    QTest::newRow("whole") << png << int(PhotoType::Png) << qint64(120000) << true;
    QTest::newRow("past the pixels allowed") << png << int(PhotoType::Png) << qint64(119999) << false;
    QTest::newRow("cut short") << png.first(png.size() / 2) << int(PhotoType::Png) << qint64(120000) << false;
    QTest::newRow("another type") << png << int(PhotoType::Webp) << qint64(120000) << false;
}

void PhotoDecoderTest::decodesWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(qint64, most);
    QFETCH(bool, whole);
    QCOMPARE(photoDecodesWhole(bytes, PhotoType(type), most), whole);
}

// Decodings on several threads share one memory: one that does not fit beside what the others
// hold waits for them, then decodes.
void PhotoDecoderTest::decodingsShareTheProcessMemory()
{
    PhotoMemory &memory = PhotoMemory::instance();
    // 3 × 150 × 150 blocks of coefficients kept: 8.6 MB.
    const QByteArray photo = sampleFlatJpeg(QSize(1200, 1200), 3, true, -1);
    std::optional<PhotoMemory::Share> others = memory.take(memory.capacity() - 4 * 1024 * 1024);
    QVERIFY(others);
    memory.resetPeak();
    QFuture<std::optional<QImage>> decoding = decodePhotoInBackground(photo, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)});
    KORVATH_TRY_COMPARE(memory.waiting(), 1);
    QVERIFY(!decoding.isFinished());
    others.reset();
    const std::optional<QImage> image = decoding.result();
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(220, 220));
    // Never both at once.
    QVERIFY(memory.peakHeld() <= memory.capacity());
    QCOMPARE(memory.held(), qint64(0));
}

// Decodings waiting for their turn wait on the decoder's own few threads, not on a thread
// each: 200 queued behind a decoding that holds all the memory start no more threads than the
// pool has, and every one ends once the memory is given back.
void PhotoDecoderTest::queuedDecodingsKeepToThePool()
{
    PhotoMemory &memory = PhotoMemory::instance();
    const QByteArray photo = encodedPhoto(QSize(64, 48), "jpeg");
    const int before = processThreads();
    std::optional<PhotoMemory::Share> held = memory.take(memory.capacity());
    QList<QFuture<std::optional<QImage>>> decodings;
    for (int index = 0; index < 200; ++index)
        decodings.append(decodePhotoInBackground(photo, PhotoType::Jpeg, PhotoBox{QSizeF(64, 48)}));
    KORVATH_TRY_COMPARE(memory.waiting(), photoDecoderThreads);
    held.reset();
    int decoded = 0;
    for (QFuture<std::optional<QImage>> &decoding : decodings)
        decoded += decoding.result().has_value();
    QCOMPARE(decoded, 200);
    // Idle workers stay a while: every thread the decodings started is still there to count.
    const int started = processThreads() - before;
    QVERIFY2(started <= photoDecoderThreads, qPrintable(QStringLiteral("%1 threads more").arg(started)));
}

// Decodings waiting for their turn leave Qt's shared pool to Qt: the decoding they wait for
// hands its scaling and conversion to that pool and waits for its workers, here its only one.
void PhotoDecoderTest::waitingDecodingsLeaveTheSharedPoolFree()
{
    QThreadPool *const shared = QThreadPool::globalInstance();
    const int threads = shared->maxThreadCount();
    const auto restore = qScopeGuard([shared, threads] { shared->setMaxThreadCount(threads); });
    shared->setMaxThreadCount(1);
    PhotoMemory &memory = PhotoMemory::instance();
    const QByteArray photo = encodedPhoto(QSize(64, 48), "jpeg");
    std::optional<PhotoMemory::Share> held = memory.take(memory.capacity());
    QList<QFuture<std::optional<QImage>>> decodings;
    for (int index = 0; index < 4; ++index)
        decodings.append(decodePhotoInBackground(photo, PhotoType::Jpeg, PhotoBox{QSizeF(64, 48)}));
    KORVATH_TRY_COMPARE(memory.waiting(), photoDecoderThreads);
    QFuture<int> scaling = QtConcurrent::run([] { return 1; });
    const bool ran = test::waitUntil([&scaling] { return scaling.isFinished(); });
    held.reset();
    int decoded = 0;
    for (QFuture<std::optional<QImage>> &decoding : decodings)
        decoded += decoding.result().has_value();
    QVERIFY2(ran, "the shared pool's worker waits for the decoding that needs it");
    QCOMPARE(decoded, 4);
}

// Four progressive JPEGs of 4,000 × 4,000 pixels in four components, a few hundred bytes each,
// on three cards opened together: each would keep 128 MB of coefficients while it decodes,
// whatever size it is drawn at. They are refused before any is decoded, and the process's
// resident memory grows by far less than 64 MiB.
void PhotoDecoderTest::aHostileReplyOnThreeCardsStaysSmall()
{
#if KORVATH_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's allocator keeps what is freed: resident memory says nothing here");
#endif
    const QByteArray photo = sampleFlatJpeg(QSize(4000, 4000), 4, true);
    QVERIFY(photo.size() < 400);
    releaseFreedHeap();
    if (!resetPeak())
        QSKIP("the resident high-water mark cannot be reset here");
    const double before = statusMiB("VmRSS");
    QList<QFuture<int>> cards;
    for (int card = 0; card < 3; ++card) {
        cards.append(QtConcurrent::run(photoDecoderPool(), [photo] {
            PhotoBudget reply;
            int shown = 0;
            for (int index = 0; index < 4; ++index)
                shown += decodePhoto(photo, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}, &reply).has_value();
            return shown;
        }));
    }
    QList<int> shown;
    for (QFuture<int> &card : cards)
        shown.append(card.result());
    const double grown = statusMiB("VmHWM") - before;
    QVERIFY2(grown < 64, qPrintable(QStringLiteral("%1 MiB more at the peak").arg(grown)));
    QCOMPARE(shown, QList<int>({0, 0, 0}));
}

// Two progressive JPEGs of 4,000 × 3,000 pixels sampled 4:2:0 (36 MB of coefficients each
// while it decodes) on each of three cards opened together, more cards than the decoder has
// threads: every photo shows, one decoding at a time across the cards, so the process never
// grows by 64 MiB; and what the decodings freed on their workers goes back, not kept by each
// worker's heap.
void PhotoDecoderTest::costlyRepliesOnThreeCardsShareTheMemory()
{
#if KORVATH_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's allocator keeps what is freed: resident memory says nothing here");
#endif
    const QByteArray photo = sampleFlatJpeg(QSize(4000, 3000), 3, true, -1, 2);
    releaseFreedHeap();
    if (!resetPeak())
        QSKIP("the resident high-water mark cannot be reset here");
    const double before = statusMiB("VmRSS");
    QList<QFuture<QList<QImage>>> cards;
    for (int card = 0; card < 3; ++card) {
        cards.append(QtConcurrent::run(photoDecoderPool(), [photo] {
            PhotoBudget reply;
            QList<QImage> shown;
            for (int index = 0; index < 2; ++index)
                shown.append(decodePhoto(photo, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}, &reply).value_or(QImage()));
            return shown;
        }));
    }
    QList<QImage> kept;
    for (QFuture<QList<QImage>> &card : cards)
        kept += card.result();
    const double peak = statusMiB("VmHWM") - before;
    const double after = statusMiB("VmRSS") - before;
    QVERIFY2(peak < 64, qPrintable(QStringLiteral("%1 MiB more at the peak").arg(peak)));
    QVERIFY2(after < 12, qPrintable(QStringLiteral("%1 MiB still held").arg(after)));
    QCOMPARE(kept.size(), 6);
    for (const QImage &image : kept)
        QCOMPARE(image.size(), QSize(293, 220));
}

// Once a large decoding ends, the memory the client has freed goes back to the system: the
// decoding's own buffers, and what was freed below blocks still in use, where the allocator
// keeps it (as a page's pictures are freed below what came after them); a small decoding
// leaves the allocator as it is.
void PhotoDecoderTest::memoryGoesBackAfterALargeDecoding()
{
#if KORVATH_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's allocator keeps what is freed: resident memory says nothing here");
#endif
    const auto inUse = korvath::test::strandFreedHeap(32768);
    const double held = statusMiB("VmRSS");

    const QByteArray small = sampleFlatJpeg(QSize(300, 200), 3, true, -1);
    QVERIFY(decodePhotoInBackground(small, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}).result());
    QVERIFY2(statusMiB("VmRSS") > held - 16, qPrintable(QStringLiteral("%1 MiB before, %2 after").arg(held).arg(statusMiB("VmRSS"))));
    // 3 × 300 × 300 blocks of coefficients: 34.6 MB while it decodes.
    const QByteArray large = sampleFlatJpeg(QSize(2400, 2400), 3, true, -1);
    QVERIFY(decodePhotoInBackground(large, PhotoType::Jpeg, PhotoBox{QSizeF(460, 220)}).result());
    QVERIFY2(statusMiB("VmRSS") < held - 60, qPrintable(QStringLiteral("%1 MiB before, %2 after").arg(held).arg(statusMiB("VmRSS"))));
}

KORVATH_TEST_MAIN(PhotoDecoderTest)
#include "photo_decoder_test.moc"

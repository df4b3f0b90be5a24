// What decoding a photo will allocate, read from its header before any reader is given it:
// the facts of each kind the client reads, and a cost that covers what decoding it to its box
// really takes (measured as the process's peak resident memory).
#include "core/net/photo_header.h"

#include "address_sanitizer.h"
#include "core/net/photo_memory.h"
#include "core/state/heap_release.h"
#include "resident_memory.h"
#include "sample_pictures.h"
#include "test_main.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

using namespace korvath;
using namespace korvath::devserver;

namespace {

QByteArray written(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QImage filled(QSize size, QImage::Format format, QColor colour = QColor(0x16, 0x81, 0x4a))
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

QByteArray littleEndian(quint32 value, int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray riffChunk(const char *tag, const QByteArray &data)
{
    QByteArray chunk = QByteArray(tag, 4) + littleEndian(quint32(data.size()), 4) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

// An animated WebP: a canvas of `canvas` with one lossless frame of `frame` at its corner.
QByteArray animatedWebp(QSize canvas, QSize frame)
{
    const QByteArray still = written(filled(frame, QImage::Format_ARGB32, QColor(20, 130, 70, 200)), "webp", 100);
    // The still file's first chunk is its bitstream.
    const QByteArray bitstream = still.mid(12);
    QByteArray extended(1, '\x12'); // animation and alpha
    extended += QByteArray(3, '\0') + littleEndian(quint32(canvas.width() - 1), 3) + littleEndian(quint32(canvas.height() - 1), 3);
    QByteArray animation = littleEndian(0, 4) + littleEndian(0, 2);
    QByteArray frameData = littleEndian(0, 3) + littleEndian(0, 3) + littleEndian(quint32(frame.width() - 1), 3)
        + littleEndian(quint32(frame.height() - 1), 3) + littleEndian(100, 3) + QByteArray(1, '\0') + bitstream;
    const QByteArray body = QByteArray("WEBP") + riffChunk("VP8X", extended) + riffChunk("ANIM", animation)
        + riffChunk("ANMF", frameData);
    return QByteArray("RIFF") + littleEndian(quint32(body.size()), 4) + body;
}

// A GIF whose logical screen is `screen` and whose one frame (no pixels coded) is `frame`,
// with a control block saying whether a colour is transparent and whether the frame is to be
// restored.
QByteArray flatGif(QSize screen, QSize frame, bool transparent, bool restores)
{
    QByteArray bytes("GIF89a");
    bytes += littleEndian(quint32(screen.width()), 2) + littleEndian(quint32(screen.height()), 2);
    bytes += QByteArray("\x80\x00\x00", 3);                // two global colours
    bytes += QByteArray("\x16\x81\x4a\xff\xff\xff", 6);
    bytes += QByteArray("\x21\xF9\x04", 3);
    bytes += char((restores ? 3 << 2 : 0) | (transparent ? 1 : 0));
    bytes += QByteArray("\x00\x00\x01\x00", 4);
    bytes += '\x2C';
    bytes += littleEndian(0, 2) + littleEndian(0, 2);
    bytes += littleEndian(quint32(frame.width()), 2) + littleEndian(quint32(frame.height()), 2);
    bytes += '\0';
    // Codes of 3 bits: clear (4), then end (5).
    bytes += QByteArray("\x02\x01\x2C\x00\x3B", 5);
    return bytes;
}

} // namespace

using korvath::test::resetPeak;
using korvath::test::statusMiB;

class PhotoHeaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Memory is measured under the allocator's settings the client's start-up sets.
    void initTestCase() { setProcessHeapSettings(); }
    void readsWhatDecodingAllocates_data();
    void readsWhatDecodingAllocates();
    void refusesWhatTheReaderRefuses_data();
    void refusesWhatTheReaderRefuses();
    void costCoversWhatDecodingTakes_data();
    void costCoversWhatDecodingTakes();
};

void PhotoHeaderTest::readsWhatDecodingAllocates_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("held");
    const int jpeg = int(PhotoType::Jpeg);
    const int png = int(PhotoType::Png);
    const int webp = int(PhotoType::Webp);
    const int gif = int(PhotoType::Gif);
    // A sequential JPEG keeps a row of blocks at a time; a progressive one keeps every block of
    // every component: 4 × 500 × 500 blocks of 128 bytes here, from a header of a few hundred.
    QTest::newRow("sequential jpeg") << sampleFlatJpeg(QSize(4000, 4000), 4, false) << jpeg << QSize(4000, 4000) << 32
                                     << qint64(0);
    QTest::newRow("progressive four-component jpeg") << sampleFlatJpeg(QSize(4000, 4000), 4, true) << jpeg
                                                     << QSize(4000, 4000) << 32 << qint64(128'000'000);
    // Sampled 4:2:0, the chroma keeps a quarter as many blocks; each component's blocks are
    // whole units of its sampling: 126 × 126 of luma, 63 × 63 of each chroma.
    QTest::newRow("progressive 4:2:0 jpeg") << sampleFlatJpeg(QSize(1000, 1000), 3, true, -1, 2) << jpeg
                                            << QSize(1000, 1000) << 32 << qint64((126 * 126 + 2 * 63 * 63) * 128);
    // A sequential file whose first scan leaves components out is read whole first, too.
    QTest::newRow("sequential, one component a scan") << sampleFlatJpeg(QSize(800, 600), 3, false, -1, 1, false) << jpeg
                                                      << QSize(800, 600) << 32 << qint64(3 * 100 * 75 * 128);
    // Cut after its scan's components: libjpeg reads end markers for the rest and decodes.
    const QByteArray sequential = sampleFlatJpeg(QSize(300, 200), 3, false, -1);
    QTest::newRow("jpeg cut in its scan's header") << sequential.first(sequential.indexOf("\xFF\xDA") + 11) << jpeg
                                                   << QSize(300, 200) << 32 << qint64(0);
    QTest::newRow("grey jpeg") << sampleFlatJpeg(QSize(640, 480), 1, true, -1) << jpeg << QSize(640, 480) << 8
                               << qint64(80 * 60 * 128);
    QTest::newRow("jpeg by Qt") << written(filled(QSize(300, 200), QImage::Format_RGB32), "jpeg") << jpeg << QSize(300, 200)
                                << 32 << qint64(0);
    QTest::newRow("png rgb") << sampleFlatPng(QSize(460, 34782), 8, 2) << png << QSize(460, 34782) << 32 << qint64(0);
    QTest::newRow("png 16-bit rgba") << sampleFlatPng(QSize(64, 32), 16, 6) << png << QSize(64, 32) << 64 << qint64(0);
    QTest::newRow("png 16-bit grey") << sampleFlatPng(QSize(64, 32), 16, 0) << png << QSize(64, 32) << 16 << qint64(0);
    QTest::newRow("png 16-bit grey, transparent") << sampleFlatPng(QSize(64, 32), 16, 0, false, true) << png << QSize(64, 32) << 64
                                                  << qint64(0);
    QTest::newRow("png palette") << sampleFlatPng(QSize(64, 32), 8, 3) << png << QSize(64, 32) << 8 << qint64(0);
    QTest::newRow("png one-bit palette") << sampleFlatPng(QSize(64, 32), 1, 3) << png << QSize(64, 32) << 1 << qint64(0);
    QTest::newRow("png by Qt") << written(filled(QSize(30, 20), QImage::Format_ARGB32), "png") << png << QSize(30, 20) << 32
                               << qint64(0);
    QTest::newRow("webp lossy") << written(filled(QSize(300, 200), QImage::Format_RGB32), "webp", 60) << webp
                                << QSize(300, 200) << 32 << qint64(0);
    QTest::newRow("webp lossless") << written(filled(QSize(300, 200), QImage::Format_RGB32), "webp", 100) << webp
                                   << QSize(300, 200) << 32 << qint64(300 * 200 * 4);
    QTest::newRow("webp lossy with alpha") << written(filled(QSize(300, 200), QImage::Format_ARGB32, QColor(1, 2, 3, 4)), "webp", 60)
                                           << webp << QSize(300, 200) << 32 << qint64(300 * 200 * 2);
    // The canvas, not the frame.
    QTest::newRow("webp animation") << animatedWebp(QSize(1500, 1000), QSize(20, 10)) << webp << QSize(1500, 1000) << 32
                                    << qint64(1500 * 1000 * 8);
    QTest::newRow("gif") << flatGif(QSize(300, 200), QSize(300, 200), false, false) << gif << QSize(300, 200) << 32
                         << qint64(0);
    // The reader allocates the screen however small the frame (its own reading of the size
    // says the frame's extent when the screen is more than ten times the frame); the frame's
    // extent only where the screen says 0.
    QTest::newRow("gif, small frame on its screen") << flatGif(QSize(1900, 1900), QSize(10, 10), false, false) << gif
                                                    << QSize(1900, 1900) << 32 << qint64(0);
    QTest::newRow("gif, frame a tenth of its screen") << flatGif(QSize(2560, 100), QSize(10, 100), false, false) << gif
                                                      << QSize(2560, 100) << 32 << qint64(0);
    QTest::newRow("gif without a screen") << flatGif(QSize(0, 0), QSize(30, 20), false, false) << gif << QSize(30, 20) << 32
                                          << qint64(0);
    QTest::newRow("gif to be restored") << flatGif(QSize(300, 200), QSize(100, 50), true, true) << gif << QSize(300, 200) << 32
                                        << qint64(100 * 50 * 4);
}

// The size each reader allocates, the bits a pixel of it takes, and what it keeps besides,
// as read from the header; Qt's reader decodes a picture of that size from the same bytes
// (a large one: reads that size as the decoder asks it).
void PhotoHeaderTest::readsWhatDecodingAllocates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QSize, size);
    QFETCH(int, bits);
    QFETCH(qint64, held);
    const std::optional<PhotoHeader> header = readPhotoHeader(bytes, PhotoType(type));
    QVERIFY(header);
    QCOMPARE(header->size, size);
    QCOMPARE(header->bitsPerPixel, bits);
    QCOMPARE(header->heldBytes, held);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (qint64(size.width()) * size.height() <= 4'000'000)
        QCOMPARE(reader.read().size(), size);
    else if (PhotoType(type) == PhotoType::Jpeg || PhotoType(type) == PhotoType::Png)
        QCOMPARE(reader.size(), size);
}

void PhotoHeaderTest::refusesWhatTheReaderRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    const QByteArray progressive = sampleFlatJpeg(QSize(400, 300), 3, true);
    QByteArray lossless = progressive;
    lossless[lossless.indexOf("\xFF\xC2") + 1] = char(0xC3);
    QByteArray twelveBits = progressive;
    twelveBits[twelveBits.indexOf("\xFF\xC2") + 4] = char(12);
    QByteArray twoComponents = sampleFlatJpeg(QSize(400, 300), 3, true);
    twoComponents[twoComponents.indexOf("\xFF\xC2") + 9] = char(2);
    QTest::newRow("jpeg cut before its scan") << progressive.first(progressive.indexOf("\xFF\xDA")) << int(PhotoType::Jpeg);
    QTest::newRow("jpeg without a frame") << progressive.first(2) + progressive.mid(progressive.indexOf("\xFF\xC4"))
                                          << int(PhotoType::Jpeg);
    QTest::newRow("lossless jpeg") << lossless << int(PhotoType::Jpeg);
    QTest::newRow("12-bit jpeg") << twelveBits << int(PhotoType::Jpeg);
    QTest::newRow("jpeg frame whose length disagrees") << twoComponents << int(PhotoType::Jpeg);
    QTest::newRow("jpeg of no width") << sampleFlatJpeg(QSize(0, 300), 3, true) << int(PhotoType::Jpeg);
    const QByteArray png = sampleFlatPng(QSize(64, 32), 8, 2);
    QTest::newRow("png cut before its data") << png.first(png.indexOf("IDAT") - 4) << int(PhotoType::Png);
    QTest::newRow("png palette without its palette") << sampleFlatPng(QSize(64, 32), 8, 3).replace("PLTE", "pLTe") << int(PhotoType::Png);
    QTest::newRow("png of 16-bit palette") << sampleFlatPng(QSize(64, 32), 16, 3) << int(PhotoType::Png);
    QTest::newRow("png wider than libpng reads") << sampleFlatPng(QSize(1000001, 1), 8, 0) << int(PhotoType::Png);
    const QByteArray webp = written(filled(QSize(30, 20), QImage::Format_RGB32), "webp", 60);
    QTest::newRow("webp of another chunk") << webp.first(12) + QByteArray("JUNK\x04\0\0\0abcd", 12) << int(PhotoType::Webp);
    QTest::newRow("webp cut") << webp.first(20) << int(PhotoType::Webp);
    QTest::newRow("gif without a frame") << flatGif(QSize(30, 20), QSize(30, 20), false, false).first(19) + ';'
                                         << int(PhotoType::Gif);
    QTest::newRow("gif of no size") << flatGif(QSize(0, 0), QSize(0, 0), false, false) << int(PhotoType::Gif);
}

// Bytes no reader decodes have no header: the decoder refuses them unread.
void PhotoHeaderTest::refusesWhatTheReaderRefuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QVERIFY(!readPhotoHeader(bytes, PhotoType(type)));
}

void PhotoHeaderTest::costCoversWhatDecodingTakes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("fit");
    const int jpeg = int(PhotoType::Jpeg);
    const int png = int(PhotoType::Png);
    const int webp = int(PhotoType::Webp);
    const int gif = int(PhotoType::Gif);
    const QSize member(460, 220);
    const int contain = int(PhotoFit::Contain);
    const int width = int(PhotoFit::Width);
    const int cover = int(PhotoFit::Cover);
    QTest::newRow("progressive four-component jpeg") << sampleFlatJpeg(QSize(2000, 2000), 4, true, -1) << jpeg << member
                                                     << contain;
    QTest::newRow("progressive 4:2:0 jpeg") << sampleFlatJpeg(QSize(4000, 3000), 3, true, -1, 2) << jpeg << member << contain;
    QTest::newRow("wide sequential jpeg at its width") << sampleFlatJpeg(QSize(12000, 1000), 3, false, -1, 2) << jpeg
                                                       << QSize(12000, 0) << width;
    // Cut first, whole pixels kept: scaled by a power of two only, here not at all.
    QTest::newRow("sequential jpeg, covering") << sampleFlatJpeg(QSize(5000, 2500), 3, false, -1) << jpeg << QSize(150, 100)
                                               << cover;
    QTest::newRow("png rgb, row by row") << sampleFlatPng(QSize(3000, 3000), 8, 2) << png << member << contain;
    QTest::newRow("png rgb, interlaced") << sampleFlatPng(QSize(2500, 2500), 8, 2, true) << png << member << contain;
    QTest::newRow("png 16-bit rgba") << sampleFlatPng(QSize(2000, 2000), 16, 6) << png << member << contain;
    QTest::newRow("png 16-bit grey") << sampleFlatPng(QSize(2500, 2500), 16, 0) << png << member << contain;
    QTest::newRow("png palette") << sampleFlatPng(QSize(3000, 3000), 8, 3, false, true) << png << member << contain;
    QTest::newRow("webp lossy") << written(filled(QSize(3000, 2000), QImage::Format_RGB32), "webp", 60) << webp << member
                                << contain;
    QTest::newRow("webp lossless") << written(filled(QSize(2000, 2000), QImage::Format_RGB32), "webp", 100) << webp << member
                                   << contain;
    QTest::newRow("webp lossy with alpha")
        << written(filled(QSize(2000, 2000), QImage::Format_ARGB32, QColor(20, 130, 70, 200)), "webp", 60) << webp << member
        << contain;
    QTest::newRow("webp animation") << animatedWebp(QSize(2500, 2500), QSize(40, 30)) << webp << member << contain;
    QTest::newRow("gif, transparent, to be restored") << flatGif(QSize(3000, 3000), QSize(3000, 3000), true, true) << gif
                                                      << member << contain;
}

// Whatever the kind, what decoding it to its box takes at its peak (measured as the process's
// resident high-water mark over a decoding on this thread) is within the cost its header
// gives, and the cost is not so far above it that photos would be refused for nothing.
void PhotoHeaderTest::costCoversWhatDecodingTakes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QSize, box);
    QFETCH(int, fit);
    QVERIFY(readPhotoHeader(bytes, PhotoType(type)));
#if KORVATH_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's allocator keeps what is freed: resident memory says nothing here");
#endif
    PhotoMemory &memory = PhotoMemory::instance();
    releaseFreedHeap();
    if (!resetPeak())
        QSKIP("the resident high-water mark cannot be reset here");
    memory.resetPeak();
    const double before = statusMiB("VmRSS");
    const std::optional<QImage> image = decodePhoto(bytes, PhotoType(type), PhotoBox{QSizeF(box), 1, PhotoFit(fit)}, nullptr,
                                                    photoMaxStatedPixels, PhotoOrigin::Picked);
    const double taken = statusMiB("VmHWM") - before;
    // What the decoder took from the memory decodings share: the cost of this decoding.
    const double cost = memory.peakHeld() / (1024.0 * 1024.0);
    QVERIFY(image && !image->isNull());
    QVERIFY2(taken <= cost + 2, qPrintable(QStringLiteral("%1 MiB taken, %2 MiB costed").arg(taken).arg(cost)));
    QVERIFY2(cost <= 3 * taken + 16, qPrintable(QStringLiteral("%1 MiB taken, %2 MiB costed").arg(taken).arg(cost)));
}

KORVATH_TEST_MAIN(PhotoHeaderTest)
#include "photo_header_test.moc"

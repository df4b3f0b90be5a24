// Any bytes as a photo's header, read as each of the four types the client shows, and what
// decoding them would cost. The first byte chooses the type and the box; the rest are the bytes.
// Invariants:
// - readPhotoHeader never crashes and reads nothing past the bytes (the sanitiser's part);
// - a header it gives has a size of at least 1 × 1 and within its format's bounds (65,500 a
//   side for JPEG, 1,000,000 for PNG, 2^24 for WebP with fewer than 2^32 pixels, 131,070 for
//   GIF); a JPEG has 1, 3 or 4 components, a vertical sampling of 1 to 4, and, when it keeps
//   its coefficients, at least 128 bytes for each 8 × 8 block of its first component;
// - where decoding the bytes whole would cost at most 16 MiB, Qt's reader decodes no picture
//   or one of exactly the header's size (what it allocates is what the header said); for
//   JPEG and PNG its own reading of the size is the header's too;
// - where the header reader gives none, Qt's reader decodes no JPEG, PNG or GIF whose size
//   it reads as at most 1,000,000 pixels;
// - photoDecodeCost is never below the bytes of the picture kept, nor below what the reader
//   keeps whatever the size, and never overflows.
#include "core/net/photo_header.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const char *formatOf(korvath::PhotoType type)
{
    switch (type) {
    case korvath::PhotoType::Jpeg:
        return "jpeg";
    case korvath::PhotoType::Png:
        return "png";
    case korvath::PhotoType::Webp:
        return "webp";
    case korvath::PhotoType::Gif:
        return "gif";
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // Qt allocates no picture past this here; the checks decode only what the header says is
    // cheap.
    QImageReader::setAllocationLimit(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto type = korvath::PhotoType(choice & 0x03);
    const std::optional<korvath::PhotoHeader> header = korvath::readPhotoHeader(bytes, type);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatOf(type));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);

    if (!header) {
        // Nothing the header reader refuses is a picture Qt's reader gives. (WebP's reader is
        // asked nothing: it allocates an animation's canvas as it reads the size.)
        if (type != korvath::PhotoType::Webp) {
            const QSize read = reader.size();
            if (read.isValid() && qint64(read.width()) * read.height() <= 1000000)
                check(reader.read().isNull());
        }
        return 0;
    }
    const QSize stated = header->size;
    check(stated.width() >= 1 && stated.height() >= 1);
    switch (type) {
    case korvath::PhotoType::Jpeg:
        check(stated.width() <= 65500 && stated.height() <= 65500);
        check(header->components == 1 || header->components == 3 || header->components == 4);
        check(header->verticalSampling >= 1 && header->verticalSampling <= 4);
        check(header->heldBytes == 0
              || header->heldBytes >= (qint64(stated.width()) + 31) / 32 * ((qint64(stated.height()) + 31) / 32) * 128);
        break;
    case korvath::PhotoType::Png:
        check(stated.width() <= 1000000 && stated.height() <= 1000000);
        break;
    case korvath::PhotoType::Webp:
        check(stated.width() <= (1 << 24) && stated.height() <= (1 << 24));
        check(qint64(stated.width()) * stated.height() < (qint64(1) << 32));
        break;
    case korvath::PhotoType::Gif:
        check(stated.width() <= 131070 && stated.height() <= 131070);
        break;
    }
    // Decoded whole, the picture alone takes its rows at the header's bits a pixel (a 1-bit
    // picture an eighth of a byte a pixel), each padded to 32 bits.
    const qint64 whole = korvath::photoDecodeCost(*header, stated, QRect(QPoint(0, 0), stated), bytes.size());
    check(whole >= (qint64(stated.width()) * header->bitsPerPixel + 31) / 32 * 4 * stated.height() && whole > 0);
    if (whole <= 16 * 1024 * 1024) {
        if (type == korvath::PhotoType::Jpeg || type == korvath::PhotoType::Png) {
            const QSize read = reader.size();
            check(!read.isValid() || read == stated);
        }
        const QImage picture = reader.read();
        check(picture.isNull() || picture.size() == stated);
    }

    // The cost of decoding to a box of the first byte's choosing.
    const QSize box(1 + (choice >> 2) * 37, 1 + (choice >> 5) * 91);
    const QSize scaled = stated.scaled(box, Qt::KeepAspectRatio).boundedTo(stated).expandedTo(QSize(1, 1));
    const QRect kept(QPoint(0, 0), scaled);
    const qint64 cost = korvath::photoDecodeCost(*header, scaled, kept, bytes.size());
    check(cost >= qint64(scaled.width()) * scaled.height() * 4 && cost >= header->heldBytes);
    return 0;
}

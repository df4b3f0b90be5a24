#include "core/net/photo_header.h"

#include <algorithm>
#include <cmath>

namespace korvath {

namespace {

// A reader over the bytes that answers 0 past their end, so that a header cut short reads as
// zeros and is refused by the checks of its values, never read beyond.
class Bytes
{
public:
    explicit Bytes(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype size() const { return m_bytes.size(); }
    quint32 u8(qsizetype at) const { return at >= 0 && at < m_bytes.size() ? quint8(m_bytes[at]) : 0; }
    quint32 be16(qsizetype at) const { return (u8(at) << 8) | u8(at + 1); }
    quint32 be32(qsizetype at) const { return (be16(at) << 16) | be16(at + 2); }
    quint32 le16(qsizetype at) const { return u8(at) | (u8(at + 1) << 8); }
    quint32 le24(qsizetype at) const { return le16(at) | (u8(at + 2) << 16); }
    quint32 le32(qsizetype at) const { return le24(at) | (u8(at + 3) << 24); }
    bool has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && count <= m_bytes.size() - at; }
    bool tagAt(qsizetype at, const char (&tag)[5]) const { return has(at, 4) && m_bytes.sliced(at, 4) == QByteArrayView(tag, 4); }

private:
    QByteArrayView m_bytes;
};

qint64 rowBytes(qint64 width, int bits)
{
    // Qt pads a picture's rows to 32 bits.
    return (width * bits + 31) / 32 * 4;
}

qint64 pictureBytes(QSize size, int bits)
{
    return rowBytes(size.width(), bits) * size.height();
}

qint64 ceilDiv(qint64 value, qint64 by)
{
    return (value + by - 1) / by;
}

// A JPEG's frame as its start-of-frame segment gives it: the size, and the components with
// their sampling factors.
struct JpegFrame
{
    quint32 width = 0;
    quint32 height = 0;
    int count = 0;
    int horizontal[4] = {};
    int vertical[4] = {};
    bool progressive = false;
};

// A start-of-frame segment whose data starts at `body`, `length` its length field: the frame,
// or none where libjpeg refuses it.
std::optional<JpegFrame> jpegFrame(const Bytes &bytes, quint32 marker, qsizetype body, qsizetype length)
{
    if (length < 8)
        return std::nullopt;
    JpegFrame frame;
    frame.height = bytes.be16(body + 1);
    frame.width = bytes.be16(body + 3);
    frame.count = int(bytes.u8(body + 5));
    // An 8-bit library; the reader gives pictures of 1, 3 or 4 components only.
    if (bytes.u8(body) != 8 || frame.width == 0 || frame.height == 0 || frame.width > 65500 || frame.height > 65500)
        return std::nullopt;
    if ((frame.count != 1 && frame.count != 3 && frame.count != 4) || length != 8 + 3 * frame.count)
        return std::nullopt;
    for (int c = 0; c < frame.count; ++c) {
        const quint32 sampling = bytes.u8(body + 7 + 3 * c);
        frame.horizontal[c] = int(sampling >> 4);
        frame.vertical[c] = int(sampling & 0x0F);
        if (frame.horizontal[c] < 1 || frame.horizontal[c] > 4 || frame.vertical[c] < 1 || frame.vertical[c] > 4)
            return std::nullopt;
    }
    frame.progressive = marker == 0xC2 || marker == 0xCA;
    return frame;
}

// The first scan's header, its data at `body`, over the frame: the picture's header, or none
// where libjpeg refuses the scan.
std::optional<PhotoHeader> jpegScanHeader(const Bytes &bytes, const JpegFrame &frame, qsizetype body, qsizetype length)
{
    const int inScan = int(bytes.u8(body));
    if (inScan < 1 || inScan > 4 || length != 6 + 2 * inScan)
        return std::nullopt;
    const int count = frame.count;
    const int hMax = *std::max_element(frame.horizontal, frame.horizontal + count);
    const int vMax = *std::max_element(frame.vertical, frame.vertical + count);
    PhotoHeader header;
    header.type = PhotoType::Jpeg;
    header.size = QSize(int(frame.width), int(frame.height));
    header.components = count;
    header.verticalSampling = vMax;
    header.bitsPerPixel = count == 1 ? 8 : 32;
    header.scaleCopyBitsPerPixel = count == 1 ? 32 : 0;
    // A progressive file, or one whose first scan leaves components out, is read whole before
    // the first row comes out: every 8 × 8 block of every component is kept, 64 coefficients of
    // 2 bytes, whatever size the picture is decoded to.
    if (frame.progressive || inScan < count) {
        for (int c = 0; c < count; ++c) {
            const int h = frame.horizontal[c];
            const int v = frame.vertical[c];
            const qint64 across = ceilDiv(ceilDiv(qint64(frame.width) * h, 8 * hMax), h) * h;
            const qint64 down = ceilDiv(ceilDiv(qint64(frame.height) * v, 8 * vMax), v) * v;
            header.heldBytes += across * down * 128;
        }
    }
    return header;
}

// libjpeg-turbo, from the start of the file to its first scan: the frame's size and
// components, and whether the first scan holds them all. Markers it cannot decode refuse the
// file there, as libjpeg does.
std::optional<PhotoHeader> jpegHeader(const Bytes &bytes)
{
    if (bytes.u8(0) != 0xFF || bytes.u8(1) != 0xD8)
        return std::nullopt;
    qsizetype pos = 2;
    std::optional<JpegFrame> frame;
    for (;;) {
        // Bytes before a marker are passed over, as libjpeg does, with the fill bytes.
        while (pos < bytes.size() && bytes.u8(pos) != 0xFF)
            ++pos;
        while (pos < bytes.size() && bytes.u8(pos) == 0xFF)
            ++pos;
        if (pos >= bytes.size())
            return std::nullopt;
        const quint32 marker = bytes.u8(pos++);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // A second start, or the end before any scan: no picture.
        if (marker == 0xD8 || marker == 0xD9)
            return std::nullopt;
        const qsizetype length = bytes.be16(pos);
        const bool passedOver = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
        if (length < 2 && passedOver) {
            // libjpeg reads no data for a length too short to hold its own two bytes.
            pos += 2;
            continue;
        }
        // A scan's header may run past the end: Qt's source then gives libjpeg end markers for
        // the bytes missing, and a sequential picture still decodes. Its length and count are
        // what must be there.
        if (length < 2 || !bytes.has(pos, marker == 0xDA ? 3 : length))
            return std::nullopt;
        const qsizetype body = pos + 2;
        pos += length;
        switch (marker) {
        // Baseline, extended, progressive; arithmetic sequential and progressive.
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC9:
        case 0xCA:
            // One frame only.
            if (frame)
                return std::nullopt;
            frame = jpegFrame(bytes, marker, body, length);
            if (!frame)
                return std::nullopt;
            break;
        case 0xDA:
            if (!frame)
                return std::nullopt;
            return jpegScanHeader(bytes, *frame, body, length);
        // Tables, restart interval, application data, comments, line count: passed over.
        case 0xC4:
        case 0xCC:
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xFE:
            break;
        default:
            if (marker >= 0xE0 && marker <= 0xEF)
                break;
            // Lossless and hierarchical frames, and markers the library does not know.
            return std::nullopt;
        }
    }
}

// libpng as Qt sets it up: the header's size, the format the picture is read into, and
// whether it is read row by row into a smaller size.
std::optional<PhotoHeader> pngHeader(const Bytes &bytes)
{
    if (bytes.be32(8) != 13 || !bytes.tagAt(12, "IHDR"))
        return std::nullopt;
    const quint32 width = bytes.be32(16);
    const quint32 height = bytes.be32(20);
    const quint32 depth = bytes.u8(24);
    const quint32 colour = bytes.u8(25);
    const quint32 interlace = bytes.u8(28);
    // libpng's own bounds on a size it reads.
    if (width == 0 || height == 0 || width > 1000000 || height > 1000000 || interlace > 1)
        return std::nullopt;
    const bool depthFits = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
        || (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
        || ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    if (!depthFits)
        return std::nullopt;
    // The chunks before the first IDAT: whether a palette and a transparency come.
    bool palette = false;
    bool transparency = false;
    qsizetype pos = 33;
    for (;;) {
        const qint64 length = bytes.be32(pos);
        if (!bytes.has(pos, 12) || length > 0x7FFFFFFF)
            return std::nullopt;
        if (bytes.tagAt(pos + 4, "IDAT"))
            break;
        if (bytes.tagAt(pos + 4, "IEND"))
            return std::nullopt;
        palette = palette || bytes.tagAt(pos + 4, "PLTE");
        transparency = transparency || bytes.tagAt(pos + 4, "tRNS");
        if (length > bytes.size() - pos - 12)
            return std::nullopt;
        pos += 12 + length;
    }
    if (colour == 3 && !palette)
        return std::nullopt;

    PhotoHeader header;
    header.type = PhotoType::Png;
    header.size = QSize(int(width), int(height));
    // The formats Qt reads each kind into, and what a smooth scale converts them to: 32-bit
    // pictures scale as they are once premultiplied, 64-bit ones likewise.
    if (colour == 0 && depth == 1) {
        header.alpha = transparency;
        header.bitsPerPixel = 1;
        header.scaleCopyBitsPerPixel = 32;
    } else if (depth == 16 && colour == 0 && !transparency) {
        header.bitsPerPixel = 16;
        header.scaleCopyBitsPerPixel = 64;
    } else if (depth == 16) {
        // RGBA64 when there is alpha (converted to premultiplied to scale), RGBX64 otherwise.
        header.alpha = transparency || colour == 4 || colour == 6;
        header.bitsPerPixel = 64;
        header.scaleCopyBitsPerPixel = header.alpha ? 64 : 0;
    } else if (colour == 0 || colour == 3) {
        header.alpha = transparency;
        header.bitsPerPixel = depth == 1 && colour == 3 ? 1 : 8;
        header.scaleCopyBitsPerPixel = 32;
    } else {
        header.alpha = transparency || colour == 4 || colour == 6;
        header.bitsPerPixel = 32;
        header.scaleCopyBitsPerPixel = header.alpha ? 32 : 0;
        header.scalesRowByRow = interlace == 0;
    }
    return header;
}

// libwebp as Qt's reader uses it: the picture (a still one's image, an animation's canvas) is
// decoded whole and scaled afterwards.
std::optional<PhotoHeader> webpHeader(const Bytes &bytes)
{
    if (!bytes.tagAt(0, "RIFF") || !bytes.tagAt(8, "WEBP"))
        return std::nullopt;
    // The first chunk says what the file is; later chunks are walked only for a still
    // picture behind an extended header.
    qsizetype pos = 12;
    quint32 width = 0;
    quint32 height = 0;
    bool animated = false;
    bool alpha = false;
    bool lossless = false;
    bool extended = false;
    for (;;) {
        const qint64 length = bytes.le32(pos + 4);
        if (!bytes.has(pos, 8))
            return std::nullopt;
        const qsizetype body = pos + 8;
        if (bytes.tagAt(pos, "VP8 ")) {
            // A key frame, shown, with the start code; 14-bit sizes.
            if ((bytes.u8(body) & 0x01) || !(bytes.u8(body) & 0x10) || bytes.u8(body + 3) != 0x9D
                || bytes.u8(body + 4) != 0x01 || bytes.u8(body + 5) != 0x2A)
                return std::nullopt;
            if (!extended) {
                width = bytes.le16(body + 6) & 0x3FFF;
                height = bytes.le16(body + 8) & 0x3FFF;
            }
            break;
        }
        if (bytes.tagAt(pos, "VP8L")) {
            if (bytes.u8(body) != 0x2F)
                return std::nullopt;
            const quint32 bits = bytes.le32(body + 1);
            if (bits >> 29)
                return std::nullopt;
            if (!extended) {
                width = (bits & 0x3FFF) + 1;
                height = ((bits >> 14) & 0x3FFF) + 1;
                alpha = (bits >> 28) & 1;
            }
            lossless = true;
            break;
        }
        if (bytes.tagAt(pos, "VP8X") && !extended) {
            if (length < 10)
                return std::nullopt;
            const quint32 flags = bytes.u8(body);
            width = bytes.le24(body + 4) + 1;
            height = bytes.le24(body + 7) + 1;
            animated = flags & 0x02;
            alpha = flags & 0x10;
            extended = true;
            if (animated)
                break;
        } else if (!extended) {
            return std::nullopt;
        } else if (bytes.tagAt(pos, "ALPH")) {
            alpha = true;
        }
        if (length > bytes.size() - body)
            return std::nullopt;
        pos = body + length + (length & 1);
    }
    // libwebp refuses a canvas of 2^32 pixels or more.
    if (width == 0 || height == 0 || qint64(width) * height >= (qint64(1) << 32))
        return std::nullopt;

    PhotoHeader header;
    header.type = PhotoType::Webp;
    header.size = QSize(int(width), int(height));
    header.bitsPerPixel = 32;
    // A picture with alpha comes as ARGB32, premultiplied in a copy to scale.
    header.alpha = alpha || animated;
    header.scaleCopyBitsPerPixel = header.alpha ? 32 : 0;
    const qint64 pixels = qint64(width) * height;
    if (animated) {
        // The canvas, filled at once, and a frame as large as it decoded losslessly.
        header.heldBytes = pixels * 4 + pixels * 4;
    } else {
        // A lossless picture is decoded whole inside libwebp before it is copied out; an alpha
        // plane is kept whole beside a lossy one.
        header.heldBytes = lossless ? pixels * 4 : alpha ? pixels * 2 : 0;
    }
    return header;
}

// Qt's GIF reader, to the first image: it allocates the logical screen, whatever the frame
// (its own reading of the size says the frame's extent when the screen is more than ten times
// the frame), and the frame's extent where the screen says 0.
std::optional<PhotoHeader> gifHeader(const Bytes &bytes)
{
    qint64 screenWidth = bytes.le16(6);
    qint64 screenHeight = bytes.le16(8);
    const quint32 flags = bytes.u8(10);
    qsizetype pos = 13 + ((flags & 0x80) ? 3 * (2 << (flags & 0x07)) : 0);
    bool transparent = false;
    bool restores = false;
    for (;;) {
        if (!bytes.has(pos, 1))
            return std::nullopt;
        const quint32 introducer = bytes.u8(pos);
        if (introducer == 0x21) {
            const quint32 label = bytes.u8(pos + 1);
            pos += 2;
            if (label == 0xF9) {
                // A control block too short to say is taken at its worst, since the reader then
                // reads what its last one left.
                const quint32 control = bytes.u8(pos + 1);
                const bool whole = bytes.u8(pos) >= 4;
                restores = !whole || ((control >> 2) & 0x07) == 3;
                transparent = !whole || (control & 0x01);
            }
            // The reader takes a control or application extension's first block whole, even
            // an empty one; then the blocks that follow, to an empty one.
            if (label == 0xF9 || label == 0xFF)
                pos += 1 + bytes.u8(pos);
            for (;;) {
                if (!bytes.has(pos, 1))
                    return std::nullopt;
                const qsizetype block = bytes.u8(pos);
                pos += 1 + block;
                if (block == 0)
                    break;
            }
            continue;
        }
        if (introducer != 0x2C || !bytes.has(pos, 10))
            return std::nullopt;
        const qint64 left = bytes.le16(pos + 1);
        const qint64 top = bytes.le16(pos + 3);
        const qint64 frameWidth = bytes.le16(pos + 5);
        const qint64 frameHeight = bytes.le16(pos + 7);
        if (screenWidth <= 0)
            screenWidth = left + frameWidth;
        if (screenHeight <= 0)
            screenHeight = top + frameHeight;
        if (screenWidth <= 0 || screenHeight <= 0)
            return std::nullopt;
        PhotoHeader header;
        header.type = PhotoType::Gif;
        header.size = QSize(int(screenWidth), int(screenHeight));
        header.bitsPerPixel = 32;
        header.alpha = transparent;
        header.scaleCopyBitsPerPixel = transparent ? 32 : 0;
        // A frame to be restored keeps what it covers in a backing store.
        if (restores)
            header.heldBytes = std::min(frameWidth, screenWidth) * std::min(frameHeight, screenHeight) * 4;
        return header;
    }
}

// What Qt's JPEG reader allocates for the rows it decodes to, given the size and cut asked
// for: libjpeg scales by M/8 to at least the size asked for, or, when a cut can be mapped back
// to whole pixels, cuts first and scales by a power of two that keeps the cut's edges.
struct JpegOutput
{
    QSize decoded;  // what libjpeg produces a row of
    QSize picture;  // the picture allocated (the cut of it)
    bool rescaled = false;  // then scaled smoothly to the size asked for
    bool cutAfter = false;  // and cut afterwards
};

JpegOutput jpegOutput(QSize size, QSize scaled, QRect kept)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    QSize scaledSize = scaled == size ? QSize() : scaled;
    QRect scaledClip = kept.size() == scaled ? QRect() : kept;
    QRect clip;
    if (!scaledClip.isEmpty()) {
        if (scaledSize.isEmpty()) {
            clip = scaledClip;
            scaledClip = QRect();
        } else if (width % scaledSize.width() == 0 && height % scaledSize.height() == 0) {
            const qint64 x = scaledClip.x() * width / scaledSize.width();
            const qint64 y = scaledClip.y() * height / scaledSize.height();
            const qint64 w = (qint64(scaledClip.right()) + 1) * width / scaledSize.width() - x;
            const qint64 h = (qint64(scaledClip.bottom()) + 1) * height / scaledSize.height() - y;
            clip = QRect(int(x), int(y), int(w), int(h));
            scaledSize = scaledClip.size();
            scaledClip = QRect();
        }
    }
    int numerator = 1;
    int denominator = 1;
    if (!scaledSize.isEmpty()) {
        if (clip.isEmpty()) {
            const double factor = std::min(double(width) / scaledSize.width(), double(height) / scaledSize.height());
            numerator = std::clamp(int(std::ceil(8 / factor)), 1, 8);
            denominator = 8;
        } else {
            const int most = std::min(clip.width() / scaledSize.width(), clip.height() / scaledSize.height());
            denominator = most < 2 ? 1 : most < 4 ? 2 : most < 8 ? 4 : 8;
            while (denominator > 1
                   && (clip.x() % denominator || clip.y() % denominator || clip.width() % denominator
                       || clip.height() % denominator))
                denominator /= 2;
        }
    }
    // libjpeg-turbo decodes at k/8, k the least that reaches the scale asked for.
    int eighths = 1;
    while (eighths < 16 && numerator * 8 > denominator * eighths)
        ++eighths;
    const QSize decoded(int(ceilDiv(width * eighths, 8)), int(ceilDiv(height * eighths, 8)));
    const QRect whole(QPoint(0, 0), decoded);
    QRect picture = whole;
    if (!clip.isEmpty()) {
        picture = numerator == denominator
            ? clip.intersected(whole)
            : QRect(clip.x() / denominator, clip.y() / denominator, clip.width() / denominator, clip.height() / denominator)
                  .intersected(whole);
    }
    return {decoded, picture.size(), scaledSize.isValid() && scaledSize != picture.size(), !scaledClip.isEmpty()};
}

} // namespace

std::optional<PhotoHeader> readPhotoHeader(QByteArrayView bytes, PhotoType type)
{
    const Bytes reader(bytes);
    switch (type) {
    case PhotoType::Jpeg:
        return jpegHeader(reader);
    case PhotoType::Png:
        return pngHeader(reader);
    case PhotoType::Webp:
        return webpHeader(reader);
    case PhotoType::Gif:
        return gifHeader(reader);
    }
    return std::nullopt;
}

qint64 photoDecodeCost(const PhotoHeader &header, QSize scaled, const QRect &kept, qsizetype byteCount, bool transformed)
{
    // Tables, buffers and the reader itself; the bytes may be copied once.
    qint64 cost = 512 * 1024 + byteCount + header.heldBytes;
    const qint64 width = header.size.width();
    const bool cut = kept.size() != scaled;
    // 64-bit pictures stay 64-bit unless they have alpha; one scaled through a premultiplied
    // 64-bit copy has it. The copies made of the picture kept: turned or flipped, and
    // premultiplied.
    const bool scaledWide = scaled != header.size && header.scaleCopyBitsPerPixel == 64;
    const int keptBits = header.bitsPerPixel == 64 || scaledWide ? 64 : 32;
    const bool premultiplied = header.alpha || scaledWide;
    cost += (transformed ? pictureBytes(kept.size(), keptBits) : 0) + (premultiplied ? pictureBytes(kept.size(), 32) : 0);
    if (header.type == PhotoType::Jpeg) {
        const JpegOutput output = jpegOutput(header.size, scaled, kept);
        // libjpeg's rows (the sampled components around the row being made, the row's colours)
        // and Qt's row, at the width decoded.
        cost += (qint64(output.decoded.width()) + 64) * header.components * (24 * header.verticalSampling + 8);
        cost += pictureBytes(output.picture, header.bitsPerPixel);
        if (output.rescaled)
            cost += pictureBytes(output.picture, header.scaleCopyBitsPerPixel) + pictureBytes(scaled, 32);
        if (output.cutAfter)
            cost += pictureBytes(kept.size(), 32);
        return cost;
    }
    const bool rowByRow = header.scalesRowByRow && scaled != header.size && scaled.width() <= header.size.width()
        && scaled.height() <= header.size.height();
    if (rowByRow) {
        // Qt's three rows of four 32-bit sums a pixel, libpng's two rows; the picture at the
        // size asked for, cut afterwards.
        return cost + width * 40 + pictureBytes(scaled, 32) + (cut ? pictureBytes(kept.size(), 32) : 0);
    }
    // Decoded whole (with a pointer per row for libpng, and the decoder's rows), then scaled in
    // a converted copy (Qt copies a picture of fewer than 32 bits a pixel once more on the way)
    // and cut.
    const qint64 whole = pictureBytes(header.size, header.bitsPerPixel);
    cost += whole + qint64(header.size.height()) * 8 + width * 128;
    if (scaled != header.size) {
        cost += pictureBytes(header.size, header.scaleCopyBitsPerPixel) + pictureBytes(scaled, keptBits);
        if (header.bitsPerPixel < 32)
            cost += whole;
    }
    if (cut)
        cost += pictureBytes(kept.size(), keptBits);
    return cost;
}

} // namespace korvath

#pragma once

#include "core/net/photo_decoder.h"

#include <QByteArrayView>
#include <QRect>
#include <QSize>

#include <optional>

namespace korvath {

// What decoding a photo will allocate, read from its header the way the reader the client
// hands the bytes to reads it (Qt's readers over libjpeg-turbo, libpng and libwebp, and Qt's
// own GIF reader), before any of them is given the bytes.
struct PhotoHeader
{
    PhotoType type = PhotoType::Jpeg;
    // The picture the reader allocates when it decodes it whole: a GIF's screen as the reader
    // takes it, an animated WebP's canvas.
    QSize size;
    // Bits a pixel of that whole picture takes in the format the reader gives, and those of
    // the copy a smooth scale first converts it to (0: scaled as it is).
    int bitsPerPixel = 32;
    int scaleCopyBitsPerPixel = 0;
    // Whether the picture may come with alpha (premultiplied in a copy once decoded).
    bool alpha = false;
    // JPEG: the components (1, 3 or 4) and the largest vertical sampling factor.
    int components = 0;
    int verticalSampling = 1;
    // PNG: read row by row straight into the size asked for, when that is smaller both ways.
    bool scalesRowByRow = false;
    // What the reader keeps whatever size it decodes to: every coefficient of a progressive or
    // multi-scan JPEG, a lossless WebP's whole picture, a WebP's alpha plane, an animated
    // WebP's canvas, a GIF's backing store.
    qint64 heldBytes = 0;
};

// The header of bytes read as `type`; none when the reader would refuse them before decoding
// (no picture, a size of 0, a kind of the format it does not decode).
std::optional<PhotoHeader> readPhotoHeader(QByteArrayView bytes, PhotoType type);

// The most memory decoding `byteCount` bytes with this header takes at once, in bytes, when it is
// decoded to `scaled` and cut to `kept` (both in the picture's stored orientation), then turned
// or flipped by its orientation when `transformed`: what the reader holds, its working rows,
// the picture it decodes to, the copies scaling, cutting, turning and premultiplying make.
qint64 photoDecodeCost(const PhotoHeader &header, QSize scaled, const QRect &kept, qsizetype byteCount,
                       bool transformed = false);

} // namespace korvath

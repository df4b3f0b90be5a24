#pragma once

// Made-up photos for the benches: JPEGs of a given size in pixels and about a given size in
// bytes.

#include <QBuffer>
#include <QImage>

namespace korvath::bench {

// A JPEG of `size` pixels and at most `target` bytes, as near it as a quality allows: smooth
// bands with a little noise in blue, and `grain` levels of it in red and green when asked (more
// bytes a pixel), so the bytes depend on the quality. Empty when even the lowest quality is
// larger.
inline QByteArray noisyJpegNear(QSize size, qsizetype target, int seed, int grain = 0)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int extra = grain > 0 ? int((state >> 8) % quint32(grain)) : 0;
            line[x] = qRgb((x / 12 + seed * 40 + extra) % 256, (y / 9 + extra) % 256, int(state & 0x1f) + 100);
        }
    }
    const auto encoded = [&image](int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        return bytes;
    };
    // The highest quality that fits: the size grows with the quality.
    QByteArray best;
    int low = 5;
    int high = 100;
    while (low <= high) {
        const int quality = (low + high) / 2;
        QByteArray bytes = encoded(quality);
        if (bytes.size() <= target) {
            best = std::move(bytes);
            low = quality + 1;
        } else {
            high = quality - 1;
        }
    }
    return best;
}

} // namespace korvath::bench

#include "core/kit/bounded_photo.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace korvath {

std::optional<QImage> decodeBoundedPhoto(const QByteArray &bytes, int width, const QByteArray &format)
{
    if (width < 1)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!format.isEmpty()) {
        // The type the sender declared is the one read: bytes of another format are refused,
        // not handed to that format's decoder.
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
    // The size comes from the header; nothing is decoded before it is checked. That check is
    // this decoder's bound: Qt's allocation limit belongs to the whole program (and to the
    // threads decoding other pictures meanwhile), so it is left as the program has it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > boundedPhotoMaxPixels)
        return std::nullopt;
    if (size.width() > width)
        reader.setScaledSize(QSize(width, qMax(1, int(std::lround(double(size.height()) * width / size.width())))));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // A GIF's frame can be larger than its screen: the decoded picture is checked again and
    // reduced if its decoder ignored the scaled size.
    if (qint64(image.width()) * image.height() > boundedPhotoMaxPixels)
        return std::nullopt;
    if (image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

} // namespace korvath

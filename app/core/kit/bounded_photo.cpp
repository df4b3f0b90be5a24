#include "core/kit/bounded_photo.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace korvath {

namespace {

// Enough for any photo admitted here, decoded at its reduced width (and for a decoder that
// needs the full frame first); the reader refuses to allocate more.
constexpr int boundedPhotoAllocationLimitMb = 96;

} // namespace

std::optional<QImage> decodeBoundedPhoto(const QByteArray &bytes, int width)
{
    if (width < 1)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header; nothing is decoded before it is checked.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > boundedPhotoMaxPixels)
        return std::nullopt;
    QImageReader::setAllocationLimit(boundedPhotoAllocationLimitMb);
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

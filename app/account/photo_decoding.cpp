#include "account/photo_decoding.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace korvath {

namespace {

constexpr qint64 photoMaxPixels = 16000000;
constexpr int photoDecodeWidth = 1600;

} // namespace

std::optional<QImage> decodeProfilePhoto(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header; nothing is decoded before it is checked. That check is
    // this decoder's bound: Qt's allocation limit belongs to the whole program (and to the
    // threads decoding other pictures meanwhile), so it is left as the program has it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > photoMaxPixels)
        return std::nullopt;
    if (size.width() > photoDecodeWidth)
        reader.setScaledSize(QSize(photoDecodeWidth, qMax(1, int(std::lround(double(size.height()) * photoDecodeWidth / size.width())))));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Some headers understate the picture (a GIF's frame against its screen): the decoded
    // picture is checked again and reduced if its decoder ignored the scaled size.
    if (qint64(image.width()) * image.height() > photoMaxPixels)
        return std::nullopt;
    if (image.width() > photoDecodeWidth)
        image = image.scaledToWidth(photoDecodeWidth, Qt::SmoothTransformation);
    return image;
}

} // namespace korvath

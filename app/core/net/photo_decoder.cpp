#include "core/net/photo_decoder.h"

#include "core/net/photo_header.h"
#include "core/net/photo_memory.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace korvath {

namespace {

QByteArray photoFormat(PhotoType type)
{
    switch (type) {
    case PhotoType::Jpeg:
        return QByteArrayLiteral("jpeg");
    case PhotoType::Png:
        return QByteArrayLiteral("png");
    case PhotoType::Webp:
        return QByteArrayLiteral("webp");
    case PhotoType::Gif:
        return QByteArrayLiteral("gif");
    }
    return {};
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

// What a picture of `shown` pixels becomes in a box of `box` device pixels: the size it is
// scaled to and, for Cover, the part of that kept.
struct PhotoPlan
{
    QSize scaled;
    QRect kept;
};

PhotoPlan photoPlan(QSize shown, QSize box, PhotoFit fit)
{
    const double across = double(box.width()) / shown.width();
    const double down = double(box.height()) / shown.height();
    double factor = across;
    if (fit == PhotoFit::Contain)
        factor = std::min(across, down);
    else if (fit == PhotoFit::Cover)
        factor = std::max(across, down);
    factor = std::min(1.0, factor);
    const QSize scaled(std::max(1, int(std::lround(shown.width() * factor))), std::max(1, int(std::lround(shown.height() * factor))));
    QRect kept(QPoint(0, 0), scaled);
    if (fit == PhotoFit::Cover) {
        const QSize cut(std::min(scaled.width(), box.width()), std::min(scaled.height(), box.height()));
        kept = QRect(QPoint((scaled.width() - cut.width()) / 2, (scaled.height() - cut.height()) / 2), cut);
    }
    return {scaled, kept};
}

QRect transposed(const QRect &rect)
{
    return QRect(rect.y(), rect.x(), rect.height(), rect.width());
}

// A reader that reads the bytes as the type and nothing else.
class TypedReader
{
public:
    TypedReader(const QByteArray &bytes, PhotoType type)
    {
        m_buffer.setData(bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat(photoFormat(type));
        m_reader.setAutoDetectImageFormat(false);
        m_reader.setDecideFormatFromContent(false);
    }

    QImageReader &operator*() { return m_reader; }
    QImageReader *operator->() { return &m_reader; }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
};

// A photo's header as the decoder reads it and as Qt's reader reads it, when both agree and
// its size is within `maxStatedPixels`; and whether its orientation turns it a quarter, or
// turns or flips it at all.
struct StatedPhoto
{
    PhotoHeader header;
    bool turned = false;
    bool transformed = false;
};

std::optional<StatedPhoto> statedPhoto(const QByteArray &bytes, PhotoType type, qint64 maxStatedPixels)
{
    std::optional<PhotoHeader> header = readPhotoHeader(bytes, type);
    if (!header || pixelsOf(header->size) > maxStatedPixels)
        return std::nullopt;
    TypedReader reader(bytes, type);
    // Qt's WebP reader allocates an animation's canvas as it reads its size, and its GIF reader
    // says a frame's extent where it decodes the whole screen: the header read here is what
    // tells them. JPEG and PNG readers must agree with it.
    if ((type == PhotoType::Jpeg || type == PhotoType::Png) && reader->size() != header->size)
        return std::nullopt;
    const QImageIOHandler::Transformations transformation = reader->transformation();
    return StatedPhoto{*header, bool(transformation & QImageIOHandler::TransformationRotate90),
                       transformation != QImageIOHandler::TransformationNone};
}

// The picture, scaled and cut as asked (nothing asked: whole), turned by its orientation when
// `turn` says; null when it cannot be read. The reader and what it allocated are gone when this
// returns.
QImage readPhoto(const QByteArray &bytes, PhotoType type, QSize scaled, QRect kept, bool turn)
{
    TypedReader reader(bytes, type);
    reader->setAutoTransform(turn);
    if (scaled.isValid())
        reader->setScaledSize(scaled);
    if (kept.isValid())
        reader->setScaledClipRect(kept);
    return reader->read();
}

} // namespace

bool PhotoBudget::take(qint64 stated, qint64 decoded)
{
    if (stated > m_stated || decoded > m_decoded)
        return false;
    m_stated -= stated;
    m_decoded -= decoded;
    return true;
}

std::optional<PhotoType> photoTypeOfMime(QByteArrayView mime)
{
    const QByteArray type = mime.toByteArray().split(';').value(0).trimmed().toLower();
    if (type == "image/jpeg" || type == "image/jpg" || type == "image/pjpeg")
        return PhotoType::Jpeg;
    if (type == "image/png")
        return PhotoType::Png;
    if (type == "image/webp")
        return PhotoType::Webp;
    if (type == "image/gif")
        return PhotoType::Gif;
    return std::nullopt;
}

std::optional<PhotoType> photoTypeOfBytes(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xD8\xFF", 3)))
        return PhotoType::Jpeg;
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8)))
        return PhotoType::Png;
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == QByteArrayView("WEBP"))
        return PhotoType::Webp;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PhotoType::Gif;
    return std::nullopt;
}

std::optional<QImage> decodePhoto(const QByteArray &bytes, PhotoType type, const PhotoBox &box, PhotoBudget *budget,
                                  qint64 maxStatedPixels, PhotoOrigin origin)
{
    if (photoTypeOfBytes(bytes) != type)
        return std::nullopt;
    const qreal ratio = box.ratio > 0 ? box.ratio : 1.0;
    const double boxWidth = std::ceil(box.size.width() * ratio);
    const double boxHeight = box.fit == PhotoFit::Width ? double(1 << 24) : std::ceil(box.size.height() * ratio);
    if (!(boxWidth >= 1 && boxHeight >= 1))
        return std::nullopt;
    const QSize device(int(std::min<double>(boxWidth, 1 << 24)), int(std::min<double>(boxHeight, 1 << 24)));

    // The header's size, checked before a pixel is decoded. That check is this decoder's bound:
    // Qt's allocation limit belongs to the whole program (and to the threads decoding other
    // pictures meanwhile), so it is left as the program has it.
    const std::optional<StatedPhoto> stated = statedPhoto(bytes, type, maxStatedPixels);
    if (!stated)
        return std::nullopt;
    // Scaling and cutting apply to the picture as stored; the turn comes after them.
    const QSize size = stated->header.size;
    const PhotoPlan plan = photoPlan(stated->turned ? size.transposed() : size, device, box.fit);
    const QSize scaled = stated->turned ? plan.scaled.transposed() : plan.scaled;
    const QRect kept = stated->turned ? transposed(plan.kept) : plan.kept;
    if (budget && !budget->take(pixelsOf(size), pixelsOf(plan.kept.size())))
        return std::nullopt;
    // What decoding really costs, out of the memory every decoding shares.
    const std::optional<PhotoMemory::Share> share = PhotoMemory::instance().take(
        photoDecodeCost(stated->header, scaled, kept, bytes.size(), stated->transformed), origin == PhotoOrigin::Picked);
    if (!share)
        return std::nullopt;
    QImage image = readPhoto(bytes, type, scaled != size ? scaled : QSize(), kept.size() != scaled ? kept : QRect(), true);
    if (image.isNull())
        return std::nullopt;

    // Should a reader decode another size than its header says, or ignore the size asked for,
    // what was decoded is checked again and brought to the box.
    if (image.size() != plan.kept.size()) {
        if (pixelsOf(image.size()) > maxStatedPixels)
            return std::nullopt;
        const PhotoPlan again = photoPlan(image.size(), device, box.fit);
        const qint64 extra = pixelsOf(again.kept.size()) - pixelsOf(plan.kept.size());
        if (budget && extra > 0 && !budget->take(std::max<qint64>(0, pixelsOf(image.size()) - pixelsOf(size)), extra))
            return std::nullopt;
        if (again.scaled != image.size())
            image = image.scaled(again.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (again.kept.size() != again.scaled)
            image = image.copy(again.kept);
    }
    if (image.hasAlphaChannel() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

QThreadPool *photoDecoderPool()
{
    // Never destroyed: the program does not wait at its end for a decoding still running, nor
    // does one outlive the memory it shares.
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setObjectName(QStringLiteral("photo decoder"));
        threads->setMaxThreadCount(photoDecoderThreads);
        return threads;
    }();
    return pool;
}

QFuture<std::optional<QImage>> decodePhotoInBackground(QByteArray bytes, PhotoType type, PhotoBox box, PhotoOrigin origin)
{
    return QtConcurrent::run(photoDecoderPool(), [bytes = std::move(bytes), type, box, origin] {
        return decodePhoto(bytes, type, box, nullptr, photoMaxStatedPixels, origin);
    });
}

bool photoDecodesWhole(const QByteArray &bytes, PhotoType type, qint64 maxStatedPixels)
{
    if (photoTypeOfBytes(bytes) != type)
        return false;
    const std::optional<StatedPhoto> stated = statedPhoto(bytes, type, maxStatedPixels);
    if (!stated)
        return false;
    // The user's own file: decoded alone when it costs more than the budget.
    const QSize size = stated->header.size;
    const std::optional<PhotoMemory::Share> share
        = PhotoMemory::instance().take(photoDecodeCost(stated->header, size, QRect(QPoint(0, 0), size), bytes.size()), true);
    if (!share)
        return false;
    const QImage image = readPhoto(bytes, type, QSize(), QRect(), false);
    return !image.isNull() && image.size() == size;
}

} // namespace korvath

#include "core/net/upload_rules.h"

#include "core/net/photo_decoder.h"

#include <QImageReader>

#include <cstring>
#include <limits>

namespace korvath {

namespace {

// Whether a JPEG's markers lead from its start to its end-of-image marker; bytes after that
// marker (a camera's trailer) are not read.
bool uploadJpegReachesItsEnd(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    const auto at = [&bytes](qsizetype i) { return quint8(bytes[i]); };
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    while (pos < size) {
        // Stray bytes before a marker are passed over, as the decoder does.
        const void *mark = std::memchr(bytes.data() + pos, 0xFF, size_t(size - pos));
        if (!mark)
            return false;
        pos = static_cast<const char *>(mark) - bytes.data();
        while (pos < size && at(pos) == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const quint8 marker = at(pos++);
        if (marker == 0xD9)
            return true;
        if (marker == 0xD8)
            return false;
        // A stuffed zero is one more stray byte; restart markers and TEM stand alone.
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (pos + 2 > size)
            return false;
        const qsizetype length = (qsizetype(at(pos)) << 8) | at(pos + 1);
        if (length < 2 || length > size - pos)
            return false;
        pos += length;
        if (marker != 0xDA)
            continue;
        // A scan's coded data runs to the next marker that is not a stuffed zero or a restart.
        for (;;) {
            const void *found = std::memchr(bytes.data() + pos, 0xFF, size_t(size - pos));
            if (!found)
                return false;
            pos = static_cast<const char *>(found) - bytes.data();
            if (pos + 1 >= size)
                return false;
            const quint8 next = at(pos + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else if (next == 0xFF)
                ++pos;
            else
                break;
        }
    }
    return false;
}

} // namespace

bool profileImageSizeAllowed(qsizetype size)
{
    return size >= 1 && size <= kProfileImageMaxBytes;
}

bool cmsImageSizeAllowed(qsizetype size)
{
    return size >= 1 && size <= kCmsImageMaxBytes;
}

bool cmsFolderPathAllowed(const QString &path)
{
    return path.size() <= kCmsFolderPathMaxLength && !path.contains(u'\r') && !path.contains(u'\n');
}

bool documentSizeAllowed(qsizetype size)
{
    return size >= 1 && size <= kDocumentMaxBytes;
}

bool documentMetadataAllowed(const QByteArray &metadataJsonUtf8)
{
    return metadataJsonUtf8.size() <= kDocumentMetadataMaxBytes;
}

bool pictureDecodesWhole(const QByteArray &bytes)
{
    // No upload takes a GIF: refused by its signature, before a frame is decoded.
    const std::optional<PhotoType> type = photoTypeOfBytes(bytes);
    if (!type || *type == PhotoType::Gif)
        return false;
    // The whole picture is decoded: as large as the program's allocation limit lets Qt decode
    // one at four bytes a pixel.
    const int limitMegabytes = QImageReader::allocationLimit();
    const qint64 most = limitMegabytes > 0 ? qint64(limitMegabytes) * 1024 * 1024 / 4 : std::numeric_limits<qint64>::max();
    if (!photoDecodesWhole(bytes, *type, most))
        return false;
    return *type != PhotoType::Jpeg || uploadJpegReachesItsEnd(bytes);
}

std::optional<QByteArray> cmsImageContentType(const QString &extension)
{
    if (extension == QLatin1String("jpg"))
        return QByteArrayLiteral("image/jpeg");
    if (extension == QLatin1String("png"))
        return QByteArrayLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QByteArrayLiteral("image/webp");
    return std::nullopt;
}

std::optional<QString> documentExtension(const QString &contentType)
{
    if (contentType == QLatin1String("application/pdf"))
        return QStringLiteral("pdf");
    if (contentType == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (contentType == QLatin1String("image/jpeg"))
        return QStringLiteral("jpg");
    return std::nullopt;
}

std::optional<QString> documentExtension(const QJsonObject &metadata)
{
    const QJsonValue type = metadata.value(QLatin1String("data")).toObject().value(QLatin1String("contentType"));
    if (!type.isString())
        return std::nullopt;
    return documentExtension(type.toString());
}

} // namespace korvath

#include "core/net/upload_rules.h"

namespace korvath {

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

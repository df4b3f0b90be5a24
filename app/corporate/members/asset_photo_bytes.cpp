/*
 * Turns the Base64 data URLs of server replies into bytes and then into pictures. Both photo kinds
 * pass through photoDataUrlBytes and differ only in the media types they accept. The decode
 * functions hand the checked bytes to decodePhoto and answer a failure with a null image.
 */
#include "corporate/members/asset_photo_bytes.h"


#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

std::optional<QByteArray> photoDataUrlBytes(const QJsonValue &value, const QStringList &mediaTypes)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Tested before any decoding. The largest accepted photo, 524288 bytes, takes 699052 Base64
    // characters, so it fits with its prefix.
    if (text.size() > 720000)
        return std::nullopt;
    const bool typed = std::any_of(mediaTypes.cbegin(), mediaTypes.cend(), [&text](const QString &type) {
        return text.startsWith(u"data:"_s + type + u";base64,"_s);
    });
    if (!typed)
        return std::nullopt;
    // Only the alphabet and the final padding, to the text's very end.
    static const QRegularExpression base64(uR"(\A[A-Za-z0-9+/]*={0,2}\z)"_s);
    const QString encoded = text.mid(text.indexOf(u',') + 1);
    // The pattern alone would let "QUI" through, three characters without padding; the length test
    // refuses it.
    if (!base64.match(encoded).hasMatch() || encoded.size() % 4 != 0)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > 524288)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> assetPhotoBytes(const QJsonValue &value)
{
    static const QStringList jpeg{u"image/jpeg"_s};
    return photoDataUrlBytes(value, jpeg);
}

PhotoBox assetPhotoBox(qreal ratio)
{
    // A ratio of zero or less counts as 1. Only the width is divided: at ratio 2 the box is 400 by
    // 170.
    const qreal device = ratio > 0 ? ratio : 1.0;
    return PhotoBox{QSizeF(assetPhotoWidth / device, assetPhotoHeight), device, PhotoFit::Contain};
}

QImage decodeAssetPhoto(const QJsonValue &dataUrl, const PhotoBox &box, PhotoBudget *budget, bool *hadBytes)
{
    const std::optional<QByteArray> bytes = assetPhotoBytes(dataUrl);
    // Written before the early return, so the caller gets an answer in both cases.
    if (hadBytes)
        *hadBytes = bytes.has_value();
    if (!bytes)
        return {};
    return decodePhoto(*bytes, PhotoType::Jpeg, box, budget).value_or(QImage());
}

const QStringList &memberPhotoTypes()
{
    static const QStringList types{u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s};
    return types;
}

std::optional<QByteArray> memberPhotoBytes(const QJsonValue &value)
{
    return photoDataUrlBytes(value, memberPhotoTypes());
}

std::optional<PhotoType> photoDataUrlType(const QJsonValue &value)
{
    const QString text = value.toString();
    if (!text.startsWith(u"data:"_s))
        return std::nullopt;
    const qsizetype end = text.indexOf(u';');
    if (end < 0)
        return std::nullopt;
    // "data:" takes 5 characters. In "data:image/png;base64,…" the semicolon is at 14, which
    // leaves the 9 characters "image/png".
    return photoTypeOfMime(text.sliced(5, end - 5).toLatin1());
}

QList<QImage> decodeMemberPhotos(const QJsonValue &reply, const PhotoBox &box)
{
    QList<QImage> photos;
    PhotoBudget budget;
    for (const QJsonValue &item : reply.toArray()) {
        const QJsonValue dataUrl = item.toObject().value(u"dataUrl"_s);
        const std::optional<QByteArray> bytes = memberPhotoBytes(dataUrl);
        const std::optional<PhotoType> type = photoDataUrlType(dataUrl);
        std::optional<QImage> photo;
        if (bytes && type)
            photo = decodePhoto(*bytes, *type, box, &budget);
        // Appended even on failure, so picture n belongs to item n of the reply.
        photos.append(photo.value_or(QImage()));
    }
    return photos;
}

} // namespace korvath

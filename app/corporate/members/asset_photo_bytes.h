#pragma once

#include "core/net/photo_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>

namespace korvath {

// The bytes of a photo's data URL: a text of at most 720,000 characters that begins
// "data:<type>;base64," for one of `mediaTypes` and whose Base64 (strict, to the text's end)
// decodes to 1 to 524,288 bytes. None for anything else. Safe off the UI thread.
std::optional<QByteArray> photoDataUrlBytes(const QJsonValue &value, const QStringList &mediaTypes);

// The picture type a data URL declares ("data:image/jpeg;…" is JPEG), the one its bytes are
// read as; none for a text that declares none the client reads.
std::optional<PhotoType> photoDataUrlType(const QJsonValue &value);

// An asset photo of the staff file: JPEG only.
std::optional<QByteArray> assetPhotoBytes(const QJsonValue &value);
// The box the staff file draws an asset photo in at a device pixel ratio: 800 device pixels
// wide at most and 170 high.
inline constexpr int assetPhotoWidth = 800;
inline constexpr int assetPhotoHeight = 170;
PhotoBox assetPhotoBox(qreal ratio);
// One staff asset photo's data URL decoded as JPEG to `box`, within the reply's budget when
// given: a null picture when there is none, with `hadBytes` telling whether the data URL gave
// bytes at all. On the photo decoder's pool, as decodePhoto.
QImage decodeAssetPhoto(const QJsonValue &dataUrl, const PhotoBox &box, PhotoBudget *budget = nullptr,
                        bool *hadBytes = nullptr);

// The photo types a shareholder's asset page shows: JPEG, PNG and WebP.
const QStringList &memberPhotoTypes();
std::optional<QByteArray> memberPhotoBytes(const QJsonValue &value);
// The photos of a members' asset reply (a list of {"dataUrl"}), each decoded as its declared
// type to the box it is drawn in, the whole reply within one PhotoBudget: a null image where
// the data URL or its bytes cannot be shown, or the reply's budget is spent. On the photo
// decoder's pool, as decodePhoto.
QList<QImage> decodeMemberPhotos(const QJsonValue &reply, const PhotoBox &box);

} // namespace korvath

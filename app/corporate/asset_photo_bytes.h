#pragma once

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

// The image format a data URL declares ("jpeg" for "data:image/jpeg;…"), for the decoder to
// read the bytes as; empty for a text that declares none.
QByteArray photoDataUrlFormat(const QJsonValue &value);

// An asset photo of the staff file: JPEG only.
std::optional<QByteArray> assetPhotoBytes(const QJsonValue &value);

// The photo types a shareholder's asset page shows: JPEG, PNG and WebP.
const QStringList &memberPhotoTypes();
std::optional<QByteArray> memberPhotoBytes(const QJsonValue &value);
// The photos of a members' asset reply (a list of {"dataUrl"}), each decoded with the bounded
// decoder at `width`: a null image where the data URL or its bytes cannot be shown. Safe off
// the UI thread.
QList<QImage> decodeMemberPhotos(const QJsonValue &reply, int width);

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace korvath {

// The bytes of a photo's data URL: a text of at most 720,000 characters that begins
// "data:<type>;base64," for one of `mediaTypes` and whose Base64 (strict, to the text's end)
// decodes to 1 to 524,288 bytes. None for anything else. Safe off the UI thread.
std::optional<QByteArray> photoDataUrlBytes(const QJsonValue &value, const QStringList &mediaTypes);

// An asset photo of the staff file: JPEG only.
std::optional<QByteArray> assetPhotoBytes(const QJsonValue &value);

// The photo types a shareholder's asset page shows: JPEG, PNG and WebP.
const QStringList &memberPhotoTypes();
std::optional<QByteArray> memberPhotoBytes(const QJsonValue &value);

} // namespace korvath

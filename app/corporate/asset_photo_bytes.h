#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace korvath {

// The bytes of an asset photo's data URL: a text of at most 720,000 characters that begins
// "data:image/jpeg;base64," and whose Base64 (strict, to the text's end) decodes to 1 to
// 524,288 bytes. None for anything else. Safe off the UI thread.
std::optional<QByteArray> assetPhotoBytes(const QJsonValue &value);

} // namespace korvath

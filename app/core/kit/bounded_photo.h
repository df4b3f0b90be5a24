#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace korvath {

// Photo bytes from outside (a picked file, a server's data URL) decoded without trusting them:
// the size is read from the header first and more than boundedPhotoMaxPixels is refused before
// any pixel is decoded; a photo wider than `width` is decoded at that width, and the decoded
// picture is checked again, since some headers understate it. With a `format` ("jpeg", "png",
// "webp"), only that format's decoder reads the bytes, whatever they look like. None for a
// refused or unreadable file. Safe off the UI thread.
inline constexpr qint64 boundedPhotoMaxPixels = 16000000;
std::optional<QImage> decodeBoundedPhoto(const QByteArray &bytes, int width, const QByteArray &format = {});

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace korvath {

// A picked photo decoded for framing: its size is read from the header first and more than
// 16,000,000 pixels is refused before any pixel is decoded; a photo wider than 1,600 pixels is
// decoded at that width. None for a refused or unreadable file.
std::optional<QImage> decodeProfilePhoto(const QByteArray &bytes);

} // namespace korvath

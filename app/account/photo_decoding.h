#pragma once

#include "core/kit/bounded_photo.h"

namespace korvath {

// A picked photo decoded for framing: the guarded decoding with the profile's width of 1,600
// pixels (and its limit of 16,000,000 pixels in the header).
inline std::optional<QImage> decodeProfilePhoto(const QByteArray &bytes)
{
    return decodeBoundedPhoto(bytes, 1600);
}

} // namespace korvath

#pragma once

#include "core/net/photo_decoder.h"

namespace korvath {

// A picked photo decoded for framing: as the JPEG, PNG or WebP its signature names (the picker
// found it to agree with the file's name), at most 1,600 pixels wide, within the decoder's
// limit of 16,000,000 pixels in the header; the user's own file, decoded alone if it must. On
// the decoder's pool, as decodePhoto.
inline std::optional<QImage> decodeProfilePhoto(const QByteArray &bytes)
{
    const std::optional<PhotoType> type = photoTypeOfBytes(bytes);
    if (!type || *type == PhotoType::Gif)
        return std::nullopt;
    return decodePhoto(bytes, *type, PhotoBox{QSizeF(1600, 0), 1, PhotoFit::Width}, nullptr, photoMaxStatedPixels,
                       PhotoOrigin::Picked);
}

} // namespace korvath

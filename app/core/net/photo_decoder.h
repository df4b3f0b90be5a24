#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QImage>
#include <QSizeF>

#include <optional>

class QThreadPool;

namespace korvath {

// The picture types the client shows. Bytes are read only by the decoder of the type they are
// declared as (and must begin with that type's signature): a file of another format under the
// name is refused, never handed to its own format's decoder.
enum class PhotoType { Jpeg, Png, Webp, Gif };

// The type a MIME type names ("image/jpeg", "image/png", "image/webp", "image/gif"; "image/jpg"
// and "image/pjpeg" too), parameters and case aside; none for any other.
std::optional<PhotoType> photoTypeOfMime(QByteArrayView mime);
// The type whose signature the bytes begin with: for bytes whose sender declares no type (a
// captcha), and for a picked file whose name and signature were found to agree.
std::optional<PhotoType> photoTypeOfBytes(QByteArrayView bytes);

// How a picture fills the box it is drawn in. A picture is never enlarged.
enum class PhotoFit {
    Contain, // whole, inside the box
    Cover,   // covering the box, cut to it about the centre
    Width,   // at most the box's width, the height following the picture
};

struct PhotoBox
{
    QSizeF size;     // logical pixels; Width reads only the width
    qreal ratio = 1; // device pixels per logical pixel: decoded at size × ratio, the picture carries it
    PhotoFit fit = PhotoFit::Contain;
};

// A photo's header may state at most this many pixels; more is refused before any pixel is
// decoded. (What decoding one really costs is bounded besides, by the memory decodings share.)
inline constexpr qint64 photoMaxStatedPixels = 16'000'000;

// What the photos of one reply may take together: the pixels their headers state (what their
// readers allocate) and the pixels decoded (what is kept). Each photo takes its share before it
// is decoded, in the reply's order; a photo that would pass either bound is refused, so the
// memory and time a reply costs stay bounded whatever it holds.
class PhotoBudget
{
public:
    static constexpr qint64 replyStatedPixels = 64'000'000;
    static constexpr qint64 replyDecodedPixels = 8'000'000;

    PhotoBudget(qint64 statedPixels = replyStatedPixels, qint64 decodedPixels = replyDecodedPixels)
        : m_stated(statedPixels), m_decoded(decodedPixels)
    {
    }

    // Takes both shares, or neither when either is more than what is left.
    bool take(qint64 stated, qint64 decoded);
    qint64 statedLeft() const { return m_stated; }
    qint64 decodedLeft() const { return m_decoded; }

private:
    qint64 m_stated;
    qint64 m_decoded;
};

// Where a photo's bytes come from, which says what becomes of one whose decoding alone would
// cost more than all the memory the process's photo decodings share.
enum class PhotoOrigin {
    Received, // from a server: refused
    Picked,   // the user's own file, chosen just now: decoded alone, once nothing else decodes
};

// The threads photos are decoded on: a pool of the decoder's own, apart from Qt's shared pool,
// which Qt's scaling and conversion need free while a decoding waits for them. Two: a decoding
// of a large picture and one of a small picture beside it, since what runs at once is bound by
// the memory the decodings share anyway, and every further thread keeps a stack and a heap of
// its own resident; decodings past them wait in the pool's queue, not on threads of their own.
inline constexpr int photoDecoderThreads = 2;
QThreadPool *photoDecoderPool();

// The one way the client decodes a photo from outside (a server's reply, a data URL, a picked
// file). Read as `type` only; the size its header states is checked against `maxStatedPixels`
// (and the budget, when given) before anything is decoded, and what decoding it will really
// cost (the reader's own buffers included) is taken from the memory every decoding in the
// process shares (PhotoMemory), waiting for room when other decodings hold it; decoded at the
// size it is drawn at in `box` (turned as its EXIF orientation says), checked again after
// decoding should a reader decode another size, and carrying the box's ratio. None for a
// refused or unreadable file. Call it on the decoder's pool (decodePhotoInBackground, or
// QtConcurrent::run(photoDecoderPool(), …) for work that decodes), since it may wait; on a
// worker of Qt's shared pool it is refused.
std::optional<QImage> decodePhoto(const QByteArray &bytes, PhotoType type, const PhotoBox &box,
                                  PhotoBudget *budget = nullptr, qint64 maxStatedPixels = photoMaxStatedPixels,
                                  PhotoOrigin origin = PhotoOrigin::Received);
QFuture<std::optional<QImage>> decodePhotoInBackground(QByteArray bytes, PhotoType type, PhotoBox box,
                                                       PhotoOrigin origin = PhotoOrigin::Received);

// Whether the bytes decode as `type` to the very size their header states, with no error: a
// file that only begins like a picture, or one cut short, does not. The check of the user's
// file before it is uploaded; it decodes the whole picture, so the header may state at most
// `maxStatedPixels`, and it counts as a picked photo in the memory decodings share. A large
// picture takes longer than a frame, and it may wait for the memory: call it on the decoder's
// pool, never on the UI thread.
bool photoDecodesWhole(const QByteArray &bytes, PhotoType type, qint64 maxStatedPixels);

} // namespace korvath

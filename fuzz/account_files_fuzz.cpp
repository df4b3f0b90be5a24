// Any bytes as a file the user picked for the profile picture (or a private document).
// The first byte chooses the name's extension and the use; the rest is the file. Invariants:
// - checkedPrivateFile accepts only 1 to 2 MiB (images) or 8 MiB (documents), an extension
//   of the use, leading bytes that match it and, for a picture, one that decodes whole; it
//   throws PortalFailure for everything else;
// - pictureDecodesWhole accepts only JPEG, PNG or WebP bytes (never a GIF) that Qt decodes at
//   the size their header states, and a JPEG only with its end-of-image marker;
// - decodeProfilePhoto (the one photo decoder, as the JPEG, PNG or WebP the signature names, at
//   most 1,600 pixels wide) never crashes, never returns an image wider than 1,600 pixels or
//   from bytes of another signature, and leaves Qt's program-wide allocation limit as it was;
// - a refused file's bytes are zeroed before the refusal leaves (the wipe watch sees a buffer
//   of the file's size, all zeros).
#include "account/photo_decoding.h"
#include "core/kit/private_files.h"
#include "core/net/byte_wipe.h"
#include "core/net/portal_failure.h"
#include "core/net/upload_rules.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString fuzzNames[] = {u"a.png"_s, u"a.JPG"_s, u"a.jpeg"_s, u"a.webp"_s, u"a.pdf"_s, u"a"_s, u"a.gif"_s, u".png"_s};

// The last buffer the wipe zeroed: its size and whether it was all zeros.
qsizetype wipedSize = -1;
bool wipedZero = false;

void watchWipe(const char *data, qsizetype size)
{
    wipedSize = size;
    wipedZero = std::all_of(data, data + size, [](char c) { return c == 0; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool imageOnly = data[0] & 0x80;
    const QString name = fuzzNames[data[0] & 0x07];
    korvath::wipeWatch() = watchWipe;
    try {
        wipedSize = -1;
        // A copy of its own, as the picker's read gives: the check is its only holder.
        QByteArray picked(bytes.constData(), bytes.size());
        const korvath::PickedPrivateFile file = korvath::checkedPrivateFile(std::move(picked), name, imageOnly);
        check(!file.bytes.isEmpty() && file.bytes.size() <= (imageOnly ? 2097152 : 8388608));
        check(file.contentType == u"image/png"_s || file.contentType == u"image/jpeg"_s || file.contentType == u"image/webp"_s
              || (!imageOnly && file.contentType == u"application/pdf"_s));
        check(!imageOnly || file.contentType != u"application/pdf"_s);
        if (file.contentType == u"image/png"_s)
            check(file.bytes.startsWith("\x89PNG"));
        if (file.contentType.startsWith(u"image/"_s))
            check(korvath::pictureDecodesWhole(file.bytes));
    } catch (const korvath::PortalFailure &) {
        check(bytes.isEmpty() || (wipedSize == bytes.size() && wipedZero));
    }
    if (korvath::pictureDecodesWhole(bytes)) {
        const std::optional<korvath::PhotoType> type = korvath::photoTypeOfBytes(bytes);
        check(type && *type != korvath::PhotoType::Gif);
        const QImage image = QImage::fromData(bytes);
        check(!image.isNull());
        if (bytes.startsWith("\xFF\xD8"))
            check(bytes.contains("\xFF\xD9"));
    }
    const int limit = QImageReader::allocationLimit();
    if (const std::optional<QImage> image = korvath::decodeProfilePhoto(bytes)) {
        check(!image->isNull());
        check(image->width() <= 1600);
        const std::optional<korvath::PhotoType> type = korvath::photoTypeOfBytes(bytes);
        check(type && *type != korvath::PhotoType::Gif);
    }
    check(QImageReader::allocationLimit() == limit);
    return 0;
}

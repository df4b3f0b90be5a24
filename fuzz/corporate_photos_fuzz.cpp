// Any bytes as an asset photo of the corporate register: the first byte chooses whether the
// rest is the reply's "dataUrl" text itself or the bytes inside a data URL of one of the
// members' types (JPEG, PNG, WebP, picked by the first byte too); the bytes are also decoded as
// a picture the way the file page, the members' asset photos and the profile photo decode them.
// Invariants:
// - assetPhotoBytes gives none for a text over 720,000 characters or without the JPEG data
//   URL prefix, and otherwise 1 to 524,288 bytes; for a data URL made from bytes within the
//   limits it gives exactly those bytes back;
// - memberPhotoBytes keeps the same limits for the JPEG, PNG and WebP prefixes only, gives
//   every JPEG data URL's bytes that assetPhotoBytes gives, and the member photo list holds
//   one entry per photo, each null or a picture within the width;
// - decodeBoundedPhoto never crashes, never returns an image wider than the width asked for
//   or of more than 16,000,000 pixels.
#include "core/kit/bounded_photo.h"
#include "corporate/asset_photo_bytes.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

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

void checkDecoded(const QByteArray &bytes, int width)
{
    if (const std::optional<QImage> image = korvath::decodeBoundedPhoto(bytes, width)) {
        check(!image->isNull());
        check(image->width() <= width);
        check(qint64(image->width()) * image->height() <= korvath::boundedPhotoMaxPixels);
    }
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
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString prefix = u"data:image/jpeg;base64,"_s;
    const QStringList &types = korvath::memberPhotoTypes();
    const QString memberPrefix = u"data:"_s + types.at((data[0] >> 2) % types.size()) + u";base64,"_s;
    QString text;
    if (data[0] & 0x01) {
        text = memberPrefix + QString::fromLatin1(rest.toBase64());
    } else {
        text = QString::fromUtf8(rest);
    }
    const std::optional<QByteArray> bytes = korvath::assetPhotoBytes(QJsonValue(text));
    if (bytes) {
        check(text.size() <= 720000 && text.startsWith(prefix));
        check(!bytes->isEmpty() && bytes->size() <= 524288);
        checkDecoded(*bytes, 800);
    }
    const std::optional<QByteArray> memberBytes = korvath::memberPhotoBytes(QJsonValue(text));
    if (memberBytes) {
        check(text.size() <= 720000);
        check(std::any_of(types.cbegin(), types.cend(),
                          [&text](const QString &type) { return text.startsWith(u"data:"_s + type + u";base64,"_s); }));
        check(!memberBytes->isEmpty() && memberBytes->size() <= 524288);
    }
    if (bytes)
        check(memberBytes && *memberBytes == *bytes);
    if ((data[0] & 0x01) && !rest.isEmpty() && text.size() <= 720000) {
        check(memberBytes && *memberBytes == rest);
        check(bool(bytes) == (memberPrefix == prefix));
    }
    const QList<QImage> photos = korvath::decodeMemberPhotos(
        QJsonArray{QJsonObject{{u"dataUrl"_s, text}}, QJsonObject{}, QJsonObject{{u"dataUrl"_s, 7}}}, 460);
    check(photos.size() == 3 && photos.at(1).isNull() && photos.at(2).isNull());
    if (!photos.at(0).isNull())
        check(memberBytes && photos.at(0).width() <= 460);
    checkDecoded(rest, (data[0] & 0x02) ? 1600 : 800);
    return 0;
}

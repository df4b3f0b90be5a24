// Any bytes as the photos of the corporate area, decoded as the pages decode them. The first
// byte chooses whether the rest is a reply's "dataUrl" text itself or the bytes inside a data
// URL of one of the members' types (JPEG, PNG, WebP), the screen's pixel ratio, and how the
// bytes are also read straight through the one photo decoder (declared type and fit).
// Invariants:
// - assetPhotoBytes gives none for a text over 720,000 characters or without the JPEG data
//   URL prefix, and otherwise 1 to 524,288 bytes; for a data URL made from bytes within the
//   limits it gives exactly those bytes back;
// - memberPhotoBytes keeps the same limits for the JPEG, PNG and WebP prefixes only, and gives
//   every JPEG data URL's bytes that assetPhotoBytes gives;
// - the staff file's photo (decodeAssetPhoto) is null or within its box (800 device pixels
//   wide, 170 logical high) and carries the ratio;
// - a members' reply gives one entry per photo, each null or within the 460 × 220 box at the
//   ratio, and all of them together hold no more pixels than one reply's budget allows;
// - decodePhoto never crashes; what it gives fits the box as its fit says, holds at most
//   16,000,000 pixels and carries the ratio; bytes without the declared type's signature give
//   none.
#include "core/net/photo_decoder.h"
#include "corporate/members/asset_photo_bytes.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether a decoded picture fits its box as the fit says.
void checkFits(const QImage &image, const korvath::PhotoBox &box)
{
    check(!image.isNull());
    check(image.devicePixelRatio() == box.ratio);
    check(qint64(image.width()) * image.height() <= korvath::photoMaxStatedPixels);
    check(image.width() <= std::ceil(box.size.width() * box.ratio));
    if (box.fit != korvath::PhotoFit::Width)
        check(image.height() <= std::ceil(box.size.height() * box.ratio));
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
    const quint8 choice = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString prefix = u"data:image/jpeg;base64,"_s;
    const QStringList &types = korvath::memberPhotoTypes();
    const QString memberPrefix = u"data:"_s + types.at((choice >> 2) % types.size()) + u";base64,"_s;
    const qreal ratio = (choice & 0x10) ? 2.0 : 1.0;
    QString text;
    if (choice & 0x01) {
        text = memberPrefix + QString::fromLatin1(rest.toBase64());
    } else {
        text = QString::fromUtf8(rest);
    }
    const std::optional<QByteArray> bytes = korvath::assetPhotoBytes(QJsonValue(text));
    if (bytes) {
        check(text.size() <= 720000 && text.startsWith(prefix));
        check(!bytes->isEmpty() && bytes->size() <= 524288);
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
    if ((choice & 0x01) && !rest.isEmpty() && text.size() <= 720000) {
        check(memberBytes && *memberBytes == rest);
        check(bool(bytes) == (memberPrefix == prefix));
    }

    // The staff file's photo.
    const korvath::PhotoBox assetBox = korvath::assetPhotoBox(ratio);
    bool hadBytes = false;
    const QImage asset = korvath::decodeAssetPhoto(QJsonValue(text), assetBox, nullptr, &hadBytes);
    check(hadBytes == bool(bytes));
    if (!asset.isNull())
        checkFits(asset, assetBox);

    // A members' reply: the photo four times over, beside entries that hold none.
    const korvath::PhotoBox memberBox{QSizeF(460, 220), ratio, korvath::PhotoFit::Contain};
    const QJsonObject photo{{u"dataUrl"_s, text}};
    const QList<QImage> photos = korvath::decodeMemberPhotos(
        QJsonArray{photo, QJsonObject{}, photo, QJsonObject{{u"dataUrl"_s, 7}}, photo, photo}, memberBox);
    check(photos.size() == 6 && photos.at(1).isNull() && photos.at(3).isNull());
    qint64 decodedPixels = 0;
    for (const QImage &decoded : photos) {
        if (decoded.isNull())
            continue;
        check(bool(memberBytes));
        checkFits(decoded, memberBox);
        decodedPixels += qint64(decoded.width()) * decoded.height();
    }
    check(decodedPixels <= korvath::PhotoBudget::replyDecodedPixels);

    // The bytes straight through the decoder, as one declared type, in one fit.
    const korvath::PhotoType type = korvath::PhotoType((choice >> 5) & 0x03);
    const korvath::PhotoFit fits[] = {korvath::PhotoFit::Contain, korvath::PhotoFit::Cover, korvath::PhotoFit::Width};
    const korvath::PhotoBox box{QSizeF(120, 90), ratio, fits[(choice >> 1) % 3]};
    if (const std::optional<QImage> image = korvath::decodePhoto(rest, type, box)) {
        check(korvath::photoTypeOfBytes(rest) == type);
        checkFits(*image, box);
    }
    return 0;
}

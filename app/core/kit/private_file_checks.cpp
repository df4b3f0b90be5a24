// The checks of a picked private file, apart from the host call so they can be fuzzed alone.
#include "core/kit/private_files.h"

#include "core/net/byte_wipe.h"
#include "core/net/portal_failure.h"
#include "core/net/upload_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString overLimit = u"حجم فایل بیش از سقف مجاز است."_s;
const QString badSize = u"حجم فایل معتبر نیست."_s;
const QString badType = u"فایل PDF، JPEG یا PNG انتخاب کنید."_s;
const QString badSignature = u"ساختار فایل با نوع آن مطابقت ندارد."_s;

// Callers refuse only sizes above this value, so an image of exactly 2097152 bytes still passes.
qint64 privateFileLimit(bool imageOnly)
{
    return imageOnly ? privateImageLimit : privateDocumentLimit;
}

// Expects the extension in lower case, without its dot. Null means the use does not take that
// type: PDF is for documents only, WebP for images only.
std::optional<QString> privateContentType(const QString &extension, bool imageOnly)
{
    if (extension == u"pdf"_s)
        return imageOnly ? std::nullopt : std::optional<QString>(u"application/pdf"_s);
    if (extension == u"png"_s)
        return u"image/png"_s;
    if (extension == u"jpg"_s || extension == u"jpeg"_s)
        return u"image/jpeg"_s;
    if (extension == u"webp"_s)
        return imageOnly ? std::optional<QString>(u"image/webp"_s) : std::nullopt;
    return std::nullopt;
}

bool privateSignatureMatches(const QByteArray &bytes, const QString &contentType)
{
    if (contentType == u"application/pdf"_s)
        return bytes.startsWith("%PDF-");
    if (contentType == u"image/png"_s)
        return bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
    // Bytes 4 to 7 of a RIFF header hold the chunk's size, which varies, so they are skipped; the
    // length test keeps shorter input from matching.
    if (contentType == u"image/webp"_s)
        return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    if (contentType == u"image/jpeg"_s)
        return bytes.startsWith(QByteArrayView("\xff\xd8\xff", 3));
    return false;
}

} // namespace

// The checks run from cheap to dear, size, extension, leading bytes, whole decode, so a picture is
// decoded only once its size and signature have passed.
PickedPrivateFile checkedPrivateFile(QByteArray bytes, QString fileName, bool imageOnly)
{
    // Bytes that fail a check are the user's all the same: zeroed before the refusal leaves.
    const auto refused = [&bytes](const QString &text) {
        wipeBytes(bytes);
        return PortalFailure(text);
    };
    if (bytes.isEmpty() || bytes.size() > privateFileLimit(imageOnly))
        throw refused(badSize);
    // The text after the last dot decides: "scan.v2.PDF" gives "pdf". A name without a dot is
    // taken whole as the extension, and one ending in a dot gives an empty one, which is refused.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = (dot >= 0 ? fileName.mid(dot + 1) : fileName).toLower();
    const std::optional<QString> contentType = privateContentType(extension, imageOnly);
    if (!contentType)
        throw refused(badType);
    if (!privateSignatureMatches(bytes, *contentType))
        throw refused(badSignature);
    // A PDF is not decoded; its leading bytes are the only look at its content.
    if (contentType->startsWith(u"image/"_s) && !pictureDecodesWhole(bytes))
        throw refused(badSignature);
    return PickedPrivateFile{std::move(bytes), std::move(fileName), *contentType};
}

PickedPrivateFile readPrivateFile(QIODevice &file, QString fileName, bool imageOnly)
{
    // Read no further than the limit allows, whatever the file became since it was measured.
    const qint64 most = privateFileLimit(imageOnly) + 1;
    // For an image the buffer is 2097153 bytes: a longer file fills it, and that one extra byte
    // fails the size check.
    QByteArray bytes(most, Qt::Uninitialized);
    qint64 got = 0;
    // A device may hand over less than was asked for, so reading goes on until the buffer is full
    // or a read gives nothing.
    while (got < most) {
        const qint64 step = file.read(bytes.data() + got, most - got);
        if (step <= 0)
            break;
        got += step;
    }
    // Cuts off the tail that was never written; an empty file ends with size 0 and is refused.
    bytes.truncate(got);
    return checkedPrivateFile(std::move(bytes), std::move(fileName), imageOnly);
}

std::optional<PickedPrivateFile> privateFileFromReply(const QVariant &reply, bool imageOnly)
{
    if (!reply.isValid() || reply.isNull())
        return std::nullopt;
    if (reply.typeId() == QMetaType::QString) {
        const QString path = reply.toString();
        QFile file(path);
        // Measured first: an oversized file is never read.
        const QFileInfo info(path);
        // A missing file measures 0, passes here and is refused when opening fails.
        if (info.size() > privateFileLimit(imageOnly))
            throw PortalFailure(overLimit);
        // Unbuffered: the bytes go straight into the one buffer that holds them.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw PortalFailure(badSize);
        return readPrivateFile(file, info.fileName(), imageOnly);
    }
    if (reply.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = reply.toMap();
        // Without a name, one is built so the extension check has something to read: "png" gives
        // "image.png".
        const QString name = map.value(u"name"_s).typeId() == QMetaType::QString
            ? map.value(u"name"_s).toString()
            : u"image."_s + map.value(u"extension"_s).toString();
        return checkedPrivateFile(map.value(u"bytes"_s).toByteArray(), name, imageOnly);
    }
    throw PortalFailure(badSize);
}

} // namespace korvath

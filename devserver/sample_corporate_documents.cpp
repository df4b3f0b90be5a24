// The private documents of the corporate records: listed per owner (1118, 1119), downloaded
// under their own type (1120), uploaded as multipart with a token for "documents.upload"
// (1119), published (1124, "reports.publish") or archived (1121, "documents.delete").
#include "dev_multipart.h"
#include "sample_corporate.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

namespace korvath::devserver {

namespace {

const QString documentsKey = QStringLiteral("documents");
// A list apart from the documents themselves: it remembers which owners have had their sample
// files, so seeding looks here and not at how many documents an owner has.
const QString documentOwnersKey = QStringLiteral("documentOwners");

// The digest comes out as lower-case hex, 64 characters long. The upload check lowers the client's
// value before comparing, so this side has to stay lower case.
QString documentsDigest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A one-page PDF: shapes only, so no font is needed on the server's thread.
QByteArray documentsPdf()
{
    QByteArray bytes;
    // The writer and painter live in an inner block because a PDF is finished only when painting
    // ends. The painter goes first, then the writer, and the buffer holds the whole file before
    // the bytes are returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point, so the coordinates below are points on the
        // page.
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("korvath stand-in"));
        QPainter painter(&writer);
        painter.setPen(QPen(QColor(0x07, 0x55, 0xAD), 4));
        painter.drawRect(40, 40, 400, 200);
        painter.drawLine(60, 100, 420, 100);
        painter.drawLine(60, 140, 360, 140);
    }
    return bytes;
}

QByteArray documentsPng()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xC1, 0x1D));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Compares the file's first bytes with the signature of the declared type, so a PNG sent as
// "application/pdf" fails. Types other than these three give false, which makes this the list of
// types an upload may have.
bool documentsLeadingBytesMatch(const QByteArray &bytes, const QString &type)
{
    if (type == QLatin1String("application/pdf"))
        return bytes.size() >= 5 && bytes.startsWith("%PDF-");
    if (type == QLatin1String("image/png"))
        return bytes.size() >= 8 && bytes.startsWith("\x89PNG\r\n\x1a\n");
    if (type == QLatin1String("image/jpeg"))
        return bytes.size() >= 3 && bytes.startsWith("\xFF\xD8\xFF");
    return false;
}

QJsonObject documentsRecord(CorporateStore &store, const QString &id, qint64 ownerKind, const QString &ownerId,
                            const QJsonObject &data, const QByteArray &bytes, int state)
{
    // Each record takes a new version from the store when it is built. JSON has no binary type, so
    // the bytes are kept as base64 text, which Download turns back into bytes.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("version"), store.nextVersion()},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("ownerKind"), ownerKind},
                       {QStringLiteral("ownerId"), ownerId},
                       {QStringLiteral("data"), data},
                       // Kept with the record, never listed.
                       {QStringLiteral("content"), QString::fromLatin1(bytes.toBase64())}};
}

QJsonObject documentsData(const QString &title, const QString &fileName, const QString &type, const QByteArray &bytes,
                          bool internalOnly)
{
    // Size and digest are worked out from the bytes, so a seeded document passes the same
    // comparison that an upload has to pass.
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("fileName"), fileName},
                       {QStringLiteral("contentType"), type},
                       {QStringLiteral("sizeBytes"), bytes.size()},
                       {QStringLiteral("sha256"), documentsDigest(bytes)},
                       {QStringLiteral("documentKind"), 3},
                       {QStringLiteral("internalOnly"), internalOnly}};
}

// The first listing of an owner gives it a PDF and a PNG.
void documentsSeedOwner(CorporateStore &store, qint64 ownerKind, const QString &ownerId)
{
    // Kind and id are joined by a slash, for example "4/12" for kind 4 and id "12". The kind is a
    // plain number, so the first slash always ends it and two different owners cannot share a key.
    const QString owner = QString::number(ownerKind) + u'/' + ownerId;
    QList<QJsonObject> &owners = store.records(documentOwnersKey);
    for (const QJsonObject &seeded : std::as_const(owners)) {
        if (seeded.value(QStringLiteral("owner")).toString() == owner)
            return;
    }
    // The owner is noted along with its documents, so a second listing returns above and adds
    // nothing.
    owners.append(QJsonObject{{QStringLiteral("owner"), owner}});
    const QByteArray pdf = documentsPdf();
    const QByteArray png = documentsPng();
    QList<QJsonObject> &documents = store.records(documentsKey);
    // The PDF starts in state 2 and is not internal, so it can be published at once. The PNG below
    // is internal and in state 1: publishing it is refused, while archiving it works.
    documents.append(documentsRecord(store, store.nextRecordId(documentsKey), ownerKind, ownerId,
                                     documentsData(QStringLiteral("صورت‌جلسهٔ امضاشده"), QStringLiteral("minutes.pdf"),
                                                   QStringLiteral("application/pdf"), pdf, false),
                                     pdf, 2));
    documents.append(documentsRecord(store, store.nextRecordId(documentsKey), ownerKind, ownerId,
                                     documentsData(QStringLiteral("تصویر کارت شناسایی"), QStringLiteral("card.png"),
                                                   QStringLiteral("image/png"), png, true),
                                     png, 1));
}

// Returns a pointer into the store's own list, so changes made through it are kept. It must not be
// used after something is added to or removed from that list. An unknown id gives null, which
// Upload relies on to detect a duplicate.
QJsonObject *documentsFind(CorporateStore &store, const QString &id)
{
    for (QJsonObject &document : store.records(documentsKey)) {
        if (document.value(QStringLiteral("id")).toString() == id)
            return &document;
    }
    return nullptr;
}

// The metadata part of an upload, which is the change's JSON text.
std::optional<QByteArray> documentsMetadataText(const RecordedRequest &request)
{
    const std::optional<QList<DevFormPart>> parts = formParts(request);
    if (!parts)
        return std::nullopt;
    // The metadata must come without a file name and the file must have one, so a file sent under
    // the name "metadata" is not read as the change's text. The first part that fits wins.
    for (const DevFormPart &part : *parts) {
        if (part.name == QLatin1String("metadata") && part.fileName.isEmpty())
            return part.body;
    }
    return std::nullopt;
}

// Splits the request again, because the rule's body text carries only the metadata. No parts, or
// no named file among them, gives an empty result that the caller answers with 400.
std::optional<DevFormPart> documentsFilePart(const RecordedRequest &request)
{
    const std::optional<QList<DevFormPart>> parts = formParts(request);
    if (!parts)
        return std::nullopt;
    for (const DevFormPart &part : *parts) {
        if (part.name == QLatin1String("file") && !part.fileName.isEmpty())
            return part;
    }
    return std::nullopt;
}

} // namespace

void installCorporateDocumentSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store)
{
    addCorporateRead(api, store, QStringLiteral("CorporateDocument/List"), {1118, 1119},
                     [store](CorporateCall &call) -> QJsonValue {
                         // A missing ownerKind reads as empty text, which fails to parse and
                         // leaves this false. That keeps it apart from a real kind of 0.
                         bool kindRead = false;
                         const qint64 ownerKind = call.query(QStringLiteral("ownerKind")).toLongLong(&kindRead);
                         const QString ownerId = call.query(QStringLiteral("ownerId"));
                         if (!kindRead || ownerId.isEmpty())
                             refuseCorporate(400, QStringLiteral("پروندهٔ مالک معتبر نیست."));
                         // Seeding comes before the filter, so the very first listing of an owner
                         // already shows two rows.
                         documentsSeedOwner(*store, ownerKind, ownerId);
                         QList<QJsonObject> rows;
                         // Each document is copied on purpose: the content is removed from the
                         // copy, and the stored record keeps its bytes for Download. New records
                         // are appended to the store, so prepending here puts the newest first.
                         for (QJsonObject document : std::as_const(store->records(documentsKey))) {
                             if (document.value(QStringLiteral("ownerKind")).toInteger() != ownerKind
                                 || document.value(QStringLiteral("ownerId")).toString() != ownerId)
                                 continue;
                             document.remove(QStringLiteral("content"));
                             rows.prepend(document);
                         }
                         return corporatePage(rows, call.request);
                     });

    addCorporateRead(api, store, QStringLiteral("CorporateDocument/Download"), {1120},
                     [store](CorporateCall &call) -> QJsonValue {
                         const QJsonObject *document = documentsFind(*store, call.query(QStringLiteral("id")));
                         if (!document)
                             refuseCorporate(404, QStringLiteral("سند پیدا نشد."));
                         const QByteArray bytes =
                             QByteArray::fromBase64(document->value(QStringLiteral("content")).toString().toLatin1());
                         // A handler returns JSON, so the raw file leaves as a thrown reply, the
                         // same way the 403 in Change does, although its status is 200.
                         const QString type = document->value(QStringLiteral("data")).toObject().value(QStringLiteral("contentType")).toString();
                         // The file itself under its own type, not an envelope.
                         throw CorporateRefusal{DevReply::raw(200, bytes, type.toLatin1())};
                     });

    CorporateChangeRule upload;
    upload.permissions = {1119};
    // The body of this request is multipart, so the rule is told where its JSON is. In apply,
    // call.body is that metadata, while the file is taken from call.request.
    upload.bodyText = documentsMetadataText;
    upload.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("documents.upload"); };
    // The checks run from shape to content to duplicate, and nothing is stored until all have
    // passed. The file must be 1 to 8388608 bytes (8 × 1024 × 1024), and its size, digest, part
    // type and leading bytes must agree with the metadata: a 10-byte file declared as 11 is
    // refused with 400.
    upload.apply = [store](CorporateCall &call) -> QJsonValue {
        const std::optional<DevFormPart> file = documentsFilePart(call.request);
        const QJsonObject data = call.body.value(QStringLiteral("data")).toObject();
        const QString type = data.value(QStringLiteral("contentType")).toString();
        // The kind must be a JSON number here, so "3" in quotes is refused, unlike in the listing,
        // where it arrives as query text.
        const QJsonValue ownerKind = call.body.value(QStringLiteral("ownerKind"));
        const QJsonValue ownerId = call.body.value(QStringLiteral("ownerId"));
        if (!file || !ownerKind.isDouble() || !ownerId.isString() || !data.value(QStringLiteral("title")).isString())
            refuseCorporate(400, QStringLiteral("سند معتبر نیست."));
        // What the metadata says of the file is checked against the file itself.
        if (file->body.isEmpty() || file->body.size() > 8388608
            || data.value(QStringLiteral("sizeBytes")).toDouble() != double(file->body.size())
            || data.value(QStringLiteral("sha256")).toString().toLower() != documentsDigest(file->body)
            || file->contentType != type.toLatin1() || !documentsLeadingBytesMatch(file->body, type))
            refuseCorporate(400, QStringLiteral("فایل با مشخصات سند مطابقت ندارد."));
        // The request id becomes the document's id, so an id already in the store gets 409 and not
        // a second record.
        if (documentsFind(*store, call.requestId))
            refuseCorporate(409, QStringLiteral("این سند پیش‌تر ثبت شده است."));
        QJsonObject kept = data;
        // The flag is taken from the top level of the body and overwrites one inside "data"; when
        // it is missing or not a boolean, it becomes false. Change later reads it from "data".
        kept.insert(QStringLiteral("internalOnly"), call.body.value(QStringLiteral("internalOnly")).toBool());
        QJsonObject record = documentsRecord(*store, call.requestId, ownerKind.toInteger(), ownerId.toString(), kept,
                                             file->body, 1);
        store->records(documentsKey).append(record);
        return QJsonObject{{QStringLiteral("id"), call.requestId}, {QStringLiteral("version"), record.value(QStringLiteral("version"))}};
    };
    addCorporateChange(api, store, QStringLiteral("CorporateDocument/Upload"), upload);

    CorporateChangeRule change;
    // One route serves both actions, so both permissions are listed here, and apply checks for the
    // one the action needs.
    change.permissions = {1121, 1124};
    // Anything but a true "publish" means archiving. Apply reads the flag in the same way, so the
    // token asked for matches the action carried out.
    change.challenge = [](const QJsonObject &body) -> std::optional<QString> {
        return body.value(QStringLiteral("publish")).toBool() ? QStringLiteral("reports.publish") : QStringLiteral("documents.delete");
    };
    change.apply = [store](CorporateCall &call) -> QJsonValue {
        const bool publish = call.body.value(QStringLiteral("publish")).toBool();
        if (!call.holds(publish ? 1124 : 1121))
            throw CorporateRefusal{DevReply::raw(403, "{}", "application/json")};
        const QJsonObject named = call.body.value(QStringLiteral("record")).toObject();
        QJsonObject *document = documentsFind(*store, named.value(QStringLiteral("id")).toString());
        if (!document)
            refuseCorporate(404, QStringLiteral("سند پیدا نشد."));
        const QJsonValue state = document->value(QStringLiteral("state"));
        // Both the version and the state the client last saw must still hold. A stale request
        // gives false and changes nothing.
        if (named.value(QStringLiteral("version")) != document->value(QStringLiteral("version"))
            || call.body.value(QStringLiteral("expectedState")) != state)
            return false;
        const bool internalOnly = document->value(QStringLiteral("data")).toObject().value(QStringLiteral("internalOnly")).toBool();
        // Publishing is refused for internal documents and from states 3 and 4. Archiving is
        // refused only from 4, so a published document can still be archived.
        if (publish ? (internalOnly || state == QJsonValue(3) || state == QJsonValue(4)) : state == QJsonValue(4))
            return false;
        const QString version = store->nextVersion();
        // The record is edited in place and stays in the list: an archived document is still
        // listed and can be downloaded. The new version makes requests that carry the old one
        // stale.
        document->insert(QStringLiteral("state"), publish ? 3 : 4);
        document->insert(QStringLiteral("version"), version);
        return QJsonObject{{QStringLiteral("id"), document->value(QStringLiteral("id"))}, {QStringLiteral("version"), version}};
    };
    addCorporateChange(api, store, QStringLiteral("CorporateDocument/Change"), change);
}

} // namespace korvath::devserver

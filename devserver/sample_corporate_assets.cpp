// The company assets register of the stand-in: the list with its filters, each asset's
// private photos (uploads re-encoded to a JPEG within the display's limits), saves, the main
// photo, and deletions. No asset change takes an action token.
#include "sample_corporate.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace korvath::devserver {

namespace {

// Counts the JPEG's own bytes, before base64. A file of exactly 524,288 bytes still passes and
// becomes 699,052 base64 characters after the data URL's prefix.
constexpr qint64 sampleAssetPhotoLimit = 524288;
// Applies to the decoded upload, so the base64 text in the request body may be about a third
// longer than this.
constexpr qint64 sampleAssetUploadLimit = 2097152;

const QString &sampleAssetsKey()
{
    static const QString key = QStringLiteral("assets");
    return key;
}

const QString &sampleAssetPhotosKey()
{
    static const QString key = QStringLiteral("assetPhotos");
    return key;
}

// A JPEG data URL of the image within the display's limits (at most 1,600 wide, at most
// 524,288 bytes); none when no quality gets it there.
std::optional<QString> sampleAssetDataUrl(QImage image)
{
    // Only the width is bounded and the height follows in proportion: 3,200 × 1,000 becomes 1,600
    // × 500. A narrow, very tall picture is not scaled, so only the byte limit holds it back.
    if (image.width() > 1600)
        image = image.scaledToWidth(1600, Qt::SmoothTransformation);
    // The best quality that fits wins. Each try encodes the same pixels again, not the previous
    // JPEG, so losses don't add up from one try to the next.
    for (int quality : {85, 70, 50, 30}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // JPEG has no transparency, so the alpha channel is dropped first. A null image fails to
        // save and leaves the bytes empty, which is how an undecodable upload ends as "none"
        // without a check of its own.
        image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", quality);
        if (!bytes.isEmpty() && bytes.size() <= sampleAssetPhotoLimit)
            return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
    }
    return std::nullopt;
}

// A small picture for the samples: a coloured field with a darker band.
QString sampleAssetPicture(const QColor &colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 140, 320, 60), colour.darker(160));
    // Painting has to be finished before the image is handed on to be encoded.
    painter.end();
    return sampleAssetDataUrl(image).value_or(QString());
}

// The name a list row shows for the custodian: the person's, or the outside custodian's.
QString sampleAssetCustodianName(CorporateStore &store, const QJsonObject &data)
{
    const QJsonValue id = data.value(QStringLiteral("custodianId"));
    // An id that matches nobody is not an error: the lookup falls through to the outside
    // custodian's name, which is empty when there is none.
    if (!id.isNull() && !id.isUndefined()) {
        for (const QJsonObject &person : std::as_const(store.people())) {
            // Ids may be numbers or texts. The two defaults differ so that two texts never look
            // equal as numbers: "a" against "b" compares -1 with -2, and only the second test, on
            // the values themselves, decides.
            if (person.value(QStringLiteral("id")).toDouble(-1) == id.toDouble(-2) || person.value(QStringLiteral("id")) == id)
                return person.value(QStringLiteral("name")).toString();
        }
    }
    return data.value(QStringLiteral("externalCustodian")).toObject().value(QStringLiteral("fullName")).toString();
}

// Filters combine with "and", and an empty query text switches its filter off.
bool sampleAssetMatches(const QJsonObject &asset, CorporateCall &call)
{
    const QJsonObject data = asset.value(QStringLiteral("data")).toObject();
    const QString number = call.query(QStringLiteral("assetNumber"));
    if (!number.isEmpty() && data.value(QStringLiteral("assetNumber")).toString() != number)
        return false;
    for (const QString &key : {QStringLiteral("category"), QStringLiteral("condition")}) {
        const QString code = call.query(key);
        // Codes are compared as text, so "2" finds 2 but "02" finds nothing. An asset without the
        // field counts as 0.
        if (!code.isEmpty() && QString::number(data.value(key).toInt()) != code)
            return false;
    }
    const QString published = call.query(QStringLiteral("published"));
    const bool shown = data.value(QStringLiteral("disclosure")).toObject().value(QStringLiteral("published")).toBool();
    // Any text other than "true" or "false" leaves this filter off. An asset with no disclosure
    // object counts as unpublished.
    if (published == QStringLiteral("true") && !shown)
        return false;
    if (published == QStringLiteral("false") && shown)
        return false;
    return true;
}

// A change naming one stored record by "id" and "version"; none (refused) on a stale version.
QJsonObject *sampleAssetVersion(CorporateStore &store, const QString &key, const QJsonObject &body)
{
    // The result points into the store's list, so it must not be used once that list has been
    // changed. A missing record leaves through the refusal, which is not kept under the request
    // id, whereas a stale version comes back as null and the callers turn it into false, which is
    // an outcome.
    QJsonObject *stored = store.record(key, body.value(QStringLiteral("id")));
    if (!stored)
        refuseCorporate(404, QStringLiteral("رکورد پیدا نشد."));
    if (stored->value(QStringLiteral("version")) != body.value(QStringLiteral("version")))
        return nullptr;
    return stored;
}

// An empty version creates and any other version updates. A body of the wrong shape is refused
// with 400, while a well-formed one that breaks a rule, such as a blank title, gets false.
QJsonValue sampleSaveAsset(CorporateStore &store, CorporateCall &call)
{
    const QJsonValue id = call.body.value(QStringLiteral("id"));
    const QJsonValue version = call.body.value(QStringLiteral("version"));
    const QJsonValue data = call.body.value(QStringLiteral("data"));
    if (!id.isString() || id.toString().isEmpty() || !version.isString() || !data.isObject())
        refuseCorporate(400, QStringLiteral("رکورد معتبر نیست."));
    QJsonObject fields = data.toObject();
    if (fields.value(QStringLiteral("title")).toString().trimmed().isEmpty()
        || fields.value(QStringLiteral("assetNumber")).toString().trimmed().isEmpty())
        return false;
    QJsonObject *stored = store.record(sampleAssetsKey(), id);
    // The route itself asks for 1131, so 1133 is an extra right here. Without it the save still
    // succeeds, but the disclosure and "showImages" sent by the client are replaced by the stored
    // ones, or by everything switched off for a new asset.
    if (!call.holds(1133)) {
        // Only a holder of 1133 changes what the shareholders see.
        const QJsonObject kept = stored ? stored->value(QStringLiteral("data")).toObject() : QJsonObject();
        fields.insert(QStringLiteral("disclosure"), kept.value(QStringLiteral("disclosure")).isObject()
                                                        ? kept.value(QStringLiteral("disclosure"))
                                                        : QJsonObject{{QStringLiteral("published"), false},
                                                                      {QStringLiteral("showName"), false},
                                                                      {QStringLiteral("showAmount"), false},
                                                                      {QStringLiteral("publicSummary"), QString()}});
        fields.insert(QStringLiteral("showImages"), kept.value(QStringLiteral("showImages")).toBool());
    }
    // Derived again on each save and written over whatever the client sent, so the name shown
    // agrees with the custodian fields saved beside it.
    fields.insert(QStringLiteral("custodianName"), sampleAssetCustodianName(store, fields));
    // Drawn before the remaining checks, so a refused save can use up a version. Gaps do no harm,
    // since versions are only compared for equality.
    const QString next = store.nextVersion();
    if (version.toString().isEmpty()) {
        // A client-made id is taken only once.
        if (stored)
            return false;
        store.records(sampleAssetsKey())
            .append({{QStringLiteral("id"), id}, {QStringLiteral("version"), next}, {QStringLiteral("state"), 1}, {QStringLiteral("data"), fields}});
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), next}};
    }
    // An update needs an existing record, its current version and a state other than 4.
    if (!stored || stored->value(QStringLiteral("version")) != version || stored->value(QStringLiteral("state")).toInt() == 4)
        return false;
    // The data is replaced whole, not merged: a field the client leaves out is gone afterwards.
    // The record's state stays as it was.
    stored->insert(QStringLiteral("data"), fields);
    stored->insert(QStringLiteral("version"), next);
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), next}};
}

// Checks run from cheap to costly: the asset, its state, the base64 text, the picture's header,
// and only then the full decoding. The asset's own version does not change, so an open edit of it
// stays valid.
QJsonValue sampleUploadAssetPhoto(CorporateStore &store, CorporateCall &call)
{
    const QJsonValue assetId = call.body.value(QStringLiteral("assetId"));
    const QJsonObject *asset = store.record(sampleAssetsKey(), assetId);
    if (!asset)
        refuseCorporate(404, QStringLiteral("اموال پیدا نشد."));
    if (asset->value(QStringLiteral("state")).toInt() == 4)
        return false;
    // Strict decoding fails on any foreign character instead of skipping it. The text must
    // therefore be bare base64: a "data:image/png;base64," prefix is refused because of its colon.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        call.body.value(QStringLiteral("base64")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > sampleAssetUploadLimit)
        return false;
    // PNG, JPEG or WebP in; a JPEG within the display's limits out.
    QByteArray bytes = decoded.decoded;
    // The buffer reads from the byte array in place, so the array must outlive both buffer and
    // reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Size and format are asked for before any pixels are decoded, so an oversized picture is
    // turned away without the memory for it being spent. With no format given, the reader finds it
    // from the content.
    const QSize size = reader.size();
    const QByteArray format = reader.format();
    // 4,000 × 4,000 is exactly 16,000,000 pixels and passes. The product is widened first because
    // 65,535 × 65,535, for instance, would overflow an int.
    if (!size.isValid() || qint64(size.width()) * size.height() > 16000000
        || (format != "png" && format != "jpeg" && format != "webp"))
        return false;
    const std::optional<QString> dataUrl = sampleAssetDataUrl(reader.read());
    if (!dataUrl)
        return false;
    // Id and version are drawn only once the picture is accepted, so a refused upload uses up
    // neither.
    const QString id = store.nextRecordId(sampleAssetPhotosKey());
    const QString version = store.nextVersion();
    // Appending makes the new photo the asset's last; it is the main one only if the asset had
    // none.
    store.records(sampleAssetPhotosKey())
        .append({{QStringLiteral("id"), id}, {QStringLiteral("version"), version}, {QStringLiteral("assetId"), assetId}, {QStringLiteral("dataUrl"), *dataUrl}});
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), version}};
}

// The main photo: the named photos are exactly the asset's, at their current versions; the
// asset's photos take that order (the first is the main one).
QJsonValue sampleOrderAssetPhotos(CorporateStore &store, CorporateCall &call)
{
    const QJsonValue assetId = call.body.value(QStringLiteral("assetId"));
    const QJsonArray order = call.body.value(QStringLiteral("photos")).toArray();
    QList<QJsonObject> &photos = store.records(sampleAssetPhotosKey());
    QList<QJsonObject> mine;
    QList<QJsonObject> others;
    // Photos of all assets share one list, so this asset's are split out, with both halves keeping
    // their order.
    for (const QJsonObject &photo : std::as_const(photos))
        (photo.value(QStringLiteral("assetId")) == assetId ? mine : others).append(photo);
    // Equal counts, a match for each entry and no repeats together prove that the request names
    // every photo once. For photos a, b and c, the order a, a, b has the right count but fails at
    // the second a.
    if (order.size() != mine.size())
        return false;
    QList<QJsonObject> ordered;
    for (const QJsonValue &entry : order) {
        const QJsonObject named = entry.toObject();
        const auto found = std::find_if(mine.cbegin(), mine.cend(), [&named](const QJsonObject &photo) {
            return photo.value(QStringLiteral("id")) == named.value(QStringLiteral("id"))
                && photo.value(QStringLiteral("version")) == named.value(QStringLiteral("version"));
        });
        if (found == mine.cend() || ordered.contains(*found))
            return false;
        ordered.append(*found);
    }
    // The asset's photos move to the end of the shared list, which leaves the other assets' order
    // intact: x1, a1, y1, a2 with the order a2, a1 becomes x1, y1, a2, a1. Versions stay the same,
    // so a client can reorder again with the ones it has.
    photos = others + ordered;
    return true;
}

QJsonValue sampleDeleteAssetPhoto(CorporateStore &store, CorporateCall &call)
{
    const QJsonObject *stored = sampleAssetVersion(store, sampleAssetPhotosKey(), call.body);
    if (!stored)
        return false;
    // Copied out because the removal below changes the list that the pointer leads into.
    const QJsonValue id = stored->value(QStringLiteral("id"));
    store.records(sampleAssetPhotosKey()).removeIf([&id](const QJsonObject &photo) { return photo.value(QStringLiteral("id")) == id; });
    return true;
}

QJsonValue sampleDeleteAsset(CorporateStore &store, CorporateCall &call)
{
    const QJsonObject *stored = sampleAssetVersion(store, sampleAssetsKey(), call.body);
    if (!stored)
        return false;
    const QJsonValue id = stored->value(QStringLiteral("id"));
    store.records(sampleAssetsKey()).removeIf([&id](const QJsonObject &asset) { return asset.value(QStringLiteral("id")) == id; });
    // The photos go with their asset, so none is left pointing at a missing one.
    store.records(sampleAssetPhotosKey()).removeIf([&id](const QJsonObject &photo) { return photo.value(QStringLiteral("assetId")) == id; });
    return true;
}

} // namespace

// Loads the sample before any route is added, so a sample that can't be read adds no routes and
// returns false.
bool installCorporateAssetSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *error)
{
    const auto sample = api.readSample(QStringLiteral("corporate/assets.json"), error);
    if (!sample)
        return false;
    {
        QMutexLocker lock(&store->mutex());
        // Filled aside: a reference into the store's records lasts only until another key is made.
        QList<QJsonObject> assets;
        QList<QJsonObject> photos;
        for (const QJsonValue &value : sample->object().value(QStringLiteral("assets")).toArray()) {
            QJsonObject asset = value.toObject();
            QJsonObject data = asset.value(QStringLiteral("data")).toObject();
            // Looks through the store's people, so they must be loaded before this runs; otherwise
            // the rows lose their custodians' names.
            data.insert(QStringLiteral("custodianName"), sampleAssetCustodianName(*store, data));
            asset.insert(QStringLiteral("data"), data);
            // The sample names its photos by colour; they are drawn here.
            const QJsonArray colours = asset.take(QStringLiteral("photoColours")).toArray();
            // The colours were taken out of the asset, so the stored record doesn't carry them.
            // Their order becomes the photo order, with the first colour as the main photo.
            for (const QJsonValue &colour : colours) {
                photos.append({{QStringLiteral("id"), store->nextRecordId(sampleAssetPhotosKey())},
                               {QStringLiteral("version"), store->nextVersion()},
                               {QStringLiteral("assetId"), asset.value(QStringLiteral("id"))},
                               {QStringLiteral("dataUrl"), sampleAssetPicture(QColor(colour.toString()))}});
            }
            assets.append(asset);
        }
        store->records(sampleAssetsKey()) = assets;
        store->records(sampleAssetPhotosKey()) = photos;
    }

    const QList<qint64> viewers{1130, 1131, 1132, 1133};
    addCorporateRead(api, store, QStringLiteral("CorporateAssets/List"), viewers, [store](CorporateCall &call) -> QJsonValue {
        // A copy, so filtering and reversing leave the store's own order alone.
        QList<QJsonObject> rows = store->records(sampleAssetsKey());
        rows.removeIf([&call](const QJsonObject &asset) { return !sampleAssetMatches(asset, call); });
        // New assets are appended, so reversing puts the newest first. This and the filter must
        // come before paging, so that the pages and the total cover only matching rows.
        std::reverse(rows.begin(), rows.end());
        return corporatePage(rows, call.request);
    });
    addCorporateRead(api, store, QStringLiteral("CorporateAssets/Photos"), viewers, [store](CorporateCall &call) -> QJsonValue {
        const QString id = call.query(QStringLiteral("id"));
        // Tells an unknown asset, answered 404, from one without photos, answered with an empty
        // list.
        if (!store->record(sampleAssetsKey(), id))
            refuseCorporate(404, QStringLiteral("اموال پیدا نشد."));
        QJsonArray photos;
        for (const QJsonObject &photo : std::as_const(store->records(sampleAssetPhotosKey()))) {
            if (photo.value(QStringLiteral("assetId")).toString() == id)
                photos.append(QJsonObject{{QStringLiteral("id"), photo.value(QStringLiteral("id"))},
                                          {QStringLiteral("version"), photo.value(QStringLiteral("version"))},
                                          {QStringLiteral("dataUrl"), photo.value(QStringLiteral("dataUrl"))}});
        }
        return photos;
    });

    // The references captured here are used only during installation. The handler made inside
    // copies the shared pointer, which keeps the store alive as long as the route exists.
    const auto change = [&api, &store](const QString &action, qint64 permission, std::function<QJsonValue(CorporateStore &, CorporateCall &)> apply) {
        CorporateChangeRule rule;
        rule.permissions = {permission};
        rule.apply = [store, apply](CorporateCall &call) -> QJsonValue { return apply(*store, call); };
        addCorporateChange(api, store, action, rule);
    };
    // Each change asks for a single permission, so 1133 alone opens the reads but no change; it
    // counts in a save only together with 1131.
    change(QStringLiteral("CorporateAssets/Save"), 1131, sampleSaveAsset);
    change(QStringLiteral("CorporateAssets/UploadPhoto"), 1131, sampleUploadAssetPhoto);
    change(QStringLiteral("CorporateAssets/OrderPhotos"), 1131, sampleOrderAssetPhotos);
    change(QStringLiteral("CorporateAssets/DeletePhoto"), 1132, sampleDeleteAssetPhoto);
    change(QStringLiteral("CorporateAssets/Delete"), 1132, sampleDeleteAsset);
    return true;
}

} // namespace korvath::devserver

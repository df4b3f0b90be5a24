// Demo behaviour of the media library: folders under /files/cms listed twenty at a time, and
// pictures uploaded into them (kept in memory for the run and served at their paths).
#include "dev_multipart.h"
#include "sample_api.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace korvath::devserver {

namespace {

// Builds an in-memory folder table from the sample library and registers two handlers on it, one
// that pages through a folder and one that adds a picture to it. Both share the table through a
// shared pointer and use it under the state lock. An upload passes its checks first, then gets a
// generated name, is entered in its folder's listing and is handed to the api to be stored, so
// later listings show it.
constexpr qint64 listPermission = 1011;
constexpr qint64 uploadPermission = 1012;
// This is 10 * 1024 * 1024 bytes. The upload check uses a plain greater-than, so a picture of
// exactly this size is accepted.
constexpr qsizetype maxPictureBytes = 10'485'760;
constexpr int mediaLargestPage = 100;

QString mediaKey(const char *text)
{
    return QString::fromLatin1(text);
}

struct MediaFolder
{
    QJsonArray folders;      // {"name", "path", "isDirectory": true}
    QJsonArray files;        // {"name", "path", "isDirectory": false}, newest uploads first
};

struct MediaState
{
    QHash<QString, MediaFolder> folders;
    int uploads = 0;
};

// The type of a picture told by its first bytes.
std::optional<std::pair<QString, QByteArray>> pictureType(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return std::pair{mediaKey("jpg"), QByteArray("image/jpeg")};
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return std::pair{mediaKey("png"), QByteArray("image/png")};
    // In a RIFF container bytes 4 to 7 hold a length that differs from file to file, so they are
    // skipped and the format name is read at offset 8. That takes at least 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return std::pair{mediaKey("webp"), QByteArray("image/webp")};
    return std::nullopt;
}

DevReply failure(const QString &message)
{
    return DevReply::failure(message);
}

} // namespace

bool installMediaSamples(SampleApi &api, QString *error)
{
    const auto library = api.readSample(mediaKey("media/library.json"), error);
    if (!library)
        return false;
    if (!library->isObject()) {
        if (error)
            *error = mediaKey("media/library.json is not an object");
        return false;
    }
    auto state = std::make_shared<MediaState>();
    const QJsonObject listing = library->object();
    for (auto it = listing.constBegin(); it != listing.constEnd(); ++it) {
        const QJsonObject shape = it.value().toObject();
        MediaFolder folder;
        for (const QJsonValue &value : shape.value(mediaKey("folders")).toArray()) {
            const QJsonObject entry = value.toObject();
            folder.folders.append(QJsonObject{{mediaKey("name"), entry.value(mediaKey("name"))},
                                              {mediaKey("path"), entry.value(mediaKey("path"))},
                                              {mediaKey("isDirectory"), true}});
        }
        for (const QJsonValue &value : shape.value(mediaKey("files")).toArray()) {
            const QString name = value.toString();
            // The sample lists files by bare name, so the path is built from the folder's key:
            // "a.jpg" under "/files/cms" becomes "/files/cms/a.jpg".
            folder.files.append(QJsonObject{{mediaKey("name"), name},
                                            {mediaKey("path"), QString(it.key() + u'/' + name)},
                                            {mediaKey("isDirectory"), false}});
        }
        state->folders.insert(it.key(), folder);
    }

    SampleApi *mutableApi = &api;
    api.addStaffAction(mediaKey("FileManager/list"), {listPermission}, [state, mutableApi](const RecordedRequest &request) {
        const QString path = request.query.queryItemValue(mediaKey("path"), QUrl::FullyDecoded);
        bool indexOk = false;
        bool sizeOk = false;
        const int pageIndex = request.query.queryItemValue(mediaKey("pageIndex")).toInt(&indexOk);
        const int pageSize = request.query.queryItemValue(mediaKey("pageSize")).toInt(&sizeOk);
        // The two flags are needed because toInt returns 0 on failure, and 0 is a valid page
        // index: without indexOk a missing pageIndex would silently mean the first page.
        if (!indexOk || !sizeOk || pageIndex < 0 || pageSize < 1 || pageSize > mediaLargestPage)
            return failure(QStringLiteral("شمارهٔ صفحه معتبر نیست."));
        QMutexLocker lock(&mutableApi->stateLock());
        const auto folder = state->folders.constFind(path);
        if (folder == state->folders.constEnd())
            return failure(QStringLiteral("پوشه پیدا نشد."));
        // Works on a copy, so the stored folder stays unchanged. Subfolders come before files, and
        // paging and totalCount run over the joined list.
        QJsonArray all = folder->folders;
        for (const QJsonValue &file : folder->files)
            all.append(file);
        QJsonArray page;
        // The index is widened before multiplying so the product is not computed in int. Page 1 of
        // size 20 starts at entry 20; a start past the end gives an empty page.
        for (qsizetype i = qsizetype(pageIndex) * pageSize; i < all.size() && page.size() < pageSize; ++i)
            page.append(all.at(i));
        return DevReply::json(QJsonObject{{mediaKey("items"), page}, {mediaKey("totalCount"), all.size()}});
    });

    api.addStaffAction(mediaKey("FileManager/Upload"), {uploadPermission}, [state, mutableApi](const RecordedRequest &request) {
        const std::optional<QList<DevFormPart>> parts = formParts(request);
        if (!parts)
            return failure(QStringLiteral("درخواست بارگذاری معتبر نیست."));
        QString folderPath;
        std::optional<QByteArray> picture;
        // Parts may come in either order, and a repeated one replaces the earlier. A "path" part
        // that carries a file name is ignored.
        for (const DevFormPart &part : *parts) {
            if (part.name == mediaKey("path") && part.fileName.isEmpty())
                folderPath = QString::fromUtf8(part.body);
            else if (part.name == mediaKey("file"))
                picture = part.body;
        }
        if (!picture || picture->isEmpty() || picture->size() > maxPictureBytes)
            return failure(QStringLiteral("حجم تصویر مجاز نیست."));
        const auto type = pictureType(*picture);
        if (!type)
            return failure(QStringLiteral("فقط تصویر JPEG، PNG یا WebP پذیرفته می‌شود."));
        // Pictures go only into folders of the media store that exist.
        if (folderPath != mediaKey("/files/cms") && !folderPath.startsWith(mediaKey("/files/cms/")))
            return failure(QStringLiteral("بارگذاری در این پوشه مجاز نیست."));
        QMutexLocker lock(&mutableApi->stateLock());
        // The folder must already be in the table; an upload does not create one. The non-const
        // find is needed because the new entry is written through this iterator.
        auto folder = state->folders.find(folderPath);
        if (folder == state->folders.end())
            return failure(QStringLiteral("پوشه پیدا نشد."));
        ++state->uploads;
        // The time has whole seconds, so the running count keeps two uploads in the same second
        // apart. The extension comes from the detected type, not from the name the client sent.
        const QString name = QStringLiteral("upload-%1-%2.%3")
                                 .arg(QDateTime::currentDateTimeUtc().toString(mediaKey("yyyyMMdd-HHmmss")))
                                 .arg(state->uploads)
                                 .arg(type->first);
        const QString path = folderPath + u'/' + name;
        folder->files.prepend(QJsonObject{{mediaKey("name"), name}, {mediaKey("path"), path}, {mediaKey("isDirectory"), false}});
        // Released before storeFile, which therefore runs outside this lock. The folder iterator
        // must not be used from here on, since another request may now change the table.
        lock.unlock();
        mutableApi->storeFile(path, *picture, type->second);
        return DevReply::json(QJsonObject{{mediaKey("path"), path}});
    });
    return true;
}

} // namespace korvath::devserver

#include "sample_api.h"

#include "sample_pictures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvath::devserver {

namespace {

const QString apiPrefix = QStringLiteral("/api/v1.0/");

std::optional<QJsonDocument> readJson(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
        return std::nullopt;
    }
    return document;
}

} // namespace

SampleApi::SampleApi(QString folder) : m_folder(std::move(folder)) {}

bool SampleApi::load(QString *error)
{
    const auto posts = readJson(QDir(m_folder).filePath(QStringLiteral("posts.json")), error);
    if (!posts || !posts->isArray()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("posts.json is not a list");
        return false;
    }
    m_posts = posts->array();
    return true;
}

void SampleApi::install(DevServer &server)
{
    server.setFallback([this](const RecordedRequest &request) { return handle(request); });
}

DevReply SampleApi::handle(const RecordedRequest &request) const
{
    if (request.path.startsWith(QStringLiteral("/files/cms/")) || request.path == QStringLiteral("/media/cms"))
        return picture(request);
    if (!request.path.startsWith(apiPrefix))
        return DevReply::raw(404, "not found", "text/plain");
    const QString action = request.path.mid(apiPrefix.size());
    if (action == QStringLiteral("Post/GetPostList"))
        return postList(request);
    return fromFile(action);
}

DevReply SampleApi::postList(const RecordedRequest &request) const
{
    const int count = qBound(1, request.jsonBody().value(QStringLiteral("postCount")).toInt(10), 100);
    QJsonArray page;
    for (qsizetype i = 0; i < m_posts.size() && page.size() < count; ++i)
        page.append(m_posts.at(i));
    return DevReply::json(page);
}

DevReply SampleApi::picture(const RecordedRequest &request) const
{
    QString path = request.path;
    int width = 960;
    if (request.path == QStringLiteral("/media/cms")) {
        path = request.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
        width = request.query.queryItemValue(QStringLiteral("width")).toInt();
        if (path.isEmpty())
            return DevReply::raw(400, "path missing", "text/plain");
    }
    return DevReply::raw(200, samplePicture(path.toLower(), width), "image/jpeg")
        .withHeader("Cache-Control", "max-age=3600");
}

// Any other action answers the data kept in <folder>/api/<Controller>/<Action>.json.
DevReply SampleApi::fromFile(const QString &action) const
{
    if (action.contains(QStringLiteral("..")))
        return DevReply::raw(400, "bad action", "text/plain");
    const QString path = QDir(m_folder).filePath(QStringLiteral("api/") + action + QStringLiteral(".json"));
    if (!QFile::exists(path))
        return DevReply::raw(404, "not found", "text/plain");
    const auto document = readJson(path, nullptr);
    if (!document)
        return DevReply::raw(500, "sample file is not JSON", "text/plain");
    return DevReply::json(document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object()));
}

} // namespace korvath::devserver

#include "sample_api.h"

#include "sample_pictures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace korvath::devserver {

namespace {

const QString apiPrefix = QStringLiteral("/api/v1.0/");
const QString filesPrefix = QStringLiteral("/files/cms/");

// A path inside the content store: relative, without a parent step, a drive or a NUL, as a
// real store would insist before it reads a file.
bool isStorePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')) || path.contains(QChar(0)))
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = path.split(separators);
    return !segments.contains(QStringLiteral(".."));
}

} // namespace

SampleApi::SampleApi(QString folder) : m_folder(std::move(folder)) {}

std::optional<QJsonDocument> SampleApi::readSample(const QString &relativePath, QString *error) const
{
    const QString path = QDir(m_folder).filePath(relativePath);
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

bool SampleApi::load(QString *error)
{
    return installCoreSamples(*this, error) && installNewsSamples(*this, error) && installArticleSamples(*this, error)
        && installReaderSamples(*this, error) && installAdminSamples(*this, error) && installAccountSamples(*this, error)
        && installSportsSamples(*this, error) && installMediaSamples(*this, error)
        && installEditorialSamples(*this, error)
        && installSystemAdminSamples(*this, error);
}

void SampleApi::storeFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType)
{
    QMutexLocker lock(&m_filesLock);
    m_files.insert(path, {bytes, contentType});
}

void SampleApi::noteUnchangedChallenge(const QString &text) const
{
    QMutexLocker lock(&m_challengeLock);
    m_unchangedChallenges.insert(text);
}

bool SampleApi::takeUnchangedChallenge(const QString &text) const
{
    QMutexLocker lock(&m_challengeLock);
    return m_unchangedChallenges.remove(text);
}

void SampleApi::addAction(const QString &action, Handler handler)
{
    m_actions.insert(action, std::move(handler));
}

void SampleApi::addPath(const QString &path, Handler handler)
{
    m_paths.insert(path, std::move(handler));
}

void SampleApi::install(DevServer &server)
{
    server.setFallback([this](const RecordedRequest &request) { return handle(request); });
}

DevReply SampleApi::handle(const RecordedRequest &request) const
{
    if (request.path.startsWith(filesPrefix) || request.path == QStringLiteral("/media/cms"))
        return picture(request);
    if (const auto path = m_paths.constFind(request.path); path != m_paths.constEnd())
        return (*path)(request);
    if (request.path.startsWith(QStringLiteral("/files/sports/")) && request.path.endsWith(QStringLiteral(".png")))
        return DevReply::raw(200, sampleCrest(request.path.toLower(), 192), "image/png").withHeader("Cache-Control", "max-age=3600");
    if (!request.path.startsWith(apiPrefix))
        return DevReply::raw(404, "not found", "text/plain");
    const QString action = request.path.mid(apiPrefix.size());
    if (m_oldServer && action == QStringLiteral("Altcha/Create")
        && request.jsonBody().value(QStringLiteral("purpose")).toString() == QStringLiteral("password-login"))
        return DevReply::json(QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    const auto handler = m_actions.constFind(action);
    if (handler != m_actions.constEnd())
        return (*handler)(request);
    return fromFile(action);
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
        if (!isStorePath(path))
            return DevReply::raw(400, "path outside the store", "text/plain");
    } else if (!isStorePath(path.mid(filesPrefix.size()))) {
        return DevReply::raw(400, "path outside the store", "text/plain");
    }
    {
        QMutexLocker lock(&m_filesLock);
        const auto stored = m_files.constFind(path);
        if (stored != m_files.constEnd())
            return DevReply::raw(200, stored->first, stored->second).withHeader("Cache-Control", "max-age=3600");
    }
    return DevReply::raw(200, samplePicture(path.toLower(), width), "image/jpeg").withHeader("Cache-Control", "max-age=3600");
}

// Any action without a handler answers the data kept in <folder>/api/<Controller>/<Action>.json.
DevReply SampleApi::fromFile(const QString &action) const
{
    if (action.contains(QStringLiteral("..")) || action.contains(QLatin1Char('\\')))
        return DevReply::raw(400, "bad action", "text/plain");
    const QString relative = QStringLiteral("api/") + action + QStringLiteral(".json");
    if (!QFile::exists(QDir(m_folder).filePath(relative)))
        return DevReply::raw(404, "not found", "text/plain");
    const auto document = readSample(relative);
    if (!document)
        return DevReply::raw(500, "sample file is not JSON", "text/plain");
    return DevReply::json(document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object()));
}

} // namespace korvath::devserver

#include "sample_api.h"

#include "dev_gzip.h"
#include "sample_corporate.h"
#include "sample_pictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace korvath::devserver {

namespace {

const QString apiPrefix = QStringLiteral("/api/v1.0/");
const QString filesPrefix = QStringLiteral("/files/cms/");
const QString picturesTrickleFault = QStringLiteral("pictures:trickle");
const QString picturesGzipBombFault = QStringLiteral("pictures:gzip-bomb");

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

// A made-up news post: its own pictures (drawn from their paths), a short body around two of
// them, published the given number of minutes after the newest sample post.
QJsonObject generatedPost(int number, const QDateTime &publishedAt)
{
    const QString id = QString::number(9000 + number);
    const QString picture = QStringLiteral("files/cms/news/generated/") + id;
    const QString content =
        QStringLiteral("<p>گزارش شمارهٔ %1 از اردوی تمرینی تاروان؛ بازیکنان در دو نوبت تمرین کردند.</p>"
                       "<p><img src=\"%2-1.jpg\" alt=\"تمرین صبح\">کادر فنی بر تمرین‌های تاکتیکی تأکید داشت.</p>"
                       "<h3>نوبت عصر</h3>"
                       "<p><img src=\"%2-2.jpg\" alt=\"تمرین عصر\">در نوبت عصر بازیکنان در دو گروه به رقابت پرداختند.</p>")
            .arg(number)
            .arg(picture);
    return QJsonObject{{QStringLiteral("id"), 9000 + number},
                       {QStringLiteral("title"), QStringLiteral("گزارش شمارهٔ %1 از اردوی تمرینی تاروان").arg(number)},
                       {QStringLiteral("lead"), QStringLiteral("بازیکنان تاروان در روز %1 اردو دو نوبت تمرین کردند.").arg(number)},
                       {QStringLiteral("imageUrl"), QString(picture + QStringLiteral(".jpg"))},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("publishDate"), publishedAt.toString(Qt::ISODate)},
                       {QStringLiteral("categoryId"), 2},
                       {QStringLiteral("priority"), 1},
                       {QStringLiteral("visitCount"), 100 + number},
                       {QStringLiteral("likeCount"), number}};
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

std::optional<QJsonDocument> SampleApi::newsPosts(QString *error) const
{
    auto posts = readSample(QStringLiteral("posts.json"), error);
    if (!posts || !posts->isArray() || m_generatedArticles == 0)
        return posts;
    const QJsonArray sample = posts->array();
    QDateTime newest;
    for (const QJsonValue &post : sample) {
        const QDateTime at = QDateTime::fromString(post.toObject().value(QStringLiteral("publishDate")).toString(), Qt::ISODate);
        if (at.isValid() && (!newest.isValid() || at > newest))
            newest = at;
    }
    if (!newest.isValid())
        newest = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    QJsonArray all;
    for (int number = 1; number <= m_generatedArticles; ++number)
        all.append(generatedPost(number, newest.addSecs(60 * (m_generatedArticles + 1 - number))));
    for (const QJsonValue &post : sample)
        all.append(post);
    return QJsonDocument(all);
}

bool SampleApi::load(QString *error)
{
    return installCoreSamples(*this, error) && installNewsSamples(*this, error) && installArticleSamples(*this, error)
        && installReaderSamples(*this, error) && installAdminSamples(*this, error) && installAccountSamples(*this, error)
        && installSportsSamples(*this, error) && installMediaSamples(*this, error)
        && installEditorialSamples(*this, error) && installCorporateSamples(*this, error)
        && installSystemSettingsSamples(*this, error) && installSystemAdminSamples(*this, error);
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

void SampleApi::addStaffAction(const QString &action, const QList<qint64> &permissions, Handler handler)
{
    m_staffActions.insert(action, permissions);
    m_actions.insert(action, [this, permissions, handler = std::move(handler)](const RecordedRequest &request) {
        if (auto refused = m_tokens.authorizeAny(request, permissions))
            return *refused;
        return handler(request);
    });
}

void SampleApi::addPath(const QString &path, Handler handler)
{
    m_paths.insert(path, std::move(handler));
}

void SampleApi::install(DevServer &server)
{
    server.setFallback([this](const RecordedRequest &request) { return handle(request); });
    for (auto it = m_staffActions.constBegin(); it != m_staffActions.constEnd(); ++it)
        server.addStaffRoute(apiPrefix + it.key(), it.value());
}

DevReply SampleApi::handle(const RecordedRequest &request) const
{
    if (request.path.startsWith(filesPrefix) || request.path == QStringLiteral("/media/cms"))
        return served(picture(request));
    if (const auto path = m_paths.constFind(request.path); path != m_paths.constEnd())
        return (*path)(request);
    if (request.path.startsWith(QStringLiteral("/files/sports/")) && request.path.endsWith(QStringLiteral(".png")))
        return served(DevReply::raw(200, sampleCrest(request.path.toLower(), 192), "image/png").withHeader("Cache-Control", "max-age=3600"));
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

bool SampleApi::armFault(const QString &shape, QString *error)
{
    if (shape == picturesTrickleFault) {
        setPicturesTrickle(1000);
        return true;
    }
    if (shape == picturesGzipBombFault) {
        setPicturesInflateTo(200 * qint64(1024 * 1024));
        return true;
    }
    if (m_corporate && m_corporate->armFault(shape, error))
        return true;
    if (error) {
        if (!m_corporate)
            *error = QStringLiteral("--fault %1: the corporate samples are not loaded").arg(shape);
        *error += QStringLiteral("\npicture faults: ") + picturesTrickleFault + QStringLiteral(", ") + picturesGzipBombFault;
    }
    return false;
}

DevReply SampleApi::served(DevReply picture) const
{
    const qint64 inflated = m_picturesInflateTo;
    if (inflated > 0 && picture.status == 200) {
        picture.body = gzipOfZeros(inflated);
        picture.withHeader("Content-Encoding", "gzip");
    }
    const int pace = m_picturesTrickle;
    if (pace > 0 && picture.status == 200)
        picture.withTrickle(pace);
    return picture;
}

DevReply SampleApi::picture(const RecordedRequest &request) const
{
    QString path = request.path;
    // Where the store keeps it: the path a listing gives, under /files/cms/.
    QString kept = request.path;
    int width = 960;
    if (request.path == QStringLiteral("/media/cms")) {
        // The scaled copy names the picture by its path inside the store, after /files/cms/.
        path = request.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
        width = request.query.queryItemValue(QStringLiteral("width")).toInt();
        if (path.isEmpty())
            return DevReply::raw(400, "path missing", "text/plain");
        if (!isStorePath(path))
            return DevReply::raw(400, "path outside the store", "text/plain");
        kept = filesPrefix + path;
    } else if (!isStorePath(path.mid(filesPrefix.size()))) {
        return DevReply::raw(400, "path outside the store", "text/plain");
    }
    {
        // An uploaded picture is served as it was uploaded, whatever the width asked.
        QMutexLocker lock(&m_filesLock);
        const auto stored = m_files.constFind(kept);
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

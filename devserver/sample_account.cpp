// Demo behaviour of the account area: the installation heartbeat, the releases and their
// installer downloads. The sign-in, registration and profile actions live beside it.
#include "dev_altcha.h"
#include "sample_api.h"
#include "sample_releases.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace korvath::devserver {

namespace {

QString requestOrigin(const RecordedRequest &request)
{
    return QStringLiteral("https://") + QString::fromLatin1(request.header("Host"));
}

QString installationPurpose(const QString &owner)
{
    return QStringLiteral("installation:")
        + QString::fromLatin1(QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
}

bool sampleOwnerId(const QJsonValue &value)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{43}")));
    return value.isString() && form.match(value.toString()).hasMatch();
}

bool installInstallations(SampleApi &api)
{
    // Owners with a heartbeat today, so the demo's log shows one per day.
    auto reported = std::make_shared<QSet<QString>>();
    api.addAction(QStringLiteral("AppInstallations/Challenge"), [](const RecordedRequest &request) {
        const QJsonValue owner = request.jsonBody().value(QStringLiteral("owner"));
        if (request.method != "POST" || !sampleOwnerId(owner))
            return DevReply::failure(QStringLiteral("شناسهٔ نصب معتبر نیست."));
        return DevReply::json(DevAltcha::challengeText(installationPurpose(owner.toString())));
    });
    api.addAction(QStringLiteral("AppInstallations/Heartbeat"), [&api, reported](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const QJsonValue owner = body.value(QStringLiteral("owner"));
        const QJsonValue build = body.value(QStringLiteral("build"));
        if (!sampleOwnerId(owner) || !body.value(QStringLiteral("platform")).isString()
            || body.value(QStringLiteral("distribution")).toString() != QStringLiteral("direct")
            || !body.value(QStringLiteral("version")).isString() || !build.isDouble() || build.toDouble() < 1)
            return DevReply::failure(QStringLiteral("گزارش نصب معتبر نیست."));
        if (!DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(), installationPurpose(owner.toString())))
            return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود؛ دوباره تلاش کنید."));
        const QString day = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
        QMutexLocker lock(&api.stateLock());
        if (!reported->contains(day + owner.toString())) {
            reported->insert(day + owner.toString());
            QTextStream(stderr) << "korvath-devserver: installation heartbeat verified ("
                                << body.value(QStringLiteral("platform")).toString() << ' '
                                << body.value(QStringLiteral("version")).toString() << ", build " << qint64(build.toDouble())
                                << ")\n";
        }
        return DevReply::json(QJsonValue(true));
    });
    return true;
}

bool installReleases(SampleApi &api, QString *error)
{
    const auto document = api.readSample(QStringLiteral("account/releases.json"), error);
    if (!document)
        return false;
    QList<SampleRelease> releases;
    for (const QString &platform : {QStringLiteral("windows"), QStringLiteral("android")}) {
        for (const QJsonValue &entry : document->object().value(platform).toArray()) {
            const QJsonObject record = entry.toObject();
            SampleRelease release;
            release.platform = platform;
            release.build = qint64(record.value(QStringLiteral("build")).toDouble());
            release.version = record.value(QStringLiteral("version")).toString();
            release.notes = record.value(QStringLiteral("notes")).toString();
            release.enabled = record.value(QStringLiteral("enabled")).toBool();
            release.bytes = qint64(record.value(QStringLiteral("bytes")).toDouble());
            release.installer = sampleInstaller(release.build, release.bytes);
            release.sha256 = sampleInstallerDigest(release.build, release.bytes);
            releases.append(release);
        }
    }
    if (releases.isEmpty()) {
        if (error)
            *error = QStringLiteral("account samples: no releases");
        return false;
    }
    // The release administration registers and enables releases in the same store.
    api.releaseStore().releases = releases;
    auto platformOf = [](const RecordedRequest &request) {
        // Without a platform the server answers for Android, as it always did.
        const QString asked = request.query.queryItemValue(QStringLiteral("platform"));
        return asked.isEmpty() ? QStringLiteral("android") : asked;
    };
    const SampleApi *constApi = &api;
    api.addAction(QStringLiteral("AppReleases/Latest"), [constApi, platformOf](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        const SampleRelease *latest = constApi->releaseStore().latest(platformOf(request));
        if (!latest)
            return DevReply::json(QJsonValue::Null);
        return DevReply::json(releaseRecord(requestOrigin(request), *latest));
    });
    api.addAction(QStringLiteral("AppReleases/Build"), [constApi, platformOf](const RecordedRequest &request) {
        const qint64 build = request.query.queryItemValue(QStringLiteral("build")).toLongLong();
        QMutexLocker lock(&constApi->stateLock());
        if (const SampleRelease *release = constApi->releaseStore().find(platformOf(request), build))
            return DevReply::json(releaseRecord(requestOrigin(request), *release));
        return DevReply::failure(QStringLiteral("این نسخه پیدا نشد."));
    });
    for (const QString &platform : {QStringLiteral("windows"), QStringLiteral("android")}) {
        api.addPath(releasePath(platform), [constApi, platform](const RecordedRequest &request) {
            QMutexLocker lock(&constApi->stateLock());
            const SampleRelease *latest = constApi->releaseStore().latest(platform);
            // The fixed path holds the offered release's file, when one was put there.
            if (!latest || latest->installer.isEmpty() || request.method != "GET")
                return DevReply::raw(404, "not found", "text/plain");
            return installerReply(latest->installer);
        });
    }
    return true;
}

} // namespace

bool installAccountSamples(SampleApi &api, QString *error)
{
    return installInstallations(api) && installReleases(api, error) && installAccountSignInSamples(api, error)
        && installAccountProfileSamples(api, error);
}

} // namespace korvath::devserver

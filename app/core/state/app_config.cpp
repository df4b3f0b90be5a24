#include "core/state/app_config.h"

#include <korvath/build_settings.h>

#include <QMutexLocker>

#include <optional>

namespace korvath {

namespace {

std::optional<AppConfig> &currentConfig()
{
    static std::optional<AppConfig> config;
    return config;
}

std::shared_ptr<const AuthorityFiles> authorityFilesOf(QStringList paths)
{
    paths.removeAll(QString());
    if (paths.isEmpty())
        return nullptr;
    return std::make_shared<const AuthorityFiles>(std::move(paths));
}

// "host:port" of a development stand-in; false (and nothing changed) when it is not of that form.
bool readHostAndPort(const QString &text, QString *host, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number == 0 || number > 65535)
        return false;
    *host = text.left(colon);
    *port = quint16(number);
    return true;
}

} // namespace

AppConfig AppConfig::fromBuild()
{
    AppConfig config;
    config.apiOrigin = QString::fromUtf8(build::apiOrigin);
    config.publicSiteOrigin = QString::fromUtf8(build::publicSiteOrigin);
    config.contactEmail = QString::fromUtf8(build::contactEmail);
    config.videoHost = QString::fromUtf8(build::videoHost);
    config.videoHostWww = QString::fromUtf8(build::videoHostWww);
    config.releaseDownloadUrl = QString::fromUtf8(build::releaseDownloadUrl);
    config.androidReleaseDownloadUrl = QString::fromUtf8(build::androidReleaseDownloadUrl);
    config.telegramHost = QString::fromUtf8(build::telegramBotApiHost);
    config.telegramShareHost = QString::fromUtf8(build::telegramShareHost);
    config.googleSignInHost = QString::fromUtf8(build::googleSignInHost);
    config.yahooSignInHost = QString::fromUtf8(build::yahooSignInHost);
    config.installerPublisher = QString::fromUtf8(build::installerPublisher);
    config.channelAddresses = {
        {QStringLiteral("telegram"), QString::fromUtf8(build::telegramUrl)},
        {QStringLiteral("bale"), QString::fromUtf8(build::baleUrl)},
        {QStringLiteral("rubika"), QString::fromUtf8(build::rubikaUrl)},
        {QStringLiteral("rubino"), QString::fromUtf8(build::rubinoUrl)},
        {QStringLiteral("instagram"), QString::fromUtf8(build::instagramUrl)},
        {QStringLiteral("youtube"), QString::fromUtf8(build::youtubeUrl)},
        {QStringLiteral("aparat"), QString::fromUtf8(build::aparatUrl)},
        {QStringLiteral("x"), QString::fromUtf8(build::xUrl)},
    };
    if constexpr (build::development) {
        const QString telegram = qEnvironmentVariable("KORVATH_DEV_TELEGRAM_BOT_API");
        if (!readHostAndPort(telegram, &config.telegramHost, &config.telegramPort))
            readHostAndPort(QString::fromUtf8(build::devTelegramBotApi), &config.telegramHost, &config.telegramPort);
        readHostAndPort(qEnvironmentVariable("KORVATH_DEV_GOOGLE_SIGN_IN"), &config.googleSignInHost, &config.googleSignInPort);
        readHostAndPort(qEnvironmentVariable("KORVATH_DEV_YAHOO_SIGN_IN"), &config.yahooSignInHost, &config.yahooSignInPort);
        QStringList authorityPaths{QString::fromUtf8(build::extraCaFile)};
        const QString origin = qEnvironmentVariable("KORVATH_DEV_API_ORIGIN");
        if (!origin.isEmpty()) {
            config.apiOrigin = origin;
            config.releaseDownloadUrl = origin + QStringLiteral("/app-releases/windows/x64/latest.exe");
            config.androidReleaseDownloadUrl = origin + QStringLiteral("/app-releases/android/arm64/latest.apk");
        }
        authorityPaths.append(qEnvironmentVariable("KORVATH_DEV_CA_FILE"));
        config.authorityFiles = authorityFilesOf(authorityPaths);
    }
    return config;
}

AuthorityFiles::AuthorityFiles(QStringList paths) : m_paths(std::move(paths)) {}

QList<QSslCertificate> AuthorityFiles::certificates() const
{
    QMutexLocker lock(&m_lock);
    if (!m_certificates) {
        m_certificates.emplace();
        for (const QString &path : m_paths)
            *m_certificates += QSslCertificate::fromPath(path, QSsl::Pem);
    }
    return *m_certificates;
}

const AppConfig &AppConfig::current()
{
    auto &config = currentConfig();
    if (!config)
        config = fromBuild();
    return *config;
}

void AppConfig::setCurrent(const AppConfig &config)
{
    currentConfig() = config;
}

QSslConfiguration AppConfig::tlsConfiguration() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> extra = extraAuthorities;
    if (authorityFiles)
        extra += authorityFiles->certificates();
    if (!extra.isEmpty())
        tls.addCaCertificates(extra);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

} // namespace korvath

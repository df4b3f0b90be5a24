#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

namespace korvath {

class AuthorityFiles;

// The client's fixed configuration: the build settings, plus, in development builds only,
// a run-time server origin and one more trusted certificate authority for the local server.
struct AppConfig
{
    QString apiOrigin;
    QString publicSiteOrigin;
    QString contactEmail;
    QString videoHost;
    QString videoHostWww;
    QString releaseDownloadUrl;
    QString androidReleaseDownloadUrl;
    // Where channel sync relays Telegram's traffic: the Bot API host, on port 443 except in a
    // development build pointed at the stand-in.
    QString telegramHost;
    quint16 telegramPort = 443;
    // The host of Telegram's public share links.
    QString telegramShareHost;
    // The sign-in pages of the outside providers: a host, on port 443 except in a development
    // build pointed at the stand-in.
    QString googleSignInHost;
    quint16 googleSignInPort = 443;
    QString yahooSignInHost;
    quint16 yahooSignInPort = 443;
    // The publisher whose code signature a downloaded installer must carry.
    QString installerPublisher;
    // The outlet's channels on outside services, by service key ("telegram", "bale", "rubika",
    // "rubino", "instagram", "youtube", "aparat", "x").
    QHash<QString, QString> channelAddresses;
    QList<QSslCertificate> extraAuthorities;
    // More authorities from PEM files (a development build's), read when the first TLS
    // configuration is made and not at start-up: reading a certificate starts the TLS library,
    // which the first frame does not need. Copies of the configuration share what was read.
    std::shared_ptr<const AuthorityFiles> authorityFiles;

    // The build settings; in a development build KORVATH_DEV_API_ORIGIN and
    // KORVATH_DEV_CA_FILE from the environment take precedence, and the Telegram host is the
    // development one (KORVATH_DEV_TELEGRAM_BOT_API, host:port, when set); so are the providers'
    // sign-in hosts (KORVATH_DEV_GOOGLE_SIGN_IN, KORVATH_DEV_YAHOO_SIGN_IN, host:port).
    static AppConfig fromBuild();

    // The configuration every part of the client reads. Tests replace it.
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);

    // The system's trusted authorities plus the extra ones (and those of the files). TLS errors
    // are never ignored.
    QSslConfiguration tlsConfiguration() const;
};

// The PEM files of AppConfig::authorityFiles, read once, on first use, from any thread.
class AuthorityFiles
{
public:
    explicit AuthorityFiles(QStringList paths);
    QStringList paths() const { return m_paths; }
    QList<QSslCertificate> certificates() const;

private:
    const QStringList m_paths;
    mutable QMutex m_lock;
    mutable std::optional<QList<QSslCertificate>> m_certificates;
};

} // namespace korvath

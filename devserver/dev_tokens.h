#pragma once

#include "dev_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace korvath::devserver {

// Access tokens of the stand-in: "header.payload.signature" in Base64-URL, signed with
// HMAC-SHA-256 under a secret made at start. The server trusts only what it signed; the
// client reads the payload without checking (it cannot), so a forged token must be refused
// here.
class DevTokens
{
public:
    DevTokens();

    struct Claims
    {
        QString userName;
        QString sid;                 // 32 hex digits
        QSet<qint64> permissions;
        QDateTime expiresAt;
    };

    QString issue(const Claims &claims) const;
    // The claims of a token this server signed and that has not expired at `now`.
    std::optional<Claims> verify(const QString &token, const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    // Reads "Authorization: Bearer …" and checks it. 401 when there is no valid token, 403 when
    // the token lacks the permission (1000 grants everything); none when allowed.
    std::optional<DevReply> authorize(const RecordedRequest &request, std::optional<qint64> permission = std::nullopt,
                                      std::optional<Claims> *claims = nullptr) const;

    // The same for actions that any of several permissions allows (1000 always does).
    std::optional<DevReply> authorizeAny(const RecordedRequest &request, const QList<qint64> &permissions) const;

    // A random session id of 32 hexadecimal digits.
    static QString newSid();

private:
    QByteArray sign(const QByteArray &data) const;

    QByteArray m_secret;
};

} // namespace korvath::devserver

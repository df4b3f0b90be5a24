#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

namespace korvath {

// The signed-in user's tokens. Immutable; the client holds it through a shared pointer and
// compares sessions by identity.
class PortalSession
{
public:
    PortalSession(QString accessToken, QString refreshToken, QDateTime expiresAt);

    const QString &accessToken() const noexcept { return m_accessToken; }
    const QString &refreshToken() const noexcept { return m_refreshToken; }
    // Always in UTC.
    const QDateTime &expiresAt() const noexcept { return m_expiresAt; }

    // Reads {"accessToken", "refreshToken", "expiresAt"}; the last is seconds since the epoch,
    // any fraction dropped. Throws std::invalid_argument on a missing or wrongly typed key and
    // on a token that holds a control character.
    static PortalSession fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The compact JSON text of toJson with the keys in their fixed order, as remembered.
    QByteArray toJsonText() const;

    // The token's "sid" claim when it is 32 hexadecimal digits, else the whole access token.
    // Screens compare it to drop results that belong to an earlier user.
    QString ownerKey() const;
    // The integers of the token's "Permissions" claim; empty when the payload can't be read.
    // Worked out on every call.
    QSet<qint64> permissions() const;

private:
    QString m_accessToken;
    QString m_refreshToken;
    QDateTime m_expiresAt;
};

// The remembered-session text as the start-up restore reads it.
struct RememberedRecord
{
    enum class Kind { Account, Device, Unknown };
    Kind kind = Kind::Unknown;
    // Account: the session of "tokens".
    std::optional<PortalSession> session;
    // Device: the "credential" as stored.
    QJsonValue credential;
};

// Reads a remembered-session text: {"kind":"vesk-account-v1","tokens":…} or
// {"kind":"vesk-device-v1","id","credential"}; any other kind is Unknown. Throws
// std::invalid_argument for a text that is not a JSON object and for an account record whose
// "tokens" is not a valid session.
RememberedRecord readRememberedRecord(const QString &text);

// The remembered-session account record:
// {"kind":"vesk-account-v1","tokens":{"accessToken":…,"refreshToken":…,"expiresAt":…}}.
QByteArray accountRecordText(const PortalSession &session);

} // namespace korvath

/*
 * Issues and checks HS256 JSON Web Tokens and turns the outcome into an HTTP refusal or a pass.
 * issue() packs the claims into a payload and appends sign() over the first two parts; verify()
 * recomputes that signature and compares it before it reads the payload. authorize() sends the
 * bearer header through verify(), and authorizeAny() builds on authorize(). Signing and checking
 * share m_secret, drawn once per object, so a token passes only in the DevTokens that issued it.
 */
#include "dev_tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace korvath::devserver {

namespace {

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// fillRange writes whole 32-bit words, so count must be a multiple of 4: 16 bytes take 4 words. A
// remainder would stay uninitialized.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

} // namespace

DevTokens::DevTokens() : m_secret(randomBytes(32)) {}

QString DevTokens::newSid()
{
    return QString::fromLatin1(randomBytes(16).toHex());
}

QByteArray DevTokens::sign(const QByteArray &data) const
{
    return QMessageAuthenticationCode::hash(data, m_secret, QCryptographicHash::Sha256);
}

QString DevTokens::issue(const Claims &claims) const
{
    QJsonArray permissions;
    for (qint64 permission : claims.permissions)
        permissions.append(QString::number(permission));
    // Permissions travel as decimal strings and exp as whole seconds; verify() parses both back,
    // so fractions of a second are lost.
    const QJsonObject payload{{QStringLiteral("sub"), claims.userName},
                              {QStringLiteral("sid"), claims.sid},
                              {QStringLiteral("Permissions"), permissions},
                              {QStringLiteral("exp"), claims.expiresAt.toSecsSinceEpoch()}};
    const QByteArray head = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(base64Url) + '.'
        + QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(base64Url);
    return QString::fromLatin1(head + '.' + sign(head).toBase64(base64Url));
}

std::optional<DevTokens::Claims> DevTokens::verify(const QString &token, const QDateTime &now) const
{
    const QByteArray bytes = token.toLatin1();
    const int last = bytes.lastIndexOf('.');
    // For "a.b.c" last is 3 and head becomes "a.b", the same span issue() signs.
    if (last <= 0 || bytes.count('.') != 2)
        return std::nullopt;
    const QByteArray head = bytes.left(last);
    const auto signature = QByteArray::fromBase64Encoding(bytes.mid(last + 1), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // The loop below reads 32 bytes by index, so the length must be settled first.
    if (!signature || signature.decoded.size() != 32)
        return std::nullopt;
    // Constant-time comparison of the signature.
    const QByteArray expected = sign(head);
    unsigned char difference = 0;
    for (int i = 0; i < 32; ++i)
        difference |= static_cast<unsigned char>(expected.at(i) ^ signature.decoded.at(i));
    if (difference != 0)
        return std::nullopt;
    // The payload is parsed only after the signature matched, so it is text that issue() wrote.
    // The header part is never consulted for the algorithm.
    const auto payloadBytes = QByteArray::fromBase64Encoding(head.mid(head.indexOf('.') + 1), QByteArray::Base64UrlEncoding);
    const QJsonObject payload = QJsonDocument::fromJson(*payloadBytes).object();
    Claims claims;
    claims.userName = payload.value(QStringLiteral("sub")).toString();
    claims.sid = payload.value(QStringLiteral("sid")).toString();
    for (const QJsonValue &value : payload.value(QStringLiteral("Permissions")).toArray())
        claims.permissions.insert(value.toString().toLongLong());
    claims.expiresAt = QDateTime::fromSecsSinceEpoch(qint64(payload.value(QStringLiteral("exp")).toDouble()), Qt::UTC);
    // A token whose expiry equals now is already refused.
    if (claims.expiresAt <= now)
        return std::nullopt;
    return claims;
}

std::optional<DevReply> DevTokens::authorize(const RecordedRequest &request, std::optional<qint64> permission,
                                             std::optional<Claims> *claimsOut) const
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return DevReply::raw(401, "{}", "application/json");
    const auto claims = verify(QString::fromLatin1(header.mid(7)));
    if (!claims)
        return DevReply::raw(401, "{}", "application/json");
    if (claimsOut)
        *claimsOut = claims;
    // With 1144 asked for, a token holding only 1145 gets 403 and one holding 1000 passes; with no
    // permission given, any valid token passes. claimsOut is filled by now even when 403 follows.
    if (permission && !claims->permissions.contains(1000) && !claims->permissions.contains(*permission))
        return DevReply::raw(403, "{}", "application/json");
    return std::nullopt;
}

std::optional<DevReply> DevTokens::authorizeAny(const RecordedRequest &request, const QList<qint64> &permissions) const
{
    std::optional<Claims> claims;
    // Without a permission this can refuse only with 401. When it passes, claims has been filled,
    // which makes the dereferences below valid.
    if (auto refused = authorize(request, std::nullopt, &claims))
        return refused;
    if (claims->permissions.contains(1000))
        return std::nullopt;
    for (qint64 permission : permissions) {
        if (claims->permissions.contains(permission))
            return std::nullopt;
    }
    return DevReply::raw(403, "{}", "application/json");
}

} // namespace korvath::devserver

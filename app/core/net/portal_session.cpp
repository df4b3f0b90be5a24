/*
 * Holds a signed-in session, reads facts out of its access token and converts it to and from the
 * text in which it is remembered. Stored text enters through readRememberedRecord, which sorts
 * records by kind and passes account tokens to PortalSession::fromJson for checking. On the way
 * out, accountRecordText and toJsonText share one helper, so the tokens are written alike in both.
 * ownerKey and permissions decode the token's payload afresh on each call and fall back to the
 * whole token or an empty set when it can't be read.
 */
#include "core/net/portal_session.h"

#include "core/text/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace korvath {

namespace {

// Beyond this many seconds from the epoch an instant is treated as malformed rather than
// carried into date arithmetic that would overflow.
constexpr double kMaxEpochSeconds = 8.64e12;

// The access token's payload as a JSON object; none on any decoding error or when the payload
// is not an object.
std::optional<QJsonObject> tokenPayload(const QString &accessToken)
{
    // The payload is the second of the parts between dots; the others aren't looked at.
    const QStringList parts = accessToken.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;

    const QString &part = parts.at(1);
    // Checked before toLatin1(), which replaces characters that Latin-1 lacks.
    for (const QChar c : part) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    QByteArray encoded = part.toLatin1();
    // A length of 4n+1 cannot be completed with padding.
    if (encoded.size() % 4 == 1)
        return std::nullopt;
    // Tokens usually leave out base64 padding. A part of 6 characters gets two "=" and one of 7
    // gets one.
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    // Without the abort option Qt skips illegal characters, and a damaged token would decode to
    // other bytes instead of failing.
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;

    // Malformed UTF-8 is a decoding error, not something to patch with replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoding happens in the conversion to QString. Declared as auto, this would still be
    // pending when hasError() is asked, and errors would go unseen.
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isSessionId(const QString &text)
{
    // Both letter cases count as hexadecimal, and ownerKey returns the text unchanged, so keys
    // that differ in case are different owners.
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

// An optional sign and ASCII digits, after trimming white space; nothing else counts.
std::optional<qint64> decimalInteger(const QString &piece)
{
    const QString text = piece.trimmed();
    qsizetype start = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        start = 1;
    }
    if (start == text.size())
        return std::nullopt;
    // Accumulate negatively so that the smallest 64-bit value fits.
    qint64 value = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        // Tests whether value * 10 - digit would fall below the smallest qint64, without computing
        // it. Division rounds toward zero, which makes the bound exact: at -922337203685477580 the
        // digit 8 gives a bound of -922337203685477580 and passes, while 9 gives
        // -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + (u - u'0')) / 10)
            return std::nullopt;
        value = value * 10 - (u - u'0');
    }
    if (!negative) {
        // The smallest value has no positive counterpart, so 9223372036854775808 is refused
        // without a minus sign and accepted with one.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // Covers the C0 and C1 control ranges, DEL, and the Unicode line and paragraph separators.
        return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
    });
}

std::string utf8String(const QString &text)
{
    return text.toStdString();
}

nlohmann::ordered_json tokensJson(const PortalSession &session)
{
    // ordered_json keeps keys in the order they are inserted, so the order of these assignments is
    // the order in the remembered text.
    nlohmann::ordered_json tokens = nlohmann::ordered_json::object();
    tokens["accessToken"] = utf8String(session.accessToken());
    tokens["refreshToken"] = utf8String(session.refreshToken());
    tokens["expiresAt"] = static_cast<std::int64_t>(session.expiresAt().toSecsSinceEpoch());
    return tokens;
}

QByteArray compactText(const nlohmann::ordered_json &json)
{
    // Text that came from a QString is valid UTF-8, so the replacing handler never acts; it
    // only keeps dump() from throwing.
    const std::string text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PortalSession::PortalSession(QString accessToken, QString refreshToken, QDateTime expiresAt)
    : m_accessToken(std::move(accessToken))
    , m_refreshToken(std::move(refreshToken))
    , m_expiresAt(expiresAt.toUTC())
{
}

PortalSession PortalSession::fromJson(const QJsonObject &json)
{
    const QJsonValue access = json.value(QLatin1String("accessToken"));
    const QJsonValue refresh = json.value(QLatin1String("refreshToken"));
    const QJsonValue expires = json.value(QLatin1String("expiresAt"));
    if (!access.isString())
        throw std::invalid_argument("session: \"accessToken\" is not a text");
    if (!refresh.isString())
        throw std::invalid_argument("session: \"refreshToken\" is not a text");
    if (!expires.isDouble())
        throw std::invalid_argument("session: \"expiresAt\" is not a number");
    // Tokens travel in request headers: a line break in one would start a header of its own.
    if (hasControlCharacter(access.toString()) || hasControlCharacter(refresh.toString()))
        throw std::invalid_argument("session: a token holds a control character");

    // A missing key reads as Undefined and has already failed the type checks above, so a real
    // number arrives here.
    const qint64 seconds = jsonIntegerPart(expires, "expiresAt");
    // Converted to double before abs(), because the smallest qint64 has no positive counterpart
    // and abs() on it would overflow.
    if (std::abs(static_cast<double>(seconds)) > kMaxEpochSeconds)
        throw std::invalid_argument("session: \"expiresAt\" is out of range");
    return PortalSession(access.toString(), refresh.toString(),
                         QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

QJsonObject PortalSession::toJson() const
{
    // QJsonObject sorts its keys, which puts "expiresAt" before "refreshToken". Where the order of
    // the text matters, use toJsonText().
    return QJsonObject{
        {QStringLiteral("accessToken"), m_accessToken},
        {QStringLiteral("refreshToken"), m_refreshToken},
        {QStringLiteral("expiresAt"), m_expiresAt.toSecsSinceEpoch()},
    };
}

QByteArray PortalSession::toJsonText() const
{
    return compactText(tokensJson(*this));
}

QString PortalSession::ownerKey() const
{
    if (const auto payload = tokenPayload(m_accessToken)) {
        const QJsonValue sid = payload->value(QLatin1String("sid"));
        if (sid.isString() && isSessionId(sid.toString()))
            return sid.toString();
    }
    // In this case the key is the access token itself: it changes with each new token and must be
    // kept as secret as one.
    return m_accessToken;
}

QSet<qint64> PortalSession::permissions() const
{
    const auto payload = tokenPayload(m_accessToken);
    if (!payload)
        return {};

    const QJsonValue claim = payload->value(QLatin1String("Permissions"));
    QString joined;
    // The claim may be a list or a single value. Both become one comma-separated text, so a list
    // entry that itself contains commas is split as well.
    if (claim.isArray()) {
        QStringList items;
        for (const QJsonValue item : claim.toArray())
            items.append(jsonTextForm(item));
        joined = items.join(QLatin1Char(','));
    } else {
        joined = jsonTextForm(claim);
    }

    QSet<qint64> result;
    // Pieces that aren't integers are skipped and repeats collapse: "3, x,+7,3" gives 3 and 7.
    for (const QString &piece : joined.split(QLatin1Char(','))) {
        if (const auto value = decimalInteger(piece))
            result.insert(*value);
    }
    return result;
}

RememberedRecord readRememberedRecord(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // A text that doesn't parse leaves a null document, so it ends here too.
    if (!document.isObject())
        throw std::invalid_argument("remembered session is not an object");
    const QJsonObject record = document.object();
    const QJsonValue kind = record.value(QLatin1String("kind"));
    RememberedRecord result;
    // Compared as JSON values, so a missing "kind" or one that isn't a string matches neither and
    // the record stays Unknown, with no session or credential.
    if (kind == QJsonValue(QLatin1String("vesk-account-v1"))) {
        const QJsonValue tokens = record.value(QLatin1String("tokens"));
        if (!tokens.isObject())
            throw std::invalid_argument("session tokens are not an object");
        result.kind = RememberedRecord::Kind::Account;
        result.session = PortalSession::fromJson(tokens.toObject());
    } else if (kind == QJsonValue(QLatin1String("vesk-device-v1"))) {
        result.kind = RememberedRecord::Kind::Device;
        // Stored without a check; a missing key leaves it Undefined, which the caller has to
        // handle.
        result.credential = record.value(QLatin1String("credential"));
    }
    return result;
}

QByteArray accountRecordText(const PortalSession &session)
{
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    // Must stay equal to the kind readRememberedRecord looks for, or saved sessions would come
    // back as Unknown.
    record["kind"] = "vesk-account-v1";
    record["tokens"] = tokensJson(session);
    return compactText(record);
}

} // namespace korvath

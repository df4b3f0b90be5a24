/*
 * Turns the body of a successful HTTP reply into the endpoint's data or into the failure the user
 * sees. The body is decoded strictly, an endpoint that replies whole gets the object at once, and
 * otherwise "success" decides between "data" and the first entry of "errors". An unreadable reply
 * and a refusal by the server stay apart, because only the first can leave the outcome of a write
 * unknown.
 */
#include "core/net/reply_envelope.h"

#include "core/net/portal_failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <optional>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Drops U+200C, the zero-width non-joiner, so that two Persian texts differing only in it compare
// equal.
QString withoutJoiners(QString text)
{
    return text.remove(QChar(0x200C));
}

// Strict UTF-8, then JSON; none for anything that is not a JSON object.
std::optional<QJsonObject> decodeObject(const QByteArray &body)
{
    // Stateless makes a multi-byte sequence cut off at the end an error instead of keeping it for
    // a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers.
const QString &unreachableReplyText()
{
    static const QString text = u"ارتباط با سایت برقرار نشد؛ اتصال شبکه را بررسی کنید."_s;
    return text;
}

QJsonValue readReplyEnvelope(const QByteArray &body, const Endpoint &endpoint)
{
    const bool reads = endpoint.reads();
    const std::optional<QJsonObject> envelope = decodeObject(body);
    // A write may have been applied although its reply is unreadable; a read changes nothing, so
    // its outcome is not in doubt.
    if (!envelope)
        throw PortalFailure(unreachableReplyText(), !reads);
    if (endpoint.repliesWhole())
        return *envelope;
    // Compared as a JSON boolean: 1 or "true" does not pass. A missing "data" comes back as an
    // undefined value.
    if (envelope->value(u"success"_s) == QJsonValue(true))
        return envelope->value(u"data"_s);
    const QJsonValue errors = envelope->value(u"errors"_s);
    // Missing or null errors lead to the fixed text below; another type, such as a plain string,
    // counts as an unreadable reply.
    if (!errors.isUndefined() && !errors.isNull() && !errors.isArray())
        throw PortalFailure(unreachableReplyText(), !reads);
    QString message = u"اطلاعات تأیید نشد؛ دوباره تلاش کنید."_s;
    const QJsonArray list = errors.toArray();
    if (!list.isEmpty() && list.first().isObject()) {
        const QJsonValue text = list.first().toObject().value(u"message"_s);
        // A blank message would show an empty failure: the fixed text stands in for it.
        if (text.isString() && text.toString().size() <= longestServerMessage && !text.toString().trimmed().isEmpty())
            message = text.toString();
    }
    const QStringView ending = endpoint.sessionEndingMessage();
    // An endpoint without such a message has an empty ending, which must not match.
    const bool ended = !ending.isEmpty() && withoutJoiners(message) == withoutJoiners(ending.toString());
    throw PortalFailure(message, false, ended);
}

} // namespace korvath

#include "account/account_replies.h"

#include <QJsonObject>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 longestCodeWait = 86400;

qint64 heldSecondsBetween(const QDateTime &from, const QDateTime &to)
{
    return std::clamp<qint64>(from.msecsTo(to) / 1000, 0, longestCodeWait);
}

} // namespace

QStringList enabledSignInProviders(const QJsonValue &settings)
{
    const QJsonObject object = settings.toObject();
    const QJsonValue providers = object.value(u"socialProviders"_s);
    if (!settings.isObject() || object.value(u"supportsNativeSocialLogin"_s) != QJsonValue(true) || !providers.isObject())
        return {};
    QStringList enabled;
    for (const QString &provider : {u"google"_s, u"yahoo"_s}) {
        if (providers.toObject().value(provider) == QJsonValue(true))
            enabled.append(provider);
    }
    return enabled;
}

std::optional<RegistrationMethods> registrationMethods(const QJsonValue &settings)
{
    if (!settings.isObject())
        return std::nullopt;
    const QJsonObject object = settings.toObject();
    return RegistrationMethods{object.value(u"registrationEmailEnabled"_s) == QJsonValue(true),
                               object.value(u"registrationMobileEnabled"_s) == QJsonValue(true)};
}

std::optional<QDateTime> serverInstant(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime instant = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    if (instant.timeSpec() == Qt::LocalTime)
        instant.setTimeSpec(Qt::UTC);
    return instant;
}

std::optional<RegistrationCode> registrationCode(const QJsonValue &answer)
{
    const QJsonObject object = answer.toObject();
    const QJsonValue length = object.value(u"otpLength"_s);
    if (!answer.isObject() || object.value(u"otpSent"_s) != QJsonValue(true) || !length.isDouble()
        || !std::isfinite(length.toDouble()))
        return std::nullopt;
    const double whole = std::trunc(length.toDouble());
    if (whole < 4 || whole > 10)
        return std::nullopt;
    const std::optional<QDateTime> expires = serverInstant(object.value(u"expiresAtUtc"_s));
    const std::optional<QDateTime> resend = serverInstant(object.value(u"resendAtUtc"_s));
    const std::optional<QDateTime> server = serverInstant(object.value(u"serverTimeUtc"_s));
    if (!expires || !resend || !server)
        return std::nullopt;
    return RegistrationCode{int(whole), heldSecondsBetween(*server, *expires), heldSecondsBetween(*server, *resend)};
}

std::optional<QString> passwordSetupToken(const QJsonValue &answer)
{
    const QJsonObject object = answer.toObject();
    const QJsonValue token = object.value(u"passwordSetupToken"_s);
    if (!answer.isObject() || object.value(u"requiresPasswordSetup"_s) != QJsonValue(true) || !token.isString()
        || token.toString().isEmpty())
        return std::nullopt;
    return token.toString();
}

} // namespace korvath

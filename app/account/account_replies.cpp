/*
 * Turns the server's JSON answers into small typed values for the account pages, keeping no state
 * between calls. The readers of settings, codes and tokens return nothing useful unless the shape
 * fits: an empty list or no value. Flags are compared with a JSON true, so the text "true" or the
 * number 1 counts as off. The history entry and the mobile lock are lenient instead and always
 * give a result. Times go through serverInstant first, which settles the zone before any
 * difference or shift is computed.
 */
#include "account/account_replies.h"

#include "core/text/account_form_values.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QJsonObject>


namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 longestCodeWait = 86400;

// The match is exact and case-sensitive. A name not listed, or a value that is not a string, gets
// the last label, so a history row is never left without one.
QString applicationLabel(const QJsonValue &application)
{
    const QString name = application.toString();
    if (name == u"site"_s)
        return u"سایت کوروات"_s;
    if (name == u"admin"_s)
        return u"پنل مدیریت"_s;
    if (name == u"app-android"_s)
        return u"اپلیکیشن اندروید"_s;
    if (name == u"app-ios"_s)
        return u"اپلیکیشن iOS"_s;
    if (name == u"app-windows"_s)
        return u"اپلیکیشن ویندوز"_s;
    return u"دستگاه ثبت‌نشده"_s;
}

// One leading "+" removed, or else every leading zero.
QString withoutCountryPrefix(QString text)
{
    // Returning here keeps zeros that follow the plus: "+98" and "0098" both become "98", but
    // "+098" becomes "098" and no longer equals "98".
    if (text.startsWith(u'+'))
        return text.mid(1);
    while (text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

QString withoutLeadingZeros(QString text)
{
    while (text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

// Milliseconds are divided as integers, so a part of a second is dropped: 1999 ms gives 1. An
// instant already past gives 0, and two days (172800 s) are held to 86400.
qint64 heldSecondsBetween(const QDateTime &from, const QDateTime &to)
{
    return std::clamp<qint64>(from.msecsTo(to) / 1000, 0, longestCodeWait);
}

} // namespace

QStringList enabledSignInProviders(const QJsonValue &settings)
{
    const QJsonObject object = settings.toObject();
    const QJsonValue providers = object.value(u"socialProviders"_s);
    // toObject() gives an empty object for any other type, so the fields above can be read before
    // the shape is checked here.
    if (!settings.isObject() || object.value(u"supportsNativeSocialLogin"_s) != QJsonValue(true) || !providers.isObject())
        return {};
    QStringList enabled;
    // The order of this list, not the order in the answer, decides the order of the result;
    // providers not named here are ignored.
    for (const QString &provider : {u"google"_s, u"yahoo"_s}) {
        if (providers.toObject().value(provider) == QJsonValue(true))
            enabled.append(provider);
    }
    return enabled;
}

// No value means the answer was unreadable, while a result with both flags false means the server
// offers neither method. Callers can tell the two apart.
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
    // Text without a zone is parsed as local time. Setting the spec relabels the same clock
    // reading, so 10:00 stays 10:00 UTC; converting with toUTC() would shift it by the device's
    // own offset.
    if (instant.timeSpec() == Qt::LocalTime)
        instant.setTimeSpec(Qt::UTC);
    return instant;
}

std::optional<RegistrationCode> registrationCode(const QJsonValue &answer)
{
    const QJsonObject object = answer.toObject();
    const std::optional<qint64> length = jsonIntegerPartWithin(object.value(u"otpLength"_s), 4, 10);
    if (!answer.isObject() || object.value(u"otpSent"_s) != QJsonValue(true) || !length)
        return std::nullopt;
    const std::optional<QDateTime> expires = serverInstant(object.value(u"expiresAtUtc"_s));
    const std::optional<QDateTime> resend = serverInstant(object.value(u"resendAtUtc"_s));
    const std::optional<QDateTime> server = serverInstant(object.value(u"serverTimeUtc"_s));
    if (!expires || !resend || !server)
        return std::nullopt;
    // Both waits are measured from the server's own time, so a wrong device clock does not change
    // them. With server time 10:00:00, expiry 10:02:00 and resend 10:01:00, they are 120 and 60.
    return RegistrationCode{int(*length), heldSecondsBetween(*server, *expires), heldSecondsBetween(*server, *resend)};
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

AccountHistoryEntry AccountHistoryEntry::of(const QJsonObject &event)
{
    AccountHistoryEntry entry;
    const QString type = event.value(u"eventType"_s).toString();
    if (type == u"SessionEnded"_s) {
        entry.title = u"خروج از حساب"_s;
        entry.iconName = u"round/logout"_s;
        entry.ended = true;
    } else {
        // Any type other than SessionEnded and SessionResumed, a missing one included, is shown as
        // a plain sign-in.
        entry.title = type == u"SessionResumed"_s ? u"بازگشت به حساب"_s : u"ورود به حساب"_s;
        entry.iconName = u"round/login"_s;
    }
    entry.application = applicationLabel(event.value(u"application"_s));
    const QJsonValue logged = event.value(u"loggedAt"_s);
    // Date and time come from one instant in Tehran time.
    if (const std::optional<QDateTime> instant = serverInstant(logged)) {
        // The shift can cross midnight, so date and time are both taken from the shifted value. It
        // is still labelled UTC and serves only for reading the clock, not as an instant.
        const QDateTime tehran = instant->toUTC().addSecs(persian_detail::tehranOffsetSeconds);
        entry.date = persianDate(tehran.date());
        entry.time = persianDigits(tehran.time().toString(u"HH:mm:ss"_s));
    } else {
        // The raw text stands in for the date and the time stays empty; a value that is not a
        // string leaves both empty.
        entry.date = persianDigits(logged.isString() ? logged.toString() : QString());
    }
    return entry;
}

// Compares the user name and the mobile number after stripping prefixes, so different spellings of
// one number match. A missing country code counts as +98.
bool profileMobileLocked(const QJsonObject &profile)
{
    const QString u = withoutCountryPrefix(accountDigits(jsonTextForm(profile.value(u"userName"_s))));
    const QString m = withoutLeadingZeros(accountDigits(jsonTextForm(profile.value(u"mobile"_s))));
    const QJsonValue code = profile.value(u"countryCode"_s);
    const QString c = withoutCountryPrefix(accountDigits(code.isUndefined() ? u"+98"_s : jsonTextForm(code)));
    // An empty code is not treated as foreign and goes on to the checks below.
    if (!c.isEmpty() && c != u"98"_s)
        return true;
    if (profile.value(u"isMobileVerified"_s) == QJsonValue(true) || profile.value(u"mobileReadOnly"_s) == QJsonValue(true))
        return true;
    // This must come before the comparisons: with no number, c + m is only the code, and an empty
    // user name with an empty code would count as a match.
    if (m.isEmpty())
        return false;
    // Matches a user name that carries the country code: u "98912" equals c "98" plus m "912". The
    // last line accepts the national form, u "912", for code 98 alone.
    if (u == c + m)
        return true;
    return c == u"98"_s && u == m;
}

} // namespace korvath

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvath {

// How the account pages read the server's small replies; every reader refuses what does not
// have exactly the expected shape.

// The providers the public settings (account::endpoints::publicSettings) enable, in display
// order ("google", "yahoo"); only the boolean true counts, and only when
// "supportsNativeSocialLogin" is the boolean true.
QStringList enabledSignInProviders(const QJsonValue &settings);

struct RegistrationMethods
{
    bool email = false;
    bool mobile = false;
};
// None when the answer is not an object.
std::optional<RegistrationMethods> registrationMethods(const QJsonValue &settings);

// A code request's answer: the code length (4 to 10) and the lifetime and resend wait in whole
// seconds from the server's clock, each held between 0 and 86,400.
struct RegistrationCode
{
    int length = 6;
    qint64 expirySeconds = 0;
    qint64 resendSeconds = 0;
};
std::optional<RegistrationCode> registrationCode(const QJsonValue &answer);

// The password-setup token of a code check's answer.
std::optional<QString> passwordSetupToken(const QJsonValue &answer);

// A server time; one without a zone is UTC, like every server time the client reads.
std::optional<QDateTime> serverInstant(const QJsonValue &value);

// One sign-in event as the history shows it: title, icon, application, and the date and time
// of one instant in Tehran time (a "loggedAt" without a zone is UTC).
struct AccountHistoryEntry
{
    QString title;
    QString iconName;
    bool ended = false;   // a sign-out, in the error colour
    QString application;
    QString date;         // Solar date, or the text in Persian digits when unreadable
    QString time;         // "hh:mm:ss" in Persian digits; empty when unreadable

    static AccountHistoryEntry of(const QJsonObject &event);
};

// The mobile number of a loaded profile cannot be changed here: a foreign country code, a
// verified or read-only number, or a user name that is the number itself.
bool profileMobileLocked(const QJsonObject &profile);

} // namespace korvath

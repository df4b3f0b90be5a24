#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace korvath::devserver {

// Proof-of-work challenges as the portal issues them, and the check of an answer: the key is
// derived again here, so a wrong answer is refused.
class DevAltcha
{
public:
    // A challenge for the purpose; `prefixLength` hex digits of key prefix (1 keeps tests quick).
    static QJsonObject challenge(const QString &purpose, int prefixLength = 1,
                                 const QDateTime &expiresAt = QDateTime::currentDateTimeUtc().addSecs(300));
    static QString challengeText(const QString &purpose, int prefixLength = 1);

    // True when the Base64 answer repeats a challenge for the purpose, and its counter's key
    // really begins with the challenge's prefix.
    static bool verify(const QString &altchaToken, const QString &purpose);
};

} // namespace korvath::devserver

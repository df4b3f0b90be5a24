#pragma once

#include "dev_tokens.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace korvath::devserver {

// The one-time code the stand-in "sends" for registration and contact checks; scripts/demo
// prints it beside the sample account.
inline constexpr char sampleOneTimeCode[] = "246810";

// A member of the stand-in.
struct SampleMember
{
    QString userName;
    std::optional<QString> password; // none after a sign-up through a provider
    QSet<qint64> permissions;
    QJsonObject profile;              // what "Authentication/GetProfile" answers
    QByteArray picture;               // the private profile picture (WebP), empty when none
    QJsonArray history;               // sign-in events, newest first
};

// The stand-in's members and their sessions: the built-in sample accounts, the profiles of
// sample/account/members.json, and whoever registers while it runs. Callers hold the sample
// API's state lock.
class SampleAccounts
{
public:
    explicit SampleAccounts(const DevTokens &tokens);

    // Adds the sample profiles and histories ({"userName": {"profile", "history"}}).
    void addSampleData(const QJsonObject &members);

    SampleMember *find(const QString &userName);
    // The member with this e-mail address or mobile number (as the profile keeps them).
    SampleMember *findByContact(const QString &email, const QString &mobile);
    SampleMember &create(const QString &userName);

    // {"accessToken", "refreshToken", "expiresAt"} of a new session of the member; a renewal
    // passes the session id ("sid") it keeps, a sign-in none for a new one.
    QJsonObject issueSession(const QString &userName, const QString &sid = {});
    // The member of a refresh token, which is used up; empty when unknown. `sid` receives the
    // session id the token belongs to.
    QString takeRefresh(const QString &refreshToken, QString *sid = nullptr);
    void revoke(const QString &refreshToken);
    // Ends every session of the member (a changed password).
    void revokeAll(const QString &userName);

private:
    const DevTokens &m_tokens;
    QHash<QString, SampleMember> m_members;
    QHash<QString, QString> m_refreshTokens; // refresh token → user name
    QHash<QString, QString> m_refreshSids;   // refresh token → session id
};

} // namespace korvath::devserver

#include "sample_accounts.h"

#include <QDateTime>

namespace korvath::devserver {

namespace {

constexpr qint64 sampleSessionSeconds = 3600;

SampleMember builtInMember(const QString &userName, const QString &password, const QString &displayName,
                           QSet<qint64> permissions, bool shareholder)
{
    SampleMember member;
    member.userName = userName;
    member.password = password;
    member.permissions = std::move(permissions);
    member.profile = QJsonObject{{QStringLiteral("userName"), userName},
                                 {QStringLiteral("displayName"), displayName},
                                 {QStringLiteral("isShareholder"), shareholder}};
    return member;
}

} // namespace

SampleAccounts::SampleAccounts(const DevTokens &tokens) : m_tokens(tokens)
{
    // The throw-away accounts of the stand-in:
    //   "demo" / "korvath-demo"     a shareholder with the messengers tab and picture uploads
    //   "staff" / "korvath-staff"   every administration permission (1000)
    //   "editor" / "korvath-editor" the console (1078) with the media library (1011, 1012) and
    //                               the editorial desk (1016-1027) only
    //   "clerk" / "korvath-clerk"   the console (1078) with the corporate back office: people
    //                               (1084, 1085) and the registers (1106-1133)
    QSet<qint64> editor{1078, 1011, 1012};
    for (qint64 permission = 1016; permission <= 1027; ++permission)
        editor.insert(permission);
    QSet<qint64> clerk{1078, 1084, 1085};
    for (qint64 permission = 1106; permission <= 1133; ++permission)
        clerk.insert(permission);
    for (SampleMember member : {builtInMember(QStringLiteral("demo"), QStringLiteral("korvath-demo"), QStringLiteral("کاربر نمونه"),
                                              {1078, 1138, 1012}, true),
                                builtInMember(QStringLiteral("staff"), QStringLiteral("korvath-staff"), QStringLiteral("مدیر نمونه"),
                                              {1000}, false),
                                builtInMember(QStringLiteral("editor"), QStringLiteral("korvath-editor"), QStringLiteral("دبیر نمونه"),
                                              editor, false),
                                builtInMember(QStringLiteral("clerk"), QStringLiteral("korvath-clerk"), QStringLiteral("کارمند نمونه"),
                                              clerk, false)})
        m_members.insert(member.userName, member);
}

void SampleAccounts::addSampleData(const QJsonObject &members)
{
    for (auto entry = members.constBegin(); entry != members.constEnd(); ++entry) {
        SampleMember &member = create(entry.key());
        const QJsonObject data = entry.value().toObject();
        QJsonObject profile = data.value(QStringLiteral("profile")).toObject();
        for (auto field = profile.constBegin(); field != profile.constEnd(); ++field)
            member.profile.insert(field.key(), field.value());
        member.history = data.value(QStringLiteral("history")).toArray();
    }
}

SampleMember *SampleAccounts::find(const QString &userName)
{
    const auto found = m_members.find(userName);
    return found == m_members.end() ? nullptr : &*found;
}

SampleMember *SampleAccounts::findByContact(const QString &email, const QString &mobile)
{
    for (SampleMember &member : m_members) {
        if (!email.isEmpty() && member.profile.value(QStringLiteral("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return &member;
        if (!mobile.isEmpty() && member.profile.value(QStringLiteral("mobile")).toString() == mobile)
            return &member;
    }
    return nullptr;
}

SampleMember &SampleAccounts::create(const QString &userName)
{
    SampleMember &member = m_members[userName];
    if (member.userName.isEmpty()) {
        member.userName = userName;
        member.profile.insert(QStringLiteral("userName"), userName);
    }
    return member;
}

QJsonObject SampleAccounts::issueSession(const QString &userName, const QString &sid)
{
    const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(sampleSessionSeconds);
    const SampleMember *member = find(userName);
    const QString session = sid.isEmpty() ? DevTokens::newSid() : sid;
    const QString access = m_tokens.issue({userName, session, member ? member->permissions : QSet<qint64>(), expires});
    const QString refresh = QStringLiteral("refresh-") + DevTokens::newSid();
    m_refreshTokens.insert(refresh, userName);
    m_refreshSids.insert(refresh, session);
    return QJsonObject{{QStringLiteral("accessToken"), access},
                       {QStringLiteral("refreshToken"), refresh},
                       {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}};
}

QString SampleAccounts::takeRefresh(const QString &refreshToken, QString *sid)
{
    const QString session = m_refreshSids.take(refreshToken);
    if (sid)
        *sid = session;
    return m_refreshTokens.take(refreshToken);
}

void SampleAccounts::revoke(const QString &refreshToken)
{
    m_refreshTokens.remove(refreshToken);
    m_refreshSids.remove(refreshToken);
}

void SampleAccounts::revokeAll(const QString &userName)
{
    for (auto token = m_refreshTokens.begin(); token != m_refreshTokens.end();) {
        if (token.value() == userName) {
            m_refreshSids.remove(token.key());
            token = m_refreshTokens.erase(token);
        }
        else
            ++token;
    }
}

} // namespace korvath::devserver

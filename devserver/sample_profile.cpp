// Demo behaviour of the signed-in account: its password, profile, contacts, picture and
// sign-in history.
#include "sample_api.h"

#include <QJsonObject>

namespace korvath::devserver {

namespace {

// The signed-in member of a request, or the refusal to send.
SampleMember *signedInMember(SampleApi &api, const RecordedRequest &request, std::optional<DevReply> *refused)
{
    std::optional<DevTokens::Claims> claims;
    if (auto refusal = api.tokens().authorize(request, std::nullopt, &claims)) {
        *refused = refusal;
        return nullptr;
    }
    SampleMember *member = api.accounts().find(claims->userName);
    if (!member)
        *refused = DevReply::failure(QStringLiteral("حساب پیدا نشد."));
    return member;
}

void installPasswords(SampleApi &api)
{
    // The first password of an account made through a provider: no current password then.
    api.addAction(QStringLiteral("PasswordSecurity/Change"), [&api](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        const QString current = body.value(QStringLiteral("currentPassword")).toString();
        const QString password = body.value(QStringLiteral("newPassword")).toString();
        if (member->password ? current != *member->password : !current.isEmpty())
            return DevReply::failure(QStringLiteral("رمز فعلی درست نیست."));
        if (password.size() < 8 || password != body.value(QStringLiteral("rePassword")).toString())
            return DevReply::failure(QStringLiteral("رمز جدید معتبر نیست."));
        member->password = password;
        return DevReply::json(QJsonValue(true));
    });
    api.addAction(QStringLiteral("Authentication/ChangePassword"), [&api](const RecordedRequest &request) {
        const QJsonObject data = request.jsonBody().value(QStringLiteral("passwordData")).toObject();
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        if (!member->password || data.value(QStringLiteral("currentPassword")).toString() != *member->password)
            return DevReply::failure(QStringLiteral("رمز فعلی درست نیست."));
        const QString password = data.value(QStringLiteral("newPassword")).toString();
        if (password.size() < 8)
            return DevReply::failure(QStringLiteral("رمز جدید معتبر نیست."));
        member->password = password;
        return DevReply::json(QJsonValue(true));
    });
}

} // namespace

bool installAccountProfileSamples(SampleApi &api, QString *)
{
    installPasswords(api);
    return true;
}

} // namespace korvath::devserver

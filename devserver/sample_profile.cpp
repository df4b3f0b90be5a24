// Demo behaviour of the signed-in account: its password, profile, contacts, picture and
// sign-in history.
#include "sample_accounts.h"
#include "sample_api.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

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

// The profile's fields a member may change here; contacts only while unverified and writable.
DevReply updateSampleProfile(SampleMember &member, const QJsonObject &body)
{
    QJsonObject &profile = member.profile;
    static const QStringList keys{QStringLiteral("name"), QStringLiteral("family"), QStringLiteral("email"),
                                  QStringLiteral("countryCode"), QStringLiteral("mobile"), QStringLiteral("birthDate"),
                                  QStringLiteral("nationalCode"), QStringLiteral("gender")};
    for (const QString &key : keys) {
        if (!body.contains(key))
            return DevReply::failure(QStringLiteral("درخواست ذخیره معتبر نیست."));
    }
    if (body.value(QStringLiteral("name")).toString().trimmed().isEmpty()
        || body.value(QStringLiteral("family")).toString().trimmed().isEmpty())
        return DevReply::failure(QStringLiteral("نام و نام خانوادگی لازم است."));
    if (body.value(QStringLiteral("email")) != profile.value(QStringLiteral("email")).toString())
        return DevReply::failure(QStringLiteral("ایمیل از این بخش تغییر نمی‌کند."));
    const bool mobileLocked = profile.value(QStringLiteral("isMobileVerified")).toBool()
        || profile.value(QStringLiteral("mobileReadOnly")).toBool();
    const bool mobileChanged = body.value(QStringLiteral("mobile")) != profile.value(QStringLiteral("mobile"))
        || body.value(QStringLiteral("countryCode")) != profile.value(QStringLiteral("countryCode"));
    if (mobileLocked && mobileChanged)
        return DevReply::failure(QStringLiteral("شمارهٔ تأییدشده تغییر نمی‌کند."));
    const QJsonValue gender = body.value(QStringLiteral("gender"));
    if (!gender.isNull() && gender != QJsonValue(0) && gender != QJsonValue(1))
        return DevReply::failure(QStringLiteral("جنسیت معتبر نیست."));
    for (const QString &key : keys)
        profile.insert(key, body.value(key));
    profile.insert(QStringLiteral("firstName"), body.value(QStringLiteral("name")));
    profile.insert(QStringLiteral("lastName"), body.value(QStringLiteral("family")));
    profile.insert(QStringLiteral("displayName"), QString(body.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                                                          + body.value(QStringLiteral("family")).toString()));
    if (mobileChanged)
        profile.insert(QStringLiteral("isMobileVerified"), false);
    return DevReply::json(QJsonValue(true));
}

void installProfile(SampleApi &api, std::shared_ptr<QHash<QString, int>> pendingChecks)
{
    api.addAction(QStringLiteral("Authentication/UpdateProfile"), [&api](const RecordedRequest &request) {
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        return updateSampleProfile(*member, request.jsonBody());
    });
    for (const auto &[action, type] : {std::pair{QStringLiteral("Authentication/RequestEmailVerification"), 1},
                                       std::pair{QStringLiteral("Authentication/RequestMobileVerification"), 2}}) {
        const int checkType = type;
        api.addAction(action, [&api, pendingChecks, checkType](const RecordedRequest &request) {
            QMutexLocker lock(&api.stateLock());
            std::optional<DevReply> refused;
            SampleMember *member = signedInMember(api, request, &refused);
            if (!member)
                return *refused;
            const QString contact = member->profile.value(checkType == 1 ? QStringLiteral("email") : QStringLiteral("mobile")).toString();
            if (contact.isEmpty())
                return DevReply::failure(QStringLiteral("اطلاعات تماسی برای تأیید ثبت نشده است."));
            pendingChecks->insert(member->userName, checkType);
            return DevReply::json(QJsonValue(true));
        });
    }
    api.addAction(QStringLiteral("Authentication/VerifyContact"), [&api, pendingChecks](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        const int type = pendingChecks->value(member->userName);
        if (type == 0 || body.value(QStringLiteral("type")).toInt() != type)
            return DevReply::failure(QStringLiteral("ابتدا کد تأیید را دریافت کنید."));
        if (body.value(QStringLiteral("code")).toString() != QLatin1String(sampleOneTimeCode))
            return DevReply::failure(QStringLiteral("کد تأیید درست نیست."));
        pendingChecks->remove(member->userName);
        member->profile.insert(type == 1 ? QStringLiteral("isEmailVerified") : QStringLiteral("isMobileVerified"), true);
        return DevReply::json(QJsonValue(true));
    });
    api.addAction(QStringLiteral("Authentication/GetLoginHistory"), [&api](const RecordedRequest &request) {
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        return DevReply::json(member->history);
    });
}

// The picture of a multipart upload's "file" part.
QByteArray uploadedPicture(const RecordedRequest &request)
{
    static const QRegularExpression boundaryForm(QStringLiteral("boundary=([^;]+)"));
    const QRegularExpressionMatch match = boundaryForm.match(QString::fromLatin1(request.header("Content-Type")));
    if (!match.hasMatch())
        return {};
    const QByteArray boundary = "--" + match.captured(1).trimmed().toLatin1();
    const qsizetype start = request.body.indexOf(boundary);
    const qsizetype headEnd = request.body.indexOf("\r\n\r\n", start);
    const QByteArray closing = "\r\n" + boundary;
    const qsizetype end = request.body.indexOf(closing, headEnd);
    if (start < 0 || headEnd < 0 || end < 0)
        return {};
    const QByteArray head = request.body.mid(start, headEnd - start);
    if (!head.contains("name=\"file\""))
        return {};
    return request.body.mid(headEnd + 4, end - headEnd - 4);
}

void installPicture(SampleApi &api)
{
    api.addAction(QStringLiteral("ProfileImage/Upload"), [&api](const RecordedRequest &request) {
        const QImage picture = QImage::fromData(uploadedPicture(request));
        if (picture.isNull() || picture.width() > 1024 || picture.height() > 1024)
            return DevReply::failure(QStringLiteral("تصویر معتبر نیست."));
        QByteArray webp;
        QBuffer buffer(&webp);
        buffer.open(QIODevice::WriteOnly);
        // Kept as the server keeps it: a small WebP.
        if (!picture.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "WEBP", 80))
            return DevReply::failure(QStringLiteral("تصویر ذخیره نشد."));
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        member->picture = webp;
        return DevReply::json(QJsonValue(true));
    });
    api.addAction(QStringLiteral("ProfileImage/Remove"), [&api](const RecordedRequest &request) {
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        member->picture.clear();
        return DevReply::json(QJsonValue(true));
    });
    api.addAction(QStringLiteral("ProfileImage/Mine"), [&api](const RecordedRequest &request) {
        QMutexLocker lock(&api.stateLock());
        std::optional<DevReply> refused;
        SampleMember *member = signedInMember(api, request, &refused);
        if (!member)
            return *refused;
        if (member->picture.isEmpty())
            return DevReply::empty(404);
        return DevReply::raw(200, member->picture, "image/webp");
    });
}

} // namespace

bool installAccountProfileSamples(SampleApi &api, QString *error)
{
    const auto members = api.readSample(QStringLiteral("account/members.json"), error);
    if (!members)
        return false;
    {
        QMutexLocker lock(&api.stateLock());
        api.accounts().addSampleData(members->object());
    }
    installPasswords(api);
    installProfile(api, std::make_shared<QHash<QString, int>>());
    installPicture(api);
    return true;
}

} // namespace korvath::devserver

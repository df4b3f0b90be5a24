// Demo behaviour of the core: the sample accounts, their sessions and their settings. The
// accounts are throw-away accounts of the local stand-in:
//   "demo" / "korvath-demo"     a shareholder with the messengers tab and picture uploads
//   "staff" / "korvath-staff"   every administration permission (1000)
//   "editor" / "korvath-editor" the console (1078) with the media library (1011, 1012) and
//                               the editorial desk (1016-1027) only
#include "dev_altcha.h"
#include "sample_api.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>

namespace korvath::devserver {

namespace {

constexpr qint64 sessionSeconds = 3600;

struct SampleAccount
{
    QString password;
    QString displayName;
    QSet<qint64> permissions;
    bool shareholder = false;
};

const QHash<QString, SampleAccount> &sampleAccounts()
{
    static const QHash<QString, SampleAccount> accounts = [] {
        QSet<qint64> editor{1078, 1011, 1012};
        for (qint64 permission = 1016; permission <= 1027; ++permission)
            editor.insert(permission);
        return QHash<QString, SampleAccount>{
            {QStringLiteral("demo"), {QStringLiteral("korvath-demo"), QStringLiteral("کاربر نمونه"), {1078, 1138, 1012}, true}},
            {QStringLiteral("staff"), {QStringLiteral("korvath-staff"), QStringLiteral("مدیر نمونه"), {1000}, false}},
            {QStringLiteral("editor"), {QStringLiteral("korvath-editor"), QStringLiteral("دبیر نمونه"), editor, false}},
        };
    }();
    return accounts;
}

struct CoreState
{
    QHash<QString, QString> refreshTokens;   // refresh token → user name
    QHash<QString, QString> captchas;        // key → expected answer
    QString theme = QStringLiteral("system");
    qint64 revision = 0;
};

QJsonObject issueSession(const SampleApi &api, CoreState &state, const QString &user)
{
    const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(sessionSeconds);
    const QString access = api.tokens().issue({user, DevTokens::newSid(), sampleAccounts().value(user).permissions, expires});
    const QString refresh = QStringLiteral("refresh-") + DevTokens::newSid();
    state.refreshTokens.insert(refresh, user);
    return QJsonObject{{QStringLiteral("accessToken"), access},
                       {QStringLiteral("refreshToken"), refresh},
                       {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}};
}

QByteArray captchaPicture(const QString &code)
{
    QImage image(180, 60, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF5, 0xFC));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(quint32(qHash(code)));
    for (int i = 0; i < 8; ++i) {
        painter.setPen(QPen(QColor::fromHsv(int(random.bounded(360)), 90, 200), 2));
        painter.drawLine(int(random.bounded(180)), int(random.bounded(60)), int(random.bounded(180)), int(random.bounded(60)));
    }
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x07, 0x55, 0xAD));
    painter.drawText(image.rect(), Qt::AlignCenter, code);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

bool installCoreSamples(SampleApi &api, QString *)
{
    auto state = std::make_shared<CoreState>();
    const SampleApi *constApi = &api;

    api.addAction(QStringLiteral("Captcha/Create"), [state, constApi](const RecordedRequest &) {
        QMutexLocker lock(&constApi->stateLock());
        const QString code = QString::number(1000 + QRandomGenerator::global()->bounded(9000));
        const QString key = DevTokens::newSid();
        state->captchas.insert(key, code);
        return DevReply::json(QJsonObject{{QStringLiteral("key"), key},
                                          {QStringLiteral("value"), QString::fromLatin1(captchaPicture(code).toBase64())}});
    });

    api.addAction(QStringLiteral("Authentication/GenerateToken"), [state, constApi](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&constApi->stateLock());
        const QString token = body.value(QStringLiteral("altchaToken")).toString();
        const QString key = body.value(QStringLiteral("key")).toString();
        const bool proven = token.isEmpty()
            ? (!key.isEmpty() && state->captchas.take(key) == body.value(QStringLiteral("captcha")).toString())
            : DevAltcha::verify(token, QStringLiteral("password-login"));
        if (!proven)
            return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود؛ دوباره تلاش کنید."));
        const QString user = body.value(QStringLiteral("userName")).toString();
        const auto account = sampleAccounts().constFind(user);
        if (account == sampleAccounts().constEnd() || body.value(QStringLiteral("password")).toString() != account->password)
            return DevReply::failure(QStringLiteral("نام کاربری یا رمز عبور درست نیست."));
        return DevReply::json(issueSession(*constApi, *state, user));
    });

    api.addAction(QStringLiteral("Authentication/RefreshToken"), [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        const QString refresh = request.jsonBody().value(QStringLiteral("refreshToken")).toString();
        const QString user = state->refreshTokens.take(refresh);
        if (user.isEmpty())
            return DevReply::failure(QStringLiteral("توکن تازه‌سازی نامعتبر یا منقضی شده است"));
        return DevReply::json(issueSession(*constApi, *state, user));
    });

    api.addAction(QStringLiteral("BrowserSession/Logout"), [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        state->refreshTokens.remove(request.jsonBody().value(QStringLiteral("refreshToken")).toString());
        return DevReply::json(QJsonValue::Null);
    });

    api.addAction(QStringLiteral("Authentication/GetProfile"), [constApi](const RecordedRequest &request) {
        std::optional<DevTokens::Claims> claims;
        if (auto refused = constApi->tokens().authorize(request, std::nullopt, &claims))
            return *refused;
        const SampleAccount account = sampleAccounts().value(claims->userName);
        return DevReply::json(QJsonObject{{QStringLiteral("userName"), claims->userName},
                                          {QStringLiteral("displayName"), account.displayName},
                                          {QStringLiteral("isShareholder"), account.shareholder}});
    });

    api.addAction(QStringLiteral("UserSettings/GetMine"), [state, constApi](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        return DevReply::json(QJsonObject{{QStringLiteral("theme"), state->theme},
                                          {QStringLiteral("revision"), state->revision},
                                          {QStringLiteral("biometricLoginEnabled"), false}});
    });

    api.addAction(QStringLiteral("UserSettings/SaveMine"), [state, constApi](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request))
            return *refused;
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&constApi->stateLock());
        if (qint64(body.value(QStringLiteral("expectedRevision")).toDouble(-1)) != state->revision)
            return DevReply::failure(QStringLiteral("تنظیمات در جای دیگری تغییر کرده است."));
        state->theme = body.value(QStringLiteral("theme")).toString(state->theme);
        ++state->revision;
        return DevReply::json(QJsonObject{{QStringLiteral("revision"), state->revision}});
    });

    api.addAction(QStringLiteral("ProfileImage/Mine"), [constApi](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request))
            return *refused;
        return DevReply::empty(404);
    });
    return true;
}

} // namespace korvath::devserver

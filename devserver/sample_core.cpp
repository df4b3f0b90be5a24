// Demo behaviour of the core: sign-in, sessions and settings of the sample accounts (listed in
// sample_accounts.cpp).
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

// Implements the demo's captcha, sign-in, session renewal, logout, profile and user settings as
// handlers that installCoreSamples() registers with the API. Captcha/Create stores an answer that
// GenerateToken takes back when no altcha token is sent; sessions are issued, renewed and revoked
// through the API's accounts. The settings are a single theme and revision shared by the sample
// accounts, kept in one CoreState that lives as long as the handlers holding it. Handlers use this
// state and the accounts under the API's state lock.
struct CoreState
{
    QHash<QString, QString> captchas;        // key → expected answer
    QString theme = QStringLiteral("system");
    qint64 revision = 0;
};

// The noise lines are seeded from the code and drawn first, so the digits stay on top. The painter
// is ended before the image is saved, so that all drawing has reached the image when the PNG is
// written.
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
        // bounded(9000) gives 0 to 8999, so the code runs from 1000 to 9999 and always has four
        // digits, with no leading zero to lose.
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
        // A non-empty altcha token decides alone and the captcha is not looked at. Otherwise
        // take() removes the stored answer whether or not it matches.
        const bool proven = token.isEmpty()
            ? (!key.isEmpty() && state->captchas.take(key) == body.value(QStringLiteral("captcha")).toString())
            : DevAltcha::verify(token, QStringLiteral("password-login"));
        if (!proven)
            return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود؛ دوباره تلاش کنید."));
        const QString user = body.value(QStringLiteral("userName")).toString();
        const SampleMember *member = constApi->accounts().find(user);
        // An account without a password cannot sign in here. It gets the same message as an
        // unknown name or a wrong password, so the reply does not tell which it was.
        if (!member || !member->password || body.value(QStringLiteral("password")).toString() != *member->password)
            return DevReply::failure(QStringLiteral("نام کاربری یا رمز عبور درست نیست."));
        return DevReply::json(constApi->accounts().issueSession(user));
    });

    api.addAction(QStringLiteral("Authentication/RefreshToken"), [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        const QString refresh = request.jsonBody().value(QStringLiteral("refreshToken")).toString();
        // A renewal continues the same session: its "sid" stays.
        QString sid;
        const QString user = constApi->accounts().takeRefresh(refresh, &sid);
        if (user.isEmpty())
            return DevReply::failure(QStringLiteral("توکن تازه‌سازی نامعتبر یا منقضی شده است"));
        return DevReply::json(constApi->accounts().issueSession(user, sid));
    });

    api.addAction(QStringLiteral("BrowserSession/Logout"), [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        constApi->accounts().revoke(request.jsonBody().value(QStringLiteral("refreshToken")).toString());
        return DevReply::json(QJsonValue::Null);
    });

    api.addAction(QStringLiteral("Authentication/GetProfile"), [constApi](const RecordedRequest &request) {
        std::optional<DevTokens::Claims> claims;
        // claims is read below without a check, so this relies on authorize() setting it whenever
        // it does not refuse.
        if (auto refused = constApi->tokens().authorize(request, std::nullopt, &claims))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        const SampleMember *member = constApi->accounts().find(claims->userName);
        if (!member)
            return DevReply::failure(QStringLiteral("حساب پیدا نشد."));
        return DevReply::json(member->profile);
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
        // The save counts only if the client saw the latest revision: with 3 stored, two clients
        // both sending 3 get 4 and a refusal. A missing number reads as -1, which no revision
        // equals, since they start at 0 and rise. Comparing and raising under one lock is what
        // makes the second one lose.
        if (qint64(body.value(QStringLiteral("expectedRevision")).toDouble(-1)) != state->revision)
            return DevReply::failure(QStringLiteral("تنظیمات در جای دیگری تغییر کرده است."));
        // A missing or non-text theme keeps the stored one, yet the revision still rises.
        state->theme = body.value(QStringLiteral("theme")).toString(state->theme);
        ++state->revision;
        return DevReply::json(QJsonObject{{QStringLiteral("revision"), state->revision}});
    });

    return true;
}

} // namespace korvath::devserver

// Demo behaviour of the account's ways in: the public settings, sign-in through a provider
// (the provider's page is played by the stand-in itself) and registration with a one-time code.
#include "dev_altcha.h"
#include "sample_api.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace korvath::devserver {

namespace {

constexpr qint64 codeLifetimeSeconds = 120;
constexpr qint64 resendWaitSeconds = 45;

struct SocialRequest
{
    QString provider;
    QString redirect;
    QString challenge;
};

struct PendingRegistration
{
    QString email;
    QString mobile;
    bool verified = false;
};

struct SignInState
{
    QHash<QString, SocialRequest> requests; // request id → what Begin was told
    QHash<QString, SocialRequest> tickets;  // ticket → the request it answers
    QHash<QString, PendingRegistration> registrations; // contact → pending
    QHash<QString, QString> setupTokens;    // password-setup token → contact
};

QString signInRandomText()
{
    return QString::fromLatin1(
        QByteArray::fromHex((DevTokens::newSid() + DevTokens::newSid()).toLatin1()).toBase64(QByteArray::Base64UrlEncoding
                                                                                             | QByteArray::OmitTrailingEquals));
}

bool isSampleRedirect(const QString &text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("http://127\\.0\\.0\\.1:[0-9]{1,5}/oauth/callback/[A-Za-z0-9_-]{43}")));
    return form.match(text).hasMatch();
}

QString contactOf(const QJsonObject &body)
{
    return body.contains(QStringLiteral("mobile")) ? QStringLiteral("+98:") + body.value(QStringLiteral("mobile")).toString()
                                                   : QStringLiteral("mail:") + body.value(QStringLiteral("email")).toString();
}

QString isoUtc(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

void installPublicSettings(SampleApi &api, const QJsonObject &settings)
{
    api.addAction(QStringLiteral("Setting/GetPublic"), [settings](const RecordedRequest &) { return DevReply::json(settings); });
}

void installProviders(SampleApi &api, std::shared_ptr<SignInState> state)
{
    api.addAction(QStringLiteral("Authentication/BeginSocialLogin"), [&api, state](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const QString provider = body.value(QStringLiteral("provider")).toString();
        const QString redirect = body.value(QStringLiteral("nativeRedirectUri")).toString();
        const QString challenge = body.value(QStringLiteral("nativeCodeChallenge")).toString();
        if ((provider != QStringLiteral("google") && provider != QStringLiteral("yahoo")) || !isSampleRedirect(redirect)
            || challenge.size() != 43 || body.value(QStringLiteral("platform")).toDouble() != 2)
            return DevReply::failure(QStringLiteral("درخواست ورود معتبر نیست."));
        const QString id = DevTokens::newSid();
        {
            QMutexLocker lock(&api.stateLock());
            state->requests.insert(id, SocialRequest{provider, redirect, challenge});
        }
        // The provider's page is this server's own, at the address the client was built with.
        const QString page = QStringLiteral("https://") + QString::fromLatin1(request.header("Host"))
            + QStringLiteral("/oauth/provider/") + provider + QStringLiteral("?request=") + id;
        return DevReply::json(QJsonObject{{QStringLiteral("authorizationUrl"), page}});
    });
    for (const QString &provider : {QStringLiteral("google"), QStringLiteral("yahoo")}) {
        api.addPath(QStringLiteral("/oauth/provider/") + provider, [&api, state, provider](const RecordedRequest &request) {
            QMutexLocker lock(&api.stateLock());
            const SocialRequest asked = state->requests.take(request.query.queryItemValue(QStringLiteral("request")));
            if (asked.provider != provider)
                return DevReply::raw(400, "unknown sign-in request", "text/plain");
            const QString ticket = signInRandomText();
            state->tickets.insert(ticket, asked);
            return DevReply::empty(302).withHeader("Location", (asked.redirect + QStringLiteral("?ticket=") + ticket).toLatin1());
        });
    }
    api.addAction(QStringLiteral("Authentication/ExchangeSocialLoginTicket"), [&api, state](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&api.stateLock());
        // A ticket answers once.
        const SocialRequest asked = state->tickets.take(body.value(QStringLiteral("ticket")).toString());
        const QByteArray verifier = body.value(QStringLiteral("nativeCodeVerifier")).toString().toLatin1();
        const QString proof = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (asked.provider.isEmpty() || proof != asked.challenge)
            return DevReply::failure(QStringLiteral("ورود تأیید نشد؛ دوباره تلاش کنید."));
        // One sample person per provider; the first sign-in makes the account.
        const QString userName = asked.provider + QStringLiteral("-fan");
        SampleAccounts &accounts = api.accounts();
        const bool created = !accounts.find(userName);
        SampleMember &member = accounts.create(userName);
        if (created) {
            member.profile.insert(QStringLiteral("displayName"),
                                  asked.provider == QStringLiteral("google") ? QStringLiteral("هوادار گوگل") : QStringLiteral("هوادار یاهو"));
            member.profile.insert(QStringLiteral("email"), QString(userName + QStringLiteral("@korvath.example")));
            member.profile.insert(QStringLiteral("isShareholder"), false);
        }
        return DevReply::json(QJsonObject{{QStringLiteral("tokens"), accounts.issueSession(userName)},
                                          {QStringLiteral("suggestPassword"), !member.password.has_value()}});
    });
}

DevReply sendRegistrationCode(SampleApi &api, SignInState &state, const QJsonObject &body)
{
    const QString email = body.value(QStringLiteral("email")).toString();
    const QString mobile = body.value(QStringLiteral("mobile")).toString();
    static const QRegularExpression mobileForm(QRegularExpression::anchoredPattern(QStringLiteral("0?9[0-9]{9}")));
    const bool byMobile = body.contains(QStringLiteral("mobile"));
    if (byMobile ? (!mobileForm.match(mobile).hasMatch() || body.value(QStringLiteral("countryCode")).toString() != QStringLiteral("+98"))
                 : (!email.contains(QLatin1Char('@')) || email != email.trimmed()))
        return DevReply::failure(QStringLiteral("اطلاعات تماس معتبر نیست."));
    if (!DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(), QStringLiteral("registration")))
        return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود؛ دوباره تلاش کنید."));
    QMutexLocker lock(&api.stateLock());
    if (api.accounts().findByContact(email, mobile))
        return DevReply::failure(QStringLiteral("حسابی با این اطلاعات تماس وجود دارد؛ از بخش ورود استفاده کنید."));
    state.registrations.insert(contactOf(body), PendingRegistration{email, mobile, false});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return DevReply::json(QJsonObject{{QStringLiteral("otpSent"), true},
                                      {QStringLiteral("otpLength"), int(qstrlen(sampleOneTimeCode))},
                                      {QStringLiteral("expiresAtUtc"), isoUtc(now.addSecs(codeLifetimeSeconds))},
                                      {QStringLiteral("resendAtUtc"), isoUtc(now.addSecs(resendWaitSeconds))},
                                      {QStringLiteral("serverTimeUtc"), isoUtc(now)}});
}

void installRegistration(SampleApi &api, std::shared_ptr<SignInState> state)
{
    api.addAction(QStringLiteral("Authentication/Register"), [&api, state](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        if (body.value(QStringLiteral("platform")).toDouble() != 2)
            return DevReply::failure(QStringLiteral("درخواست عضویت معتبر نیست."));
        const double stage = body.value(QStringLiteral("stage")).toDouble();
        if (stage == 1)
            return sendRegistrationCode(api, *state, body);
        if (stage != 2)
            return DevReply::failure(QStringLiteral("درخواست عضویت معتبر نیست."));
        QMutexLocker lock(&api.stateLock());
        const auto pending = state->registrations.find(contactOf(body));
        if (pending == state->registrations.end())
            return DevReply::failure(QStringLiteral("ابتدا کد تأیید را دریافت کنید."));
        if (body.value(QStringLiteral("code")).toString() != QLatin1String(sampleOneTimeCode))
            return DevReply::failure(QStringLiteral("کد تأیید درست نیست."));
        pending->verified = true;
        const QString token = signInRandomText();
        state->setupTokens.insert(token, pending.key());
        return DevReply::json(QJsonObject{{QStringLiteral("requiresPasswordSetup"), true}, {QStringLiteral("passwordSetupToken"), token}});
    });
    api.addAction(QStringLiteral("Authentication/SetInitialPassword"), [&api, state](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const QString password = body.value(QStringLiteral("password")).toString();
        if (password.size() < 8 || password != body.value(QStringLiteral("rePassword")).toString())
            return DevReply::failure(QStringLiteral("رمز عبور معتبر نیست."));
        QMutexLocker lock(&api.stateLock());
        const QString contact = state->setupTokens.take(body.value(QStringLiteral("token")).toString());
        const PendingRegistration pending = state->registrations.take(contact);
        if (contact.isEmpty() || !pending.verified)
            return DevReply::failure(QStringLiteral("مهلت تکمیل عضویت تمام شده است؛ دوباره عضو شوید."));
        const QString userName = pending.email.isEmpty() ? pending.mobile : pending.email;
        SampleMember &member = api.accounts().create(userName);
        member.password = password;
        member.profile.insert(QStringLiteral("displayName"), QStringLiteral("هوادار تازه"));
        member.profile.insert(QStringLiteral("isShareholder"), false);
        if (!pending.email.isEmpty())
            member.profile.insert(QStringLiteral("email"), pending.email);
        if (!pending.mobile.isEmpty()) {
            member.profile.insert(QStringLiteral("mobile"), pending.mobile);
            member.profile.insert(QStringLiteral("countryCode"), QStringLiteral("+98"));
        }
        if (body.value(QStringLiteral("birthDate")).isString())
            member.profile.insert(QStringLiteral("birthDate"), body.value(QStringLiteral("birthDate")));
        return DevReply::json(api.accounts().issueSession(userName));
    });
}

} // namespace

bool installAccountSignInSamples(SampleApi &api, QString *error)
{
    const auto settings = api.readSample(QStringLiteral("account/public_settings.json"), error);
    if (!settings)
        return false;
    installPublicSettings(api, settings->object());
    auto state = std::make_shared<SignInState>();
    installProviders(api, state);
    installRegistration(api, state);
    return true;
}

} // namespace korvath::devserver

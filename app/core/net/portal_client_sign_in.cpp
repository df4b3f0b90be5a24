// Sign-in operations of PortalClient: each ends with the adoption of a new session.
#include "core/net/portal_client.h"

#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/clock.h"
#include "core/net/invisible_proof.h"
#include "core/net/owner_guard.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString signOutFirst = u"ابتدا از حساب فعلی خارج شوید."_s;

// QJsonValue::toObject() turns anything else into an empty object, so without this check a
// malformed answer would only show up later as missing fields.
QJsonObject requireObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw std::runtime_error("answer is not an object");
    return value.toObject();
}

// "token", "password", "rePassword" and, only for a chosen date, "birthDate", in that order.
QByteArray initialPasswordBody(const QString &token, const QString &password, const std::optional<QString> &birthDate)
{
    // QJsonObject sorts its keys and would send "birthDate" first; the ordered type keeps the
    // order of insertion.
    OrderedJson body = OrderedJson::object();
    body["token"] = token.toStdString();
    body["password"] = password.toStdString();
    body["rePassword"] = password.toStdString();
    if (birthDate && !birthDate->isEmpty())
        body["birthDate"] = birthDate->toStdString();
    return orderedJsonText(body);
}

} // namespace

QCoro::Task<CaptchaChallenge> PortalClient::captcha()
{
    const QJsonValue data = co_await submit(u"Captcha/Create"_s, QJsonObject(), false);
    const QJsonObject object = requireObject(data);
    const QJsonValue key = object.value(u"key"_s);
    const QJsonValue value = object.value(u"value"_s);
    if (!key.isString() || !value.isString())
        throw std::runtime_error("captcha answer lacks key or value");
    // Strict decoding: one invalid character rejects the picture, where the default would skip it
    // and return damaged bytes.
    const auto image = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!image)
        throw std::runtime_error("captcha picture is not Base64");
    co_return CaptchaChallenge{key.toString(), *image, Clock::current().localNow()};
}

QCoro::Task<> PortalClient::login(QString userName, QString password, CaptchaChallenge challenge, QString answer)
{
    // The name and the captcha answer are trimmed, but the password goes out as typed because
    // spaces can be part of it.
    const QJsonObject body{{u"userName"_s, userName.trimmed()},
                           {u"password"_s, password},
                           {u"key"_s, challenge.key},
                           {u"captcha"_s, answer.trimmed()}};
    const OwnerGuard alive(this);
    const QJsonValue data = co_await alive(submit(u"Authentication/GenerateToken"_s, body, false));
    co_await adopt(requireObject(data), true);
}

// Signs in with a computed proof instead of a captcha: fetch a challenge, solve it, then send the
// solution to the endpoint login() uses. Nothing in the client changes until adopt().
QCoro::Task<> PortalClient::loginInvisible(QString userName, QString password)
{
    const QJsonObject challengeRequest{{u"purpose"_s, u"password-login"_s}};
    const OwnerGuard alive(this);
    const QJsonValue challenge = co_await alive(submit(u"Altcha/Create"_s, challengeRequest, false));
    // Matches exactly 44 characters, the Base64 length of 32 bytes: 43 characters and one "=". The
    // \z refuses a trailing newline, which $ would let through.
    static const QRegularExpression bareKey(u"^[A-Za-z0-9+/]{43}=\\z"_s);
    // Such an answer has its own exception type, so the caller can tell it from an ordinary
    // failure.
    if (challenge.isString() && bareKey.match(challenge.toString()).hasMatch())
        throw InvisibleLoginUnavailable();
    if (!challenge.isString())
        throw PortalFailure(u"تأیید امنیتی ورود در دسترس نیست."_s);
    const QString solution = co_await alive(solveLoginProof(challenge.toString()));
    const QJsonObject body{{u"userName"_s, userName.trimmed()}, {u"password"_s, password}, {u"altchaToken"_s, solution}};
    const QJsonValue data = co_await alive(submit(u"Authentication/GenerateToken"_s, body, false));
    co_await adopt(requireObject(data), true);
}

// Runs the provider's flow and adopts the tokens it brings back. The flow is borrowed and must
// live until its run has finished. The result tells whether the server wants a password suggested.
QCoro::Task<bool> PortalClient::loginSocial(QString provider, SocialLoginFlow *flow)
{
    if (m_session)
        throw PortalFailure(signOutFirst);
    const OwnerGuard alive(this);
    const int noted = m_generation;
    const QJsonObject reply = co_await alive(flow->run(this, provider, 2));
    // The flow can take long enough for another sign-in to finish; its session must not be
    // replaced by this one.
    if (m_generation != noted || m_session)
        throw PortalFailure(u"حساب تغییر کرده است؛ دوباره وارد شوید."_s);
    co_await adopt(requireObject(reply.value(u"tokens"_s)), true);
    // Only a JSON true counts; a missing field or the text "true" gives false.
    co_return reply.value(u"suggestPassword"_s) == QJsonValue(true);
}

// Sets the first password and signs the new member in. It repeats the steps of adopt() instead of
// calling it, because here a profile that fails to load must not make a completed registration
// look failed.
QCoro::Task<> PortalClient::completeRegistration(QString token, QString password, bool remember, std::optional<QString> birthDate)
{
    if (m_session)
        throw PortalFailure(signOutFirst);
    const OwnerGuard alive(this);
    const int noted = m_generation;
    const QByteArray body = initialPasswordBody(token, password, birthDate);
    const QJsonValue data = co_await alive(submitOrdered(u"Authentication/SetInitialPassword"_s, body, false));
    if (m_generation != noted || m_session)
        throw PortalFailure(u"وضعیت حساب تغییر کرده است؛ دوباره وارد شوید."_s);
    if (!data.isObject())
        throw PortalFailure(u"ورود به حساب جدید تأیید نشد؛ از بخش ورود استفاده کنید."_s);

    // Parsed before any field changes, so an exception leaves the client signed out as it was.
    std::shared_ptr<const PortalSession> session = std::make_shared<const PortalSession>(PortalSession::fromJson(data.toObject()));
    ++m_generation;
    m_session = std::move(session);
    m_remember = remember;
    m_profile.reset();
    co_await alive(keepForThisRunIfUnsaved(clearAndSave()));
    // Lets the screens show the new session before the profile arrives.
    Q_EMIT changed();

    bool profileFailed = false;
    try {
        co_await alive(refreshProfile());
    } catch (...) {
        alive.rethrowIfGone();
        profileFailed = true;
    }
    // With the session still there, the missing profile is tolerated and can be loaded later. If
    // the session is gone too, the account exists but the user has to sign in by hand.
    if (profileFailed && !m_session) {
        Q_EMIT changed();
        throw PortalFailure(u"عضویت تکمیل شد؛ برای ورود دوباره از بخش ورود استفاده کنید."_s);
    }
    Q_EMIT changed();
}

// Withdraws a device credential at the server. No exception leaves it, so callers can use it while
// handling another error, and it touches no member after the wait.
QCoro::Task<> PortalClient::forgetCredential(QString credential)
{
    try {
        const QJsonObject body{{u"credential"_s, credential}};
        co_await submit(u"DeviceLogin/Forget"_s, body, false);
    } catch (...) {
        // Forgetting is best effort.
    }
}

// Enrols this device at the server, stores the account and device records in the vault, then saves
// the preference. Each wait is followed by a check that the account is still the same, and a
// failure along the way undoes the enrolment. Owners are compared by key, so a renewal does not
// disturb it.
QCoro::Task<> PortalClient::enableBiometricUnlock()
{
    const std::optional<QString> owner = currentOwnerKey();
    if (!owner || !m_profile)
        throw PortalFailure(u"ابتدا با حساب سایت وارد شوید."_s);
    const QJsonObject enrolRequest{{u"platform"_s, u"windows"_s}};
    const OwnerGuard alive(this);
    const QJsonValue enrolled = co_await alive(submit(u"DeviceLogin/Enroll"_s, enrolRequest, true));
    const QJsonObject enrolment = requireObject(enrolled);
    const QJsonValue id = enrolment.value(u"id"_s);
    const QJsonValue credential = enrolment.value(u"credential"_s);
    if (id.isUndefined() || credential.isUndefined())
        throw std::runtime_error("enrolment lacks id or credential");
    // The account changed before anything was stored: the fresh credential is withdrawn and the
    // call ends without an error.
    if (currentOwnerKey() != owner) {
        co_await forgetCredential(credential.toString());
        co_return;
    }
    // disableBiometricUnlock() recognises the record by this kind and revokes it by this id, so
    // both places must change together.
    const QJsonObject device{{u"kind"_s, u"vesk-device-v1"_s},
                             {u"id"_s, id},
                             {u"credential"_s, credential}};
    std::exception_ptr error;
    try {
        // Dereferencing m_session is valid here: the owner key was just found equal to a present
        // one, and nothing has suspended since.
        co_await alive(m_vault->enable(QString::fromUtf8(accountRecordText(*m_session)),
                                       QString::fromUtf8(QJsonDocument(device).toJson(QJsonDocument::Compact))));
        // Thrown inside the try block so that the credential is withdrawn below as after any other
        // failure.
        if (currentOwnerKey() != owner)
            throw PortalFailure(u"حساب تغییر کرده است."_s);
        co_await alive(m_settings->saveBiometricPreference(true));
        if (currentOwnerKey() != owner)
            throw PortalFailure(u"حساب تغییر کرده است."_s);
        m_remember = true;
        Q_EMIT changed();
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
    }
    if (!error)
        co_return;
    co_await alive(forgetCredential(credential.toString()));
    // For the same account the vault goes back to a plain account record. After a change of
    // account the vault is left to the newer state.
    if (currentOwnerKey() == owner) {
        try {
            co_await alive(m_vault->clear());
            m_remember = true;
            co_await alive(save());
        } catch (...) {
            alive.rethrowIfGone();
            // The enrolment's own failure is what the caller needs to see.
        }
    }
    std::rethrow_exception(error);
}

// Revokes the device at the server before changing anything locally, so a failed request leaves
// biometric unlock as it was and the user can try again. The account itself stays remembered.
QCoro::Task<> PortalClient::disableBiometricUnlock()
{
    if (!m_session)
        throw PortalFailure(u"ابتدا وارد حساب شوید."_s);
    const std::optional<QString> owner = currentOwnerKey();
    const OwnerGuard alive(this);
    const std::optional<QString> stored = co_await alive(m_vault->tokenStore()->read());
    if (currentOwnerKey() != owner)
        co_return;
    if (stored) {
        // Text that is not valid JSON becomes an empty object, which has no matching kind and so
        // skips the revocation.
        const QJsonObject record = QJsonDocument::fromJson(stored->toUtf8()).object();
        if (record.value(u"kind"_s) == QJsonValue(u"vesk-device-v1"_s))
        {
            const QJsonObject revoke{{u"id"_s, record.value(u"id"_s)}};
            co_await alive(submit(u"DeviceLogin/Revoke"_s, revoke, true));
        }
    }
    if (currentOwnerKey() != owner)
        co_return;
    co_await alive(m_settings->saveBiometricPreference(false));
    co_await alive(m_vault->clear());
    // Set before save(), which would otherwise remove the record instead of writing it. A failed
    // save reaches the caller here.
    m_remember = true;
    co_await alive(save());
    Q_EMIT changed();
}

} // namespace korvath

// Sign-in flows: each ends with the adoption of a new session.
#include "core/net/sign_in_flows.h"

#include "core/net/core_endpoints.h"
#include "core/net/invisible_proof.h"
#include "core/net/owner_guard.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_gateway.h"
#include "core/net/portal_transport.h"
#include "core/net/proof_guarded_post.h"
#include "core/net/session_keeper.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/clock.h"
#include "core/text/ordered_json.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;
namespace endpoints = core::endpoints;

namespace {

const QString signOutFirst = u"ابتدا از حساب فعلی خارج شوید."_s;

QJsonObject requireObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw std::runtime_error("answer is not an object");
    return value.toObject();
}

// "token", "password", "rePassword" and, only for a chosen date, "birthDate", in that order.
QByteArray initialPasswordBody(const QString &token, const QString &password, const std::optional<QString> &birthDate)
{
    OrderedJson body = OrderedJson::object();
    body["token"] = token.toStdString();
    body["password"] = password.toStdString();
    body["rePassword"] = password.toStdString();
    if (birthDate && !birthDate->isEmpty())
        body["birthDate"] = birthDate->toStdString();
    return orderedJsonText(body);
}

} // namespace

SignInFlows::SignInFlows(PortalGateway &client, SessionKeeper &sessions, PortalTransport &transport, BiometricSessionVault *vault,
                         AppSettings *settings)
    : m_client(client), m_sessions(sessions), m_transport(transport), m_vault(vault), m_settings(settings)
{
}

QCoro::Task<CaptchaChallenge> SignInFlows::captcha()
{
    PortalTransport::RequestOptions captchaOptions{.body = QJsonObject()};
    const QJsonValue data = co_await m_transport.callData(endpoints::captcha, std::move(captchaOptions));
    const QJsonObject object = data.toObject();
    const QJsonValue key = object.value(u"key"_s);
    const QJsonValue value = object.value(u"value"_s);
    if (!key.isString() || !value.isString())
        throw std::runtime_error("captcha answer lacks key or value");
    const auto image = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!image)
        throw std::runtime_error("captcha picture is not Base64");
    co_return CaptchaChallenge{key.toString(), *image, Clock::current().localNow()};
}

QCoro::Task<> SignInFlows::login(QString userName, QString password, CaptchaChallenge challenge, QString answer)
{
    const QJsonObject body{{u"userName"_s, userName.trimmed()},
                           {u"password"_s, password},
                           {u"key"_s, challenge.key},
                           {u"captcha"_s, answer.trimmed()}};
    const OwnerGuard alive(&m_client);
    PortalTransport::RequestOptions passwordLoginOptions{.body = body};
    const QJsonValue data = co_await alive(m_transport.callData(endpoints::passwordLogin, std::move(passwordLoginOptions)));
    co_await m_sessions.adopt(data.toObject(), true);
}

QCoro::Task<> SignInFlows::loginInvisible(QString userName, QString password)
{
    ProofOfWork proof{.challengeRequest = {{u"purpose"_s, u"password-login"_s}},
                      .solve = [](QString challenge) {
                          // An older server answers with the image captcha's bare key instead.
                          static const QRegularExpression bareKey(u"^[A-Za-z0-9+/]{43}=\\z"_s);
                          if (bareKey.match(challenge).hasMatch())
                              throw InvisibleLoginUnavailable();
                          return solveLoginProof(std::move(challenge));
                      },
                      .noChallengeText = u"تأیید امنیتی ورود در دسترس نیست."_s};
    const auto withAnswer = [userName = userName.trimmed(), password](const QString &answer) {
        const QJsonObject body{{u"userName"_s, userName}, {u"password"_s, password}, {u"altchaToken"_s, answer}};
        return PortalTransport::RequestOptions{.body = body};
    };
    const OwnerGuard alive(&m_client);
    const QJsonValue data
        = co_await alive(postWithProof(m_transport, &m_client, std::move(proof), endpoints::passwordLogin, withAnswer));
    co_await m_sessions.adopt(data.toObject(), true);
}

QCoro::Task<QJsonObject> SignInFlows::beginRegistration(OrderedJson identity)
{
    ProofOfWork proof{.challengeRequest = {{u"purpose"_s, u"registration"_s}},
                      .solve = &solveRegistrationProof,
                      .noChallengeText = u"تأیید امنیتی عضویت در دسترس نیست."_s};
    const auto withAnswer = [identity = std::move(identity)](const QString &answer) mutable {
        identity["stage"] = 1;
        identity["altchaToken"] = answer.toStdString();
        return PortalTransport::RequestOptions{.bodyText = orderedJsonText(identity)};
    };
    const QJsonValue data
        = co_await postWithProof(m_transport, &m_client, std::move(proof), endpoints::registration, withAnswer);
    if (!data.isObject())
        throw PortalFailure(u"پاسخ عضویت معتبر نیست؛ نسخهٔ سرور را بررسی کنید."_s);
    co_return data.toObject();
}

QCoro::Task<bool> SignInFlows::loginSocial(std::function<QCoro::Task<QJsonObject>()> providerReply)
{
    if (m_client.signedIn())
        throw PortalFailure(signOutFirst);
    const OwnerGuard alive(&m_client);
    const int noted = m_client.generation();
    const QJsonObject reply = co_await alive(providerReply());
    if (m_client.generation() != noted || m_client.signedIn())
        throw PortalFailure(u"حساب تغییر کرده است؛ دوباره وارد شوید."_s);
    co_await m_sessions.adopt(requireObject(reply.value(u"tokens"_s)), true);
    co_return reply.value(u"suggestPassword"_s) == QJsonValue(true);
}

QCoro::Task<> SignInFlows::completeRegistration(QString token, QString password, bool remember, std::optional<QString> birthDate)
{
    if (m_client.signedIn())
        throw PortalFailure(signOutFirst);
    const OwnerGuard alive(&m_client);
    const int noted = m_client.generation();
    const QByteArray body = initialPasswordBody(token, password, birthDate);
    PortalTransport::RequestOptions initialPasswordOptions{.bodyText = body};
    const QJsonValue data = co_await alive(m_transport.callData(endpoints::initialPassword, std::move(initialPasswordOptions)));
    if (m_client.generation() != noted || m_client.signedIn())
        throw PortalFailure(u"وضعیت حساب تغییر کرده است؛ دوباره وارد شوید."_s);
    if (!data.isObject())
        throw PortalFailure(u"ورود به حساب جدید تأیید نشد؛ از بخش ورود استفاده کنید."_s);

    std::shared_ptr<const PortalSession> session = std::make_shared<const PortalSession>(PortalSession::fromJson(data.toObject()));
    co_await alive(m_sessions.install(std::move(session), remember));
    Q_EMIT m_client.changed();

    bool profileFailed = false;
    try {
        co_await alive(m_sessions.refreshProfile());
    } catch (...) {
        alive.rethrowIfGone();
        profileFailed = true;
    }
    if (profileFailed && !m_client.signedIn()) {
        Q_EMIT m_client.changed();
        throw PortalFailure(u"عضویت تکمیل شد؛ برای ورود دوباره از بخش ورود استفاده کنید."_s);
    }
    Q_EMIT m_client.changed();
}

QCoro::Task<> SignInFlows::forgetCredential(QString credential)
{
    try {
        const QJsonObject body{{u"credential"_s, credential}};
        PortalTransport::RequestOptions deviceForgetOptions{.body = body};
        co_await m_transport.callData(endpoints::deviceForget, std::move(deviceForgetOptions));
    } catch (...) {
        // Forgetting is best effort.
    }
}

QCoro::Task<> SignInFlows::enableBiometricUnlock()
{
    const std::optional<QString> owner = m_client.currentOwnerKey();
    if (!owner || !m_client.profile())
        throw PortalFailure(u"ابتدا با حساب سایت وارد شوید."_s);
    const QJsonObject enrolRequest{{u"platform"_s, u"windows"_s}};
    const OwnerGuard alive(&m_client);
    PortalTransport::RequestOptions deviceEnrolOptions{.body = enrolRequest};
    const QJsonValue enrolled = co_await alive(m_transport.callData(endpoints::deviceEnrol, std::move(deviceEnrolOptions)));
    const QJsonObject enrolment = enrolled.toObject();
    const QJsonValue id = enrolment.value(u"id"_s);
    const QJsonValue credential = enrolment.value(u"credential"_s);
    if (id.isUndefined() || credential.isUndefined())
        throw std::runtime_error("enrolment lacks id or credential");
    if (m_client.currentOwnerKey() != owner) {
        co_await forgetCredential(credential.toString());
        co_return;
    }
    const QJsonObject device{{u"kind"_s, u"vesk-device-v1"_s},
                             {u"id"_s, id},
                             {u"credential"_s, credential}};
    std::exception_ptr error;
    try {
        co_await alive(m_vault->enable(QString::fromUtf8(accountRecordText(*m_client.currentSession())),
                                       QString::fromUtf8(QJsonDocument(device).toJson(QJsonDocument::Compact))));
        if (m_client.currentOwnerKey() != owner)
            throw PortalFailure(u"حساب تغییر کرده است."_s);
        co_await alive(m_settings->saveBiometricPreference(true));
        if (m_client.currentOwnerKey() != owner)
            throw PortalFailure(u"حساب تغییر کرده است."_s);
        m_sessions.keepRemembered();
        Q_EMIT m_client.changed();
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
    }
    if (!error)
        co_return;
    co_await alive(forgetCredential(credential.toString()));
    if (m_client.currentOwnerKey() == owner) {
        try {
            co_await alive(m_sessions.rememberAnew());
        } catch (...) {
            alive.rethrowIfGone();
            // The enrolment's own failure is what the caller needs to see.
        }
    }
    std::rethrow_exception(error);
}

QCoro::Task<> SignInFlows::disableBiometricUnlock()
{
    if (!m_client.signedIn())
        throw PortalFailure(u"ابتدا وارد حساب شوید."_s);
    const std::optional<QString> owner = m_client.currentOwnerKey();
    const OwnerGuard alive(&m_client);
    const std::optional<QString> stored = co_await alive(m_vault->tokenStore()->read());
    if (m_client.currentOwnerKey() != owner)
        co_return;
    if (stored) {
        const QJsonObject record = QJsonDocument::fromJson(stored->toUtf8()).object();
        if (record.value(u"kind"_s) == QJsonValue(u"vesk-device-v1"_s))
        {
            const QJsonObject revoke{{u"id"_s, record.value(u"id"_s)}};
            PortalTransport::RequestOptions deviceRevokeOptions{.body = revoke};
            co_await alive(m_transport.callData(endpoints::deviceRevoke, std::move(deviceRevokeOptions)));
        }
    }
    if (m_client.currentOwnerKey() != owner)
        co_return;
    co_await alive(m_settings->saveBiometricPreference(false));
    co_await alive(m_sessions.rememberAnew());
    Q_EMIT m_client.changed();
}

} // namespace korvath

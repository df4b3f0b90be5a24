#pragma once

#include "core/net/captcha_challenge.h"
#include "core/text/ordered_json_fwd.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace korvath {

class AppSettings;
class BiometricSessionVault;
class PortalGateway;
class PortalTransport;
class SessionKeeper;

// Raised by loginInvisible when the server still asks for the image captcha.
class InvisibleLoginUnavailable : public std::exception
{
public:
    const char *what() const noexcept override { return "invisible sign-in unavailable"; }
};

// The ways into an account: the image captcha, the password (under the captcha or a proof of
// work), a provider, the first password of a registration, and the device's quick unlock
// turned on and off. Each sign-in ends with the sessions' adoption of the new session; a flow
// that waits checks afterwards that the account it began with is still the current one.
//
// It belongs to the client and lives exactly as long: after every wait it looks whether the
// client still stands before it touches anything of its own.
class SignInFlows
{
public:
    SignInFlows(PortalGateway &client, SessionKeeper &sessions, PortalTransport &transport, BiometricSessionVault *vault,
                AppSettings *settings);

    QCoro::Task<CaptchaChallenge> captcha();
    QCoro::Task<> login(QString userName, QString password, CaptchaChallenge challenge, QString answer);
    QCoro::Task<> loginInvisible(QString userName, QString password);
    // The first registration step: proof of work, then core::endpoints::registration stage 1 with
    // the identity's members in their order, then "stage" and "altchaToken".
    QCoro::Task<QJsonObject> beginRegistration(OrderedJson identity);
    // providerReply runs the provider's part and answers the server's reply ({"tokens",
    // "suggestPassword"}); it is called once the flow has checked that nobody is signed in.
    QCoro::Task<bool> loginSocial(std::function<QCoro::Task<QJsonObject>()> providerReply);
    QCoro::Task<> completeRegistration(QString token, QString password, bool remember, std::optional<QString> birthDate);
    QCoro::Task<> enableBiometricUnlock();
    QCoro::Task<> disableBiometricUnlock();

private:
    QCoro::Task<> forgetCredential(QString credential);

    PortalGateway &m_client;
    SessionKeeper &m_sessions;
    PortalTransport &m_transport;
    BiometricSessionVault *m_vault;
    AppSettings *m_settings;
};

} // namespace korvath

#pragma once

#include "core/net/captcha_challenge.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <optional>

namespace korvath {

class AppSettings;
class BiometricSessionVault;
class PortalClient;
class PortalTransport;
class SessionKeeper;

// Raised by loginInvisible when the server still asks for the image captcha.
class InvisibleLoginUnavailable : public std::exception
{
public:
    const char *what() const noexcept override { return "invisible sign-in unavailable"; }
};

// The provider sign-in flow of the account pages: opens the provider in the browser, waits
// for the callback and answers the server's reply ({"tokens", "suggestPassword"}).
class SocialLoginFlow
{
public:
    virtual ~SocialLoginFlow() = default;
    virtual QCoro::Task<QJsonObject> run(PortalClient *client, QString provider, int platform) = 0;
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
    SignInFlows(PortalClient &client, SessionKeeper &sessions, PortalTransport &transport, BiometricSessionVault *vault,
                AppSettings *settings);

    QCoro::Task<CaptchaChallenge> captcha();
    QCoro::Task<> login(QString userName, QString password, CaptchaChallenge challenge, QString answer);
    QCoro::Task<> loginInvisible(QString userName, QString password);
    QCoro::Task<bool> loginSocial(QString provider, SocialLoginFlow *flow);
    QCoro::Task<> completeRegistration(QString token, QString password, bool remember, std::optional<QString> birthDate);
    QCoro::Task<> enableBiometricUnlock();
    QCoro::Task<> disableBiometricUnlock();

private:
    QCoro::Task<> forgetCredential(QString credential);

    PortalClient &m_client;
    SessionKeeper &m_sessions;
    PortalTransport &m_transport;
    BiometricSessionVault *m_vault;
    AppSettings *m_settings;
};

} // namespace korvath

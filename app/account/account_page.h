#pragma once

#include "core/net/captcha_challenge.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace korvath {

class AccountTextField;
class AppSettings;
class ErrorFeedback;
class IconButton;
class KitButton;
class NativeSocialLoginFlow;
class PortalClient;

// The account tab. Signed out: password sign-in under an invisible proof of work, or under an
// image captcha once the server asks for it (for the rest of the page's life), one button per
// enabled provider, registration, and a shortcut to the settings. Signed in: the account and
// sign-out. The shell builds a new page whenever the signed-in state changes.
class AccountPage : public QWidget
{
    Q_OBJECT

public:
    // `embedded` is kept for the shell; the page is the same either way.
    AccountPage(PortalClient *client, bool embedded, AppSettings *settings, QWidget *parent = nullptr);
    ~AccountPage() override;

    static constexpr qint64 captchaLifetimeMs = 24000;

    // The form, while signed out.
    AccountTextField *userNameField() const { return m_userName; }
    AccountTextField *passwordField() const { return m_password; }
    AccountTextField *captchaField() const { return m_captchaAnswer; }
    QWidget *captchaRow() const { return m_captchaRow; }
    KitButton *submitButton() const { return m_submit; }
    KitButton *registerButton() const { return m_register; }
    IconButton *settingsButton() const { return m_settingsButton; }
    QList<KitButton *> providerButtons() const { return m_providerButtons; }
    QStringList providers() const { return m_providers; }
    // Whether the server's answer on providers came: until then none are offered.
    bool providersKnown() const { return m_providersKnown; }
    // Signed in: the sign-out row.
    KitButton *signOutButton() const { return m_signOut; }
    // The cover shown while a provider sign-in runs.
    QWidget *providerCover() const { return m_cover; }

    QString failureText() const { return m_message.value_or(QString()); }
    bool captchaMode() const { return m_captchaMode; }
    bool isBusy() const { return m_busy; }
    const std::optional<CaptchaChallenge> &captcha() const { return m_captcha; }

    QCoro::Task<> login();
    QCoro::Task<> loadCaptcha();
    QCoro::Task<> socialLogin(QString provider);
    QCoro::Task<> logout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildSignedOut();
    void buildSignedIn();
    void refresh();
    void setMessage(std::optional<QString> message);
    void setBusy(bool busy);
    QCoro::Task<> loadProviders();
    QCoro::Task<> unlock();
    QCoro::Task<> recheckProfile();
    void openSettings();
    void openRegistration();

    QPointer<PortalClient> m_client;
    QPointer<AppSettings> m_settings;
    bool m_signedIn;
    QVBoxLayout *m_column;
    QWidget *m_messageSlot = nullptr;
    ErrorFeedback *m_messageCard = nullptr;
    IconButton *m_settingsButton = nullptr;

    AccountTextField *m_userName = nullptr;
    AccountTextField *m_password = nullptr;
    AccountTextField *m_captchaAnswer = nullptr;
    QWidget *m_captchaRow = nullptr;
    QLabel *m_captchaImage = nullptr;
    IconButton *m_captchaRefresh = nullptr;
    KitButton *m_submit = nullptr;
    QWidget *m_providerBox = nullptr;
    QList<KitButton *> m_providerButtons;
    KitButton *m_register = nullptr;

    QWidget *m_signedInBox = nullptr;
    KitButton *m_signOut = nullptr;
    QWidget *m_cover = nullptr;

    QStringList m_providers;
    bool m_providersKnown = false;
    std::shared_ptr<NativeSocialLoginFlow> m_flow;
    std::optional<CaptchaChallenge> m_captcha;
    std::optional<QString> m_message;
    bool m_captchaMode = false;
    bool m_captchaLoading = false;
    bool m_busy = false;
    bool m_passwordVisible = false;
};

} // namespace korvath

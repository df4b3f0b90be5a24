#pragma once

#include "core/net/captcha_challenge.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvath {

class AppSettings;
class FilledButton;
class PortalClient;
class TextBlock;

// The account tab. Signed out: password sign-in with the invisible proof of work, falling back
// to the image captcha when the server asks for it. Signed in: who is signed in, and sign-out.
// Registration, one-time codes, provider sign-in and the profile arrive with the account area.
class AccountPage : public QWidget
{
    Q_OBJECT

public:
    AccountPage(PortalClient *client, bool embedded, AppSettings *settings, QWidget *parent = nullptr);

    QLineEdit *userNameField() const { return m_userName; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *captchaField() const { return m_captchaAnswer; }
    FilledButton *submitButton() const { return m_submit; }
    QString failureText() const;

private:
    void buildSignedOut();
    void buildSignedIn();
    QCoro::Task<> signIn();
    QCoro::Task<> loadCaptcha();
    QCoro::Task<> signOut();
    void showFailure(const QString &text);
    void setBusy(bool busy);

    QPointer<PortalClient> m_client;
    AppSettings *m_settings;
    QVBoxLayout *m_column;
    QLineEdit *m_userName = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_captchaAnswer = nullptr;
    QLabel *m_captchaImage = nullptr;
    QWidget *m_captchaRow = nullptr;
    FilledButton *m_submit = nullptr;
    QWidget *m_failure = nullptr;
    QString m_failureText;
    std::optional<CaptchaChallenge> m_challenge;
    bool m_busy = false;
};

} // namespace korvath

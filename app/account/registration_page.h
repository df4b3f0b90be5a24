#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace korvath {

class AccountTextField;
class ClockTimer;
class FocusHints;
class KitButton;
class OtpCodeField;
class PortalClient;
class SelectionOption;
class SolarDateField;
class TextBlock;
class UnsavedEdits;

// "عضویت در کوروات": a supporter account in three steps: the contact (a mobile number under
// +98 or an e-mail address, as the server allows), the one-time code sent to it, and the first
// password with an optional Solar birth date. Code lifetimes follow the time elapsed since the
// server's answer arrived, never the device's calendar. The new account ends signed in and
// the page closes. It cannot be left while an operation runs, and a contact typed or a step
// reached is asked about before the page is left.
class RegistrationPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 longestWait = 86400;
    static constexpr int minPasswordLength = 8;
    static constexpr int maxPasswordLength = 200;

    explicit RegistrationPage(PortalClient *client, QWidget *parent = nullptr);
    ~RegistrationPage() override;

    // Seconds as "minutes:seconds", two digits at least each, in Persian digits.
    static QString clock(qint64 seconds);

    QCoro::Task<> load();
    QCoro::Task<> send();
    QCoro::Task<> verify();
    QCoro::Task<> complete();

    // {"platform": 2, "mobile", "countryCode": "+98"} or {"platform": 2, "email"}, in that order.
    QByteArray identityText() const;
    qint64 expiryLeft() const;
    qint64 resendLeft() const;

    int step() const { return m_step; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool emailAllowed() const { return m_emailAllowed; }
    bool mobileAllowed() const { return m_mobileAllowed; }
    bool mobileChosen() const { return m_mobileChosen; }
    int codeLength() const { return m_codeLength; }
    QString message() const { return m_message.value_or(QString()); }
    bool remember() const { return m_remember; }

    void chooseMobile(bool mobile);
    AccountTextField *contactField() const { return m_contact; }
    OtpCodeField *codeField() const { return m_code; }
    AccountTextField *passwordField() const { return m_password; }
    AccountTextField *repeatField() const { return m_repeat; }
    SolarDateField *birthDateField() const { return m_birthDate; }
    SelectionOption *rememberOption() const { return m_rememberOption; }
    KitButton *emailButton() const { return m_emailButton; }
    KitButton *mobileButton() const { return m_mobileButton; }
    KitButton *primaryButton() const { return m_primary; }
    KitButton *resendButton() const { return m_resend; }
    KitButton *retryButton() const { return m_retry; }
    // The line under the code: its remaining lifetime, or that it ran out.
    QString validityText() const;

private:
    void rebuild();
    void refresh();
    void setBusy(bool busy);
    void setMessage(std::optional<QString> message);
    void backToContact();
    // Shows another step, which starts at its first field whatever the press that opened it.
    void openStep(int step);
    QWidget *firstField() const;
    void stopTicking();
    QWidget *buildContactStep();
    QWidget *buildCodeStep();
    QWidget *buildPasswordStep();

    QPointer<PortalClient> m_client;
    QVBoxLayout *m_column;
    QWidget *m_loadingView = nullptr;
    QWidget *m_steps = nullptr;
    QWidget *m_messageSlot = nullptr;
    QWidget *m_stepView = nullptr;

    AccountTextField *m_contact = nullptr;
    OtpCodeField *m_code = nullptr;
    AccountTextField *m_password = nullptr;
    AccountTextField *m_repeat = nullptr;
    SolarDateField *m_birthDate = nullptr;
    SelectionOption *m_rememberOption = nullptr;
    KitButton *m_emailButton = nullptr;
    KitButton *m_mobileButton = nullptr;
    KitButton *m_primary = nullptr;
    KitButton *m_resend = nullptr;
    KitButton *m_change = nullptr;
    KitButton *m_retry = nullptr;
    TextBlock *m_validity = nullptr;
    UnsavedEdits *m_edits = nullptr;
    // Each step and each method chosen is built anew: the focus stays on its counterpart.
    FocusHints *m_hints = nullptr;

    bool m_loading = true;
    bool m_busy = false;
    bool m_emailAllowed = false;
    bool m_mobileAllowed = false;
    bool m_mobileChosen = false;
    int m_step = 0;
    int m_codeLength = 6;
    qint64 m_expirySeconds = 0;
    qint64 m_resendSeconds = 0;
    QElapsedTimer m_stopwatch;
    ClockTimer *m_ticker = nullptr;
    QString m_contactText;
    bool m_remember = false;
    bool m_passwordVisible = false;
    std::optional<QString> m_message;
    std::optional<QString> m_token;
};

} // namespace korvath

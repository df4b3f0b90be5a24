#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AccountTextField;
class KitButton;
class PortalClient;

// Sets the signed-in member's password: the first one after a sign-up through a provider, or a
// change of the current one. An accepted change ends the session, on the server and here, so
// the member signs in again with the new password; the page then closes. The page belongs to
// the account that was signed in when it opened and does nothing for another.
class PasswordPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLength = 200;

    PasswordPage(PortalClient *client, bool firstPassword, QWidget *parent = nullptr);

    bool firstPassword() const { return m_firstPassword; }
    // The session is still the one the page opened for.
    bool owns() const;
    QCoro::Task<> save();

    // Null in first-password mode.
    AccountTextField *currentField() const { return m_current; }
    AccountTextField *newField() const { return m_new; }
    AccountTextField *repeatField() const { return m_repeat; }
    KitButton *saveButton() const { return m_save; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool isBusy() const { return m_busy; }

private:
    void rebuild();
    void setBusy(bool busy);
    void clearFields();

    QPointer<PortalClient> m_client;
    bool m_firstPassword;
    AccountBinding *m_account;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_errorSlot = nullptr;
    AccountTextField *m_current = nullptr;
    AccountTextField *m_new = nullptr;
    AccountTextField *m_repeat = nullptr;
    KitButton *m_save = nullptr;
    std::optional<QString> m_error;
    bool m_busy = false;
};

} // namespace korvath

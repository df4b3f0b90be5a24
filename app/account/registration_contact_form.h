#pragma once

#include <QString>
#include <QWidget>

namespace korvath {

class AccountTextField;
class KitButton;

// The registration's first step under its title: the choice between e-mail and mobile (when
// the server allows either), the contact field with its check, and the button that asks for
// the code. The page decides what a choice and a request do.
class RegistrationContactForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxEmailLength = 200;

    RegistrationContactForm(bool emailAllowed, bool mobileAllowed, bool mobileChosen, const QString &contact);

    // Null unless the server allows a method.
    KitButton *emailButton() const { return m_emailButton; }
    KitButton *mobileButton() const { return m_mobileButton; }
    AccountTextField *contactField() const { return m_contact; }
    KitButton *sendButton() const { return m_send; }

Q_SIGNALS:
    void methodChosen(bool mobile);
    // The field was submitted or the button pressed.
    void sendRequested();

private:
    KitButton *m_emailButton = nullptr;
    KitButton *m_mobileButton = nullptr;
    AccountTextField *m_contact = nullptr;
    KitButton *m_send = nullptr;
};

} // namespace korvath

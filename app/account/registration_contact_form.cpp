/*
 * Builds the contact step as a column of two method buttons, a contact field and a send button,
 * with the field's icon, input hints and check set for the method passed to the constructor. The
 * form never switches method itself: a press emits methodChosen(), and the owner makes a new form
 * for the other one. Submitting the field and pressing the button both emit sendRequested()
 * without running the check, which is left to the receiver.
 */
#include "account/registration_contact_form.h"

#include "account/account_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/line_rewrite.h"
#include "core/text/account_form_values.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

RegistrationContactForm::RegistrationContactForm(bool emailAllowed, bool mobileAllowed, bool mobileChosen,
                                                 const QString &contact)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Both buttons are made as soon as one method is allowed; disabling the other is left to the
    // owner, which reaches them through the getters.
    if (emailAllowed || mobileAllowed) {
        auto *methods = new QHBoxLayout;
        methods->setSpacing(10);
        auto makeMethod = [this, mobileChosen](bool mobile) -> KitButton * {
            const bool chosen = mobile == mobileChosen;
            KitButton *button = chosen ? static_cast<KitButton *>(new FilledButton) : static_cast<KitButton *>(new OutlinedButton);
            button->setText(mobile ? u"موبایل"_s : u"ایمیل"_s);
            button->setIconName(mobile ? u"round/phone_android"_s : u"round/alternate_email"_s);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setMinimumHeight(52);
            connect(button, &QAbstractButton::clicked, this, [this, mobile] { Q_EMIT methodChosen(mobile); });
            return button;
        };
        m_emailButton = makeMethod(false);
        m_mobileButton = makeMethod(true);
        methods->addWidget(m_emailButton);
        methods->addWidget(m_mobileButton);
        column->addLayout(methods);
    }
    m_contact = new AccountTextField(mobileChosen ? u"شمارهٔ موبایل"_s : u"ایمیل"_s);
    m_contact->setLeftToRight();
    if (mobileChosen) {
        m_contact->setIconName(u"round/phone_android"_s);
        m_contact->setSuffix(u"+98"_s);
        m_contact->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        LineRewrite::attach(m_contact->lineEdit(), LineRewrite::accountDigits());
        m_contact->setValidator([](const QString &text) {
            // The +98 stands beside the field and is not part of its text, so the pattern takes
            // ten ASCII digits starting with 9, after an optional 0: 9000000000 and 09000000000
            // pass, 989000000000 does not.
            static const QRegularExpression number(QRegularExpression::anchoredPattern(u"0?9[0-9]{9}"_s));
            return number.match(text).hasMatch() ? QString() : u"شمارهٔ موبایل معتبر وارد کنید."_s;
        });
    } else {
        m_contact->setIconName(u"round/alternate_email"_s);
        m_contact->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        m_contact->setValidator([](const QString &text) {
            static const QRegularExpression address(QRegularExpression::anchoredPattern(u"[^\\s@]+@[^\\s@]+\\.[^\\s@]+"_s));
            return text.size() <= maxEmailLength && address.match(text.trimmed()).hasMatch() ? QString()
                                                                                             : u"ایمیل معتبر وارد کنید."_s;
        });
    }
    m_contact->setText(contact);
    connect(m_contact, &AccountTextField::submitted, this, &RegistrationContactForm::sendRequested);
    column->addWidget(m_contact);
    m_send = new FilledButton(u"دریافت کد تأیید"_s);
    connect(m_send, &QAbstractButton::clicked, this, &RegistrationContactForm::sendRequested);
    column->addWidget(m_send);
}

} // namespace korvath

/*
 * Lets the signed-in user set a first password or change the present one, then ends the session so
 * that the new password is needed. Both modes share one form; the first-password mode has no field
 * for the current password, so m_current stays null and each loop over the fields skips it. save()
 * validates, sends the request and, once it is accepted, logs out and leaves the page. What is
 * shown follows from the account binding, m_busy and m_error, which rebuild() turns into visible
 * and enabled states, so those are changed first and rebuild() runs after.
 */
#include "account/password_page.h"

#include "account/account_endpoints.h"
#include "account/account_text_field.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_refusal.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The first password goes out flat, with an empty current password and the repeat for the server
// to compare.
QByteArray firstPasswordBody(const QString &password, const QString &repeat)
{
    OrderedJson body = OrderedJson::object();
    body["currentPassword"] = "";
    body["newPassword"] = password.toStdString();
    body["rePassword"] = repeat.toStdString();
    return orderedJsonText(body);
}

// A change is nested under passwordData and carries no repeat; that the two entries agree is
// checked only by the form's validator.
QByteArray changePasswordBody(const QString &current, const QString &password)
{
    OrderedJson data = OrderedJson::object();
    data["currentPassword"] = current.toStdString();
    data["newPassword"] = password.toStdString();
    OrderedJson body = OrderedJson::object();
    body["passwordData"] = data;
    return orderedJsonText(body);
}

AccountTextField *passwordPageField(const QString &label)
{
    auto *field = new AccountTextField(label);
    field->setPassword(true);
    field->setMaxLength(PasswordPage::maxLength);
    return field;
}

} // namespace

PasswordPage::PasswordPage(PortalClient *client, bool firstPassword, QWidget *parent)
    : QWidget(parent), m_client(client), m_firstPassword(firstPassword),
      m_account(new AccountBinding(client, this))
{
    setObjectName(u"password-page"_s);
    auto *scroll = PortalPageChrome::pageScroll();
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 20, 20, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(14);
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, firstPassword ? u"انتخاب رمز عبور"_s : u"تغییر رمز عبور"_s, scroll);

    auto *hint = new TextBlock(u"برای ادامه دوباره وارد حساب شوید."_s);
    hint->setAlignment(Qt::AlignCenter);
    m_hint = hint;
    m_column->addWidget(m_hint);

    m_form = new QWidget;
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    auto *note = new TextBlock(u"پس از تغییر رمز، باید دوباره وارد حساب شوید."_s);
    note->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    form->addWidget(note);
    if (!firstPassword) {
        m_current = passwordPageField(u"رمز فعلی"_s);
        // The current password is only required to be present; the minimum length applies to the
        // new one, so an older, shorter password can still be entered.
        m_current->setValidator([](const QString &text) { return text.isEmpty() ? u"رمز را وارد کنید."_s : QString(); });
        form->addWidget(m_current);
    }
    m_new = passwordPageField(u"رمز جدید"_s);
    m_new->setValidator([](const QString &text) {
        if (text.isEmpty())
            return u"رمز را وارد کنید."_s;
        // The length counts UTF-16 units: 7 are refused, 8 pass, and a character outside the basic
        // plane counts as two.
        return text.size() < 8 ? u"رمز باید حداقل ۸ نویسه باشد."_s : QString();
    });
    form->addWidget(m_new);
    m_repeat = passwordPageField(u"تکرار رمز جدید"_s);
    m_repeat->setValidator([this](const QString &text) {
        if (text.isEmpty())
            return u"رمز را وارد کنید."_s;
        // Compared with the new password as it stands when the validator runs; save() validates
        // all fields again, so a later edit of the new password is noticed.
        return text != m_new->text() ? u"تکرار رمز یکسان نیست."_s : QString();
    });
    form->addWidget(m_repeat);
    for (AccountTextField *field : {m_current, m_new, m_repeat}) {
        if (!field)
            continue;
        connect(field, &AccountTextField::passwordVisibilityToggled, field,
                [field] { field->setPasswordVisible(!field->passwordVisible()); });
        // Submitting from any field takes the same path as the button, so both meet the same
        // checks in save().
        connect(field, &AccountTextField::submitted, this, [this] { save(); });
    }
    m_save = new FilledButton(firstPassword ? u"ثبت رمز عبور"_s : u"تغییر رمز عبور"_s);
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    form->addWidget(m_save);
    // A refusal is said right below the button, which stays where it was pressed.
    m_errorSlot = new QWidget;
    m_errorSlot->setLayout(new QVBoxLayout);
    m_errorSlot->layout()->setContentsMargins(0, 0, 0, 0);
    form->addWidget(m_errorSlot);
    m_column->addWidget(m_form);
    m_column->addStretch();

    // The page follows the client's changes, such as a sign-out elsewhere, which can swap the form
    // for the hint while the page is open.
    if (client)
        connect(client, &PortalClient::changed, this, &PasswordPage::rebuild);
    // The first state is set here, since the signal reports only later changes; without a client
    // this is the only call made from the constructor.
    rebuild();
    // Whether anything was typed, never what: no copy of a password is kept for comparing.
    new UnsavedEdits(this, [this]() -> QByteArray {
        QByteArray typed;
        // One digit for each field, in order: with only the new password typed the text is 010,
        // and it returns to 000 once the fields are cleared. A missing current field counts as 0.
        for (AccountTextField *field : {m_current, m_new, m_repeat})
            typed += field && !field->text().isEmpty() ? '1' : '0';
        return typed;
    });
}

bool PasswordPage::owns() const
{
    return m_account->holds();
}

void PasswordPage::rebuild()
{
    const bool owned = owns();
    // The hint and the form exclude each other; hiding the form keeps its fields and their text.
    m_hint->setVisible(!owned);
    m_form->setVisible(owned);
    for (AccountTextField *field : {m_current, m_new, m_repeat}) {
        if (field)
            field->setEnabled(!m_busy);
    }
    m_save->setEnabled(!m_busy);
    showErrorIn(m_errorSlot->layout(), u"عملیات انجام نشد"_s, m_error);
}

void PasswordPage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setContent(busy ? new BusyButtonLabel(u"در حال تغییر رمز…"_s) : nullptr);
    // The navigator is told as well, because the page can be closed through it as well as by its
    // own code; a page outside a navigator skips this.
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, busy);
    // The fields, the button and the error slot are brought up to date here, so m_error must be
    // set before setBusy() is called.
    rebuild();
}

void PasswordPage::clearFields()
{
    for (AccountTextField *field : {m_current, m_new, m_repeat}) {
        if (field)
            field->setText(QString());
    }
}

QCoro::Task<> PasswordPage::save()
{
    // The button and the fields can both call this, and m_busy keeps a second call out while the
    // first awaits its reply.
    if (!owns() || m_busy)
        co_return;
    // Every field shows its own message; the focus goes to the first in error.
    FormRefusal refusal;
    for (AccountTextField *field : {m_current, m_new, m_repeat}) {
        if (field)
            refusal.check(field, field->validate());
    }
    // Nothing has been sent or marked busy yet, so a refused form stays as typed and can be
    // corrected.
    if (refusal.refuse())
        co_return;
    // The page and the client may be destroyed during any await. These guarded pointers live in
    // the coroutine and are tested after it resumes, before members are touched.
    QPointer<PasswordPage> self(this);
    QPointer<PortalClient> client = m_client;
    // The texts are copied before the first suspension, so the request does not depend on fields
    // that may be cleared or gone later.
    const QString current = m_current ? m_current->text() : QString();
    const QString password = m_new->text();
    const QString repeat = m_repeat->text();
    m_error.reset();
    setBusy(true);
    bool accepted = false;
    bool failed = false;
    try {
        const Endpoint &endpoint = m_firstPassword ? account::endpoints::firstPassword : account::endpoints::passwordChange;
        const QByteArray body = m_firstPassword ? firstPasswordBody(password, repeat) : changePasswordBody(current, password);
        const QJsonValue reply = co_await client->submitOrdered(endpoint, body);
        // A plain false is a refusal though the call itself succeeded; it joins the other failures
        // in the catch below, which does not read the message. Any other reply counts as accepted.
        if (reply == QJsonValue(false))
            throw PortalFailure(QString());
        // Set before the logout, so that an error there is told apart from a refused change: the
        // user then reads that the password did change and a new sign-in is needed.
        accepted = true;
        // Another account signed in meanwhile: its session is not this change's to end.
        if (self && self->owns() && client) {
            // The old tokens stop working on the server too, then everything here goes.
            co_await client->logout();
            // The client may have gone during the logout; then there is no local session left to
            // end through it.
            if (client)
                co_await client->endLocalSession();
            if (self) {
                // The fields are emptied before the page is popped, so the typed passwords no
                // longer count as unsaved edits.
                clearFields();
                if (SnackBarHost *notices = SnackBarHost::find(this))
                    notices->showMessage(u"رمز تغییر کرد؛ با رمز جدید وارد شوید."_s);
                // The busy state ends before the pop, so the navigator no longer holds this page
                // as busy when it is asked to close it.
                setBusy(false);
                if (PageNavigator *navigator = PageNavigator::of(this))
                    navigator->pop();
                co_return;
            }
        }
    } catch (...) {
        // Only the fact is noted; the handling follows outside the handler, after the test that
        // the page still exists.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        clearFields();
        // The answer is the account's that asked; the typed passwords go whoever is signed in.
        if (owns())
            m_error = accepted ? u"رمز تغییر کرد؛ برای ادامه با رمز جدید وارد شوید."_s
                               : u"تغییر رمز تأیید نشد؛ رمز فعلی و اتصال را بررسی کنید."_s;
    }
    // Comes after m_error is set, because the rebuild inside shows the message and enables the
    // form for another try.
    setBusy(false);
}

} // namespace korvath

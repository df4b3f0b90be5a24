/*
 * Runs registration as one widget that moves from contact to code to password. rebuild() replaces
 * the views for the current step, loading state and method, and refresh() then sets their enabled
 * states and countdowns. Four coroutines drive it: load() learns the allowed methods, send()
 * obtains a code and its lifetimes, verify() trades the code for a token, and complete() spends
 * that token and closes the page. The last three share m_busy, which turns away overlapping calls.
 * All four check after their wait that the page still exists before touching a member.
 */
#include "account/registration_page.h"

#include "account/account_endpoints.h"
#include "account/account_replies.h"
#include "account/account_text_field.h"
#include "account/registration_contact_form.h"
#include "account/registration_step_bar.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/focus_hints.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_refusal.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/selection_option.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/clock.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>


namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Registration words a failure other than the portal's its own way.
const QString registrationFailure = u"ارتباط برقرار نشد؛ دوباره تلاش کنید."_s;

TextBlock *registrationTitle(const QString &text)
{
    auto *title = new TextBlock(text);
    title->setTextStyle(currentTheme().titleLarge);
    return title;
}

KitButton *secondaryButton(const QString &text)
{
    auto *button = new OutlinedButton(text);
    button->setMinimumHeight(52);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// An empty result means accepted. Both limits are inclusive, so 8 and 200 pass while 7 and 201 do
// not. QString::size() counts UTF-16 units, so a character outside the basic multilingual plane
// counts as two.
QString passwordCheck(const QString &text)
{
    if (text.size() < RegistrationPage::minPasswordLength)
        return u"حداقل ۸ نویسه وارد کنید."_s;
    if (text.size() > RegistrationPage::maxPasswordLength)
        return u"حداکثر ۲۰۰ نویسه مجاز است."_s;
    return {};
}

} // namespace

RegistrationPage::RegistrationPage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setObjectName(u"registration-page"_s);
    auto *scroll = PortalPageChrome::pageScroll();
    // Over the steps only: the app bar's way back is never where a step leaves the keyboard.
    m_hints = new FocusHints(scroll);
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *centring = new QHBoxLayout(body);
    centring->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    auto *content = new QWidget;
    content->setMaximumWidth(560);
    centring->addStretch();
    centring->addWidget(content, 1, Qt::AlignTop);
    centring->addStretch();
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, u"عضویت در کوروات"_s, scroll);

    m_password = new AccountTextField(u"رمز عبور"_s);
    m_repeat = new AccountTextField(u"تکرار رمز عبور"_s);
    for (AccountTextField *field : {m_password, m_repeat}) {
        field->setPassword(true);
        connect(field, &AccountTextField::passwordVisibilityToggled, this, [this] {
            m_passwordVisible = !m_passwordVisible;
            m_password->setPasswordVisible(m_passwordVisible);
            m_repeat->setPasswordVisible(m_passwordVisible);
        });
    }
    // Return in the last field completes, as the step's button does.
    connect(m_repeat, &AccountTextField::submitted, this, [this] { complete(); });
    m_password->setValidator(passwordCheck);
    // The length is judged before the comparison, so a short repeat gets the length message even
    // when it also differs. The first password is read when the check runs, not when it is set.
    m_repeat->setValidator([this](const QString &text) {
        const QString check = passwordCheck(text);
        if (!check.isEmpty())
            return check;
        return text != m_password->text() ? u"تکرار رمز یکسان نیست."_s : QString();
    });
    SolarDateField::Options dateOptions;
    dateOptions.lastDate = client ? client->now() : Clock::current().localNow();
    dateOptions.birthDate = true;
    m_birthDate = new SolarDateField(u"تاریخ تولد شمسی (اختیاری)"_s, dateOptions);

    m_ticker = Clock::current().createTimer(this);
    connect(m_ticker, &ClockTimer::timeout, this, &RegistrationPage::refresh);
    // The first build has to come after the password, repeat and birth date fields exist, since
    // rebuild() detaches them without a null check. m_edits is still null here, which rebuild()
    // allows for.
    rebuild();
    // A contact typed, a code sent or a contact verified is lost by leaving: registration would
    // start again. Only the step and the contact are compared; the password stays out of it.
    m_edits = new UnsavedEdits(this, [this] {
        const QString contact = (m_contact ? m_contact->text() : m_contactText).trimmed();
        return QString(u"registration:"_s + QString::number(m_step) + u':' + contact).toUtf8();
    });
    // The returned task is dropped: a QCoro task starts at once and carries on without its handle,
    // so load() has to deal with its own failures.
    load();
}

RegistrationPage::~RegistrationPage()
{
    stopTicking();
    // Nothing typed here outlives the page.
    m_contactText.clear();
    for (AccountTextField *field : {m_contact, m_password, m_repeat}) {
        if (field)
            field->setText(QString());
    }
    if (m_code)
        m_code->setText(QString());
    m_birthDate->setText(QString());
    // The password step's fields belong to the page even while another step shows.
    for (QWidget *kept : std::initializer_list<QWidget *>{m_password, m_repeat, m_birthDate}) {
        // Outside the password step these fields have no parent, so Qt would not delete them with
        // the page. On that step they have one, and Qt's child cleanup takes them.
        if (!kept->parent())
            delete kept;
    }
}

// Minutes do not roll over into hours: 75 seconds gives 01:15, and the longest wait of 86400 gives
// 1440:00, as two digits is only a minimum width.
QString RegistrationPage::clock(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return persianDigits(QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0')));
}

QByteArray RegistrationPage::identityText() const
{
    OrderedJson identity = OrderedJson::object();
    identity["platform"] = 2;
    // The contact field exists only on the contact step; verify() and a resend run on the code
    // step and so use the saved text. A mobile number keeps its leading 0 if it has one, and the
    // country code travels apart from it.
    const QString contact = (m_contact ? m_contact->text() : m_contactText).trimmed();
    if (m_mobileChosen) {
        identity["mobile"] = contact.toStdString();
        identity["countryCode"] = "+98";
    } else {
        identity["email"] = contact.toStdString();
    }
    return orderedJsonText(identity);
}

// Whole elapsed seconds are taken off: with a lifetime of 120 and 45900 ms gone, 45 are subtracted
// and 75 remain. After 130 seconds the -10 is clamped to 0, which callers take as expired. Until a
// first code is sent the result is 0 as well.
qint64 RegistrationPage::expiryLeft() const
{
    const qint64 elapsed = m_stopwatch.isValid() ? m_stopwatch.elapsed() / 1000 : 0;
    return std::clamp<qint64>(m_expirySeconds - elapsed, 0, longestWait);
}

// Runs on the same stopwatch as the expiry but from its own start value, so the wait for another
// code can end while the present one is still valid.
qint64 RegistrationPage::resendLeft() const
{
    const qint64 elapsed = m_stopwatch.isValid() ? m_stopwatch.elapsed() / 1000 : 0;
    return std::clamp<qint64>(m_resendSeconds - elapsed, 0, longestWait);
}

QString RegistrationPage::validityText() const
{
    const qint64 left = expiryLeft();
    // The two invisible characters open and close a left-to-right isolate, which keeps minutes
    // before seconds inside the right-to-left sentence.
    return left > 0 ? u"اعتبار کد "_s + QChar(0x2066) + clock(left) + QChar(0x2069) : u"اعتبار کد تمام شد"_s;
}

void RegistrationPage::chooseMobile(bool mobile)
{
    if (m_busy || (mobile && !m_mobileAllowed) || (!mobile && !m_emailAllowed))
        return;
    m_mobileChosen = mobile;
    // The field itself has to be emptied, not just m_contactText, because rebuild() copies the
    // field's text back into it; otherwise an e-mail address would reappear as the mobile number.
    if (m_contact)
        m_contact->setText(QString());
    m_contactText.clear();
    setMessage(std::nullopt);
    rebuild();
}

// Keeps the message as well as showing it, so that rebuild() can put it into the slot it makes
// anew. The parameter is a copy, which lets rebuild() pass m_message itself.
void RegistrationPage::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    if (!m_messageSlot)
        return;
    showErrorIn(m_messageSlot->layout(), u"عضویت انجام نشد"_s, m_message);
}

// Tells the navigator as well as the controls, so that the page is held open while a request runs.
// A coroutine that sets this must clear it on each way out, except when the page is gone.
void RegistrationPage::setBusy(bool busy)
{
    m_busy = busy;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, busy);
    refresh();
}

void RegistrationPage::stopTicking()
{
    if (m_ticker)
        m_ticker->stop();
}

void RegistrationPage::backToContact()
{
    if (m_busy)
        return;
    if (m_code)
        m_code->setText(QString());
    stopTicking();
    setMessage(std::nullopt);
    openStep(0);
}

void RegistrationPage::openStep(int step)
{
    m_step = step;
    rebuild();
    // The first field is looked up only after rebuild(), which drops the former step's contact or
    // code field and makes the new one.
    m_hints->settleAnew(firstField());
}

QWidget *RegistrationPage::firstField() const
{
    if (m_step == 0)
        return m_contact ? m_contact->lineEdit() : nullptr;
    if (m_step == 1)
        return m_code ? m_code->input() : nullptr;
    return m_password->lineEdit();
}

// Builds the page for the current step, loading state and method; the typed texts survive.
void RegistrationPage::rebuild()
{
    // Saved before the pointer is cleared: this text refills a new contact field, is shown on the
    // code step and is what identityText() reads there.
    if (m_contact)
        m_contactText = m_contact->text();
    // The password step's fields live on between builds.
    for (QWidget *kept : std::initializer_list<QWidget *>{m_password, m_repeat, m_birthDate})
        kept->setParent(nullptr);
    // The three kept fields have no parent by now, so removing the old step view cannot delete
    // them with it. Deletion is deferred because a rebuild can start inside the click of a button
    // in that very view, such as a method button or the one that changes the contact. Hiding keeps
    // the old views from showing beside the new ones until then.
    for (QWidget *old : {m_loadingView, m_steps, m_messageSlot, m_stepView}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // refresh() and firstField() take null to mean that the present step lacks a control, so a
    // pointer left over here would lead into a widget about to be deleted.
    m_loadingView = m_steps = m_messageSlot = m_stepView = nullptr;
    m_contact = nullptr;
    m_emailButton = m_mobileButton = m_primary = m_resend = m_change = m_retry = nullptr;
    m_validity = nullptr;
    m_rememberOption = nullptr;
    m_code = nullptr;

    if (m_loading) {
        m_loadingView = new LoadingFeedback(u"در حال بررسی روش‌های عضویت…"_s);
        m_column->addWidget(m_loadingView);
    }
    m_steps = new RegistrationStepBar(m_step);
    m_column->addWidget(m_steps);
    m_messageSlot = new QWidget;
    m_messageSlot->setLayout(new QVBoxLayout);
    m_messageSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_messageSlot);
    setMessage(m_message);

    m_stepView = new QWidget;
    auto *view = new QVBoxLayout(m_stepView);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(12);
    // Covers both a failed request and a server that allows neither method. The handler sets
    // m_loading before rebuild(), so this button is gone by the time load() asks again.
    if (!m_loading && !m_emailAllowed && !m_mobileAllowed) {
        m_retry = secondaryButton(u"بررسی دوباره"_s);
        m_retry->setIconName(u"round/refresh"_s);
        connect(m_retry, &QAbstractButton::clicked, this, [this] {
            m_loading = true;
            setMessage(std::nullopt);
            rebuild();
            load();
        });
        view->addWidget(m_retry);
    }
    // The step is built while loading too. With no method allowed yet, the contact form then has
    // no method buttons, and refresh() leaves its field and send button disabled.
    QWidget *form = m_step == 0 ? buildContactStep() : m_step == 1 ? buildCodeStep() : buildPasswordStep();
    view->addWidget(form);
    m_column->addWidget(m_stepView);
    refresh();
    if (m_edits)
        m_edits->check();
}

QWidget *RegistrationPage::buildContactStep()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(registrationTitle(u"حساب هواداری بسازید"_s));
    auto *contact = new RegistrationContactForm(m_emailAllowed, m_mobileAllowed, m_mobileChosen, m_contactText);
    m_emailButton = contact->emailButton();
    m_mobileButton = contact->mobileButton();
    m_contact = contact->contactField();
    m_primary = contact->sendButton();
    connect(contact, &RegistrationContactForm::methodChosen, this, &RegistrationPage::chooseMobile);
    connect(contact, &RegistrationContactForm::sendRequested, this, [this] { send(); });
    column->addWidget(contact);
    return form;
}

QWidget *RegistrationPage::buildCodeStep()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(registrationTitle(u"کد تأیید را وارد کنید"_s));
    column->addWidget(new TextBlock(u"کد به "_s + (m_mobileChosen ? u"شمارهٔ موبایل"_s : u"ایمیل"_s) + u" زیر ارسال شد."_s));
    auto *address = new QLabel(m_mobileChosen ? u"+98 "_s + m_contactText : m_contactText);
    // The contact is typed text, and the e-mail check lets characters such as < through; a QLabel
    // left to detect the format could read them as markup.
    address->setTextFormat(Qt::PlainText);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address->setLayoutDirection(Qt::LeftToRight);
    address->setAlignment(Qt::AlignCenter);
    address->setObjectName(u"registration-address"_s);
    column->addWidget(address);
    // The field's callback, Return and the button all end in verify(). If two of them come for the
    // same code, m_busy turns the second away while the first request runs.
    m_code = new OtpCodeField(m_codeLength, [this](const QString &) { verify(); });
    // Return checks the code as typed, as the button does.
    connect(m_code->input(), &QLineEdit::returnPressed, this, [this] { verify(); });
    column->addWidget(m_code);
    auto *validity = new QHBoxLayout;
    validity->addWidget(new IconView(u"round/timer"_s, 18, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }));
    m_validity = new TextBlock;
    validity->addWidget(m_validity, 1);
    column->addLayout(validity);
    m_primary = new FilledButton(u"تأیید کد"_s);
    connect(m_primary, &QAbstractButton::clicked, this, [this] { verify(); });
    column->addWidget(m_primary);
    m_resend = secondaryButton(QString());
    // The same send() as on the contact step; with no contact field here, it skips the check and
    // uses the saved text.
    connect(m_resend, &QAbstractButton::clicked, this, [this] { send(); });
    column->addWidget(m_resend);
    m_change = secondaryButton(m_mobileChosen ? u"تغییر شمارهٔ موبایل"_s : u"تغییر ایمیل"_s);
    connect(m_change, &QAbstractButton::clicked, this, &RegistrationPage::backToContact);
    column->addWidget(m_change);
    return form;
}

QWidget *RegistrationPage::buildPasswordStep()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new IconView(u"round/verified_user"_s, 40, [](const Theme &theme) { return theme.colors.primary; }), 0,
                      Qt::AlignHCenter);
    auto *title = registrationTitle(u"تماس شما تأیید شد"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *line = new TextBlock(u"برای ورود بعدی یک رمز عبور انتخاب کنید."_s);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    column->addWidget(m_password);
    column->addWidget(m_repeat);
    column->addWidget(m_birthDate);
    m_rememberOption = new SelectionOption(u"مرا به خاطر بسپار"_s, m_remember, [this](bool on) {
        if (m_busy)
            return;
        m_remember = on;
        m_rememberOption->setSelected(on);
    }, SelectionOption::Options{.description = u"فقط نشست در حافظهٔ امن دستگاه نگهداری می‌شود."_s});
    column->addWidget(m_rememberOption);
    m_primary = new FilledButton(u"تکمیل عضویت و ورود"_s);
    connect(m_primary, &QAbstractButton::clicked, this, [this] { complete(); });
    column->addWidget(m_primary);
    return form;
}

// Enabled states, busy labels and the running clocks.
void RegistrationPage::refresh()
{
    const bool allowed = m_emailAllowed || m_mobileAllowed;
    if (m_primary)
        m_primary->setContent(m_busy ? new BusyButtonLabel(u"در حال بررسی…"_s) : nullptr);
    switch (m_step) {
    case 0:
        if (m_emailButton)
            m_emailButton->setEnabled(!m_busy && m_emailAllowed);
        if (m_mobileButton)
            m_mobileButton->setEnabled(!m_busy && m_mobileAllowed);
        if (m_contact)
            m_contact->setEnabled(!m_busy && allowed);
        if (m_primary)
            m_primary->setEnabled(!m_busy && allowed);
        break;
    case 1: {
        // With a lifetime of 120 seconds and a wait of 60, and no request running, the resend
        // button opens after one minute while the code can still be entered. After two minutes the
        // code field and its confirm button close, leaving a resend or a change of contact.
        const qint64 left = expiryLeft();
        const qint64 wait = resendLeft();
        if (m_code)
            m_code->setEnabled(!m_busy && left >= 1);
        if (m_validity)
            m_validity->setText(validityText());
        if (m_primary)
            m_primary->setEnabled(!m_busy && left != 0);
        if (m_resend) {
            m_resend->setText(wait == 0 ? u"ارسال دوبارهٔ کد"_s : u"ارسال دوباره · "_s + clock(wait));
            m_resend->setEnabled(!m_busy && wait == 0);
        }
        if (m_change)
            m_change->setEnabled(!m_busy);
        break;
    }
    default:
        m_password->setEnabled(!m_busy);
        m_repeat->setEnabled(!m_busy);
        m_birthDate->setEnabled(!m_busy);
        if (m_rememberOption)
            m_rememberOption->setEnabled(!m_busy);
        if (m_primary)
            m_primary->setEnabled(!m_busy);
        break;
    }
    if (m_retry)
        m_retry->setEnabled(!m_busy);
}

QCoro::Task<> RegistrationPage::load()
{
    // Loading does not report the page as busy, so it can be closed during the wait; hence the
    // guarded pointer, tested before a member is used.
    QPointer<RegistrationPage> self(this);
    // The exception is carried out of the handler so that the test for a closed page comes first
    // for both outcomes. A reply that is not an object is thrown into the same path as a failed
    // request.
    std::exception_ptr error;
    QJsonValue answer;
    try {
        answer = co_await m_client->read(account::endpoints::publicSettings);
        if (!answer.isObject())
            throw std::runtime_error("public settings are not an object");
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // Written directly rather than through setMessage(), because the rebuild() below shows it
        // in a new slot.
        m_message = RequestState::failureMessage(error, registrationFailure);
    } else {
        const RegistrationMethods methods = registrationMethods(answer).value_or(RegistrationMethods{});
        m_emailAllowed = methods.email;
        m_mobileAllowed = methods.mobile;
        m_mobileChosen = m_mobileAllowed && !m_emailAllowed;
        if (!m_emailAllowed && !m_mobileAllowed)
            m_message = u"عضویت از طریق اپ در حال حاضر فعال نیست؛ تنظیمات و نسخهٔ سرور را بررسی کنید."_s;
    }
    m_loading = false;
    rebuild();
}

QCoro::Task<> RegistrationPage::send()
{
    if (m_busy || (!m_emailAllowed && !m_mobileAllowed) || !m_client || m_client->signedIn())
        co_return;
    if (m_step == 0 && (!m_contact || !m_contact->validate())) {
        refuseAt(m_contact);
        co_return;
    }
    QPointer<RegistrationPage> self(this);
    QPointer<PortalClient> client = m_client;
    if (m_contact)
        m_contactText = m_contact->text();
    const OrderedJson identity = OrderedJson::parse(identityText().toStdString());
    setMessage(std::nullopt);
    setBusy(true);
    std::exception_ptr error;
    QJsonObject answer;
    try {
        answer = co_await client->beginRegistration(identity);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // The client may have been signed in another way during the wait; the answer is then dropped
    // and only the busy state undone.
    if (client && client->signedIn()) {
        setBusy(false);
        co_return;
    }
    if (!error) {
        const std::optional<RegistrationCode> code = registrationCode(answer);
        if (!code) {
            setMessage(u"پاسخ ارسال کد معتبر نیست."_s);
        } else {
            // Stored before openStep(1), which builds the code field with this length and reads
            // both lifetimes in its first refresh(). A resend passes here too and gets a newly
            // built field, while a failed one leaves the former code's length and countdowns as
            // they were.
            m_codeLength = code->length;
            m_expirySeconds = code->expirySeconds;
            m_resendSeconds = code->resendSeconds;
            m_stopwatch.restart();
            m_ticker->stop();
            m_ticker->setSingleShot(false);
            m_ticker->start(std::chrono::seconds(1));
            openStep(1);
        }
    } else {
        setMessage(RequestState::failureMessage(error, registrationFailure));
    }
    // openStep() ran with m_busy still set, so the new step was built disabled; this call frees
    // its controls.
    setBusy(false);
}

QCoro::Task<> RegistrationPage::verify()
{
    if (m_busy || m_step != 1 || expiryLeft() == 0 || !m_client || m_client->signedIn() || !m_code)
        co_return;
    const QString code = m_code->text();
    if (code.size() != m_codeLength) {
        setMessage(u"کد "_s + QString::number(m_codeLength) + u" رقمی را کامل وارد کنید."_s);
        co_return;
    }
    QPointer<RegistrationPage> self(this);
    QPointer<PortalClient> client = m_client;
    // Stage and code are added to the identity that send() used, built from the same saved
    // contact, so that both requests name one contact.
    OrderedJson body = OrderedJson::parse(identityText().toStdString());
    body["stage"] = 2;
    body["code"] = code.toStdString();
    const QByteArray text = orderedJsonText(body);
    setMessage(std::nullopt);
    setBusy(true);
    std::exception_ptr error;
    QJsonValue answer;
    try {
        answer = co_await client->submitOrdered(core::endpoints::registration, text);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (client && client->signedIn()) {
        setBusy(false);
        co_return;
    }
    if (!error) {
        const std::optional<QString> token = passwordSetupToken(answer);
        if (token) {
            m_token = token;
            // The code is wiped while m_code still points to its field, as openStep() sets that
            // pointer to null. The ticker stops because the password step shows no countdown.
            m_code->setText(QString());
            stopTicking();
            openStep(2);
        } else {
            setMessage(u"تأیید عضویت کامل نشد."_s);
        }
    } else {
        setMessage(RequestState::failureMessage(error, registrationFailure));
    }
    setBusy(false);
}

QCoro::Task<> RegistrationPage::complete()
{
    if (m_busy || !m_token || !m_client || m_client->signedIn())
        co_return;
    // Each field validates, so that every one of them shows its own message at once.
    FormRefusal refusal;
    refusal.check(m_password, m_password->validate());
    refusal.check(m_repeat, m_repeat->validate());
    refusal.check(m_birthDate, m_birthDate->validate());
    if (refusal.refuse())
        co_return;
    QPointer<RegistrationPage> self(this);
    QPointer<PortalClient> client = m_client;
    const QString token = *m_token;
    const QString password = m_password->text();
    const QString birth = m_birthDate->text();
    const std::optional<QString> birthDate = birth.isEmpty() ? std::nullopt : std::optional<QString>(birth);
    setMessage(std::nullopt);
    setBusy(true);
    std::exception_ptr error;
    try {
        co_await client->completeRegistration(token, password, m_remember, birthDate);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure keeps the token and the typed passwords, so that the user can press again without
    // a new code. Unlike send() and verify(), this does not test for a signed-in client after the
    // wait, since being signed in is the outcome wanted here.
    if (error) {
        setMessage(RequestState::failureMessage(error, registrationFailure));
        setBusy(false);
        co_return;
    }
    m_token.reset();
    m_password->setText(QString());
    m_repeat->setText(QString());
    // Cleared before pop(), since the navigator was told that this page is busy.
    setBusy(false);
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->pop();
}

} // namespace korvath

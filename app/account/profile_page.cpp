/*
 * Shows and edits the member's profile, and confirms the e-mail address or mobile number with a
 * code. load() reads the profile and the public settings and fills the form; save() and verify()
 * send a request, refresh the client's copy of the profile and then load again, so the form ends
 * with what the server holds. The state lives in a few members, and refresh() derives visibility,
 * enabled fields and the error's place from them. Each step after a wait first asks whether the
 * page still exists and still owns the session.
 */
#include "account/profile_page.h"

#include "account/account_endpoints.h"
#include "account/account_replies.h"
#include "account/account_text_field.h"
#include "account/private_profile_avatar.h"
#include "core/kit/accessibility.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_refusal.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString loadFailed = u"دریافت پروفایل انجام نشد؛ دوباره تلاش کنید."_s;
const QString saveFailed = u"ذخیره مشخصات تأیید نشد؛ اتصال و مقادیر را بررسی کنید."_s;
const QString unsavedContact = u"ابتدا اطلاعات تماس را ذخیره کنید، سپس تأیید را انجام دهید."_s;
const QString verifyFailed = u"تأیید تماس انجام نشد؛ کد، مهلت ارسال و اتصال را بررسی کنید."_s;

// "+" and the code with ASCII digits and no "+", or "+98" when that leaves nothing.
QString shownCountryCode(const QString &text)
{
    // "+98" becomes "98" and then "+98" again, while a lone "+" leaves nothing and falls back to
    // "+98". The result thus always starts with exactly one plus.
    QString digits = accountDigits(text);
    digits.remove(u'+');
    return digits.isEmpty() ? u"+98"_s : u'+' + digits;
}

// One of the two gender options: a check mark and the primary colour when chosen.
class GenderOption : public QAbstractButton
{
public:
    GenderOption(const QString &label, int value)
    {
        setText(label);
        setObjectName(u"profile-gender-"_s + QString::number(value));
        setCheckable(true);
        // Qt refuses to uncheck the checked button of an exclusive group, so a profile without a
        // gender could not clear the marks. The page keeps the choice exclusive itself: refresh()
        // sets both options from m_gender, which also restores the mark when the chosen option is
        // clicked again.
        setAutoExclusive(false);
        setAccessibleName(label);
        setAccessibleRole(this, QAccessible::RadioButton);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The colours are read while painting, so a repaint is all that a theme change needs.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override { return QSize(140, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = currentTheme();
        const bool chosen = isChecked();
        const QColor accent = isEnabled() ? theme.colors.primary : theme.disabledForeground;
        painter.setPen(QPen(chosen ? accent : theme.colors.outlineVariant, chosen ? 2 : 1));
        painter.setBrush(chosen ? blendFor(theme) : theme.colors.surfaceContainerLow);
        // Moved in by 1 because the chosen option's border is 2 wide and centred on its path;
        // without that its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The mark stands where the text begins. At 140 by 52 it starts at x = 14 from left to
        // right and at x = 104 from right to left, with y = 15.
        const QRect mark(rtl ? width() - 14 - 22 : 14, (height() - 22) / 2, 22, 22);
        if (chosen) {
            painter.drawPixmap(mark, iconPixmap(u"round/check_circle"_s, accent, 22, devicePixelRatioF()));
        } else {
            painter.setPen(QPen(theme.colors.outline, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(mark).adjusted(2, 2, -2, -2));
        }
        painter.setPen(chosen ? accent : (isEnabled() ? theme.colors.onSurface : theme.disabledForeground));
        painter.setFont((chosen ? theme.labelLarge : theme.bodyMedium).font());
        // The mark ends 36 from its edge, so 44 leaves a gap of 8. The same room is kept on the
        // other side too, which keeps the label in the middle of the option.
        painter.drawText(rect().adjusted(44, 0, -44, 0), Qt::AlignCenter, text());
    }

private:
    static QColor blendFor(const Theme &theme)
    {
        // A faint tint of the primary colour, with the text and the mark drawn over it.
        QColor fill = theme.colors.primary;
        fill.setAlphaF(0.10);
        return fill;
    }
};

// The code dialog's answer: the trimmed text with ASCII digits, or none.
class ProfileCodeDialog : public KitDialog
{
public:
    explicit ProfileCodeDialog(QWidget *parent) : KitDialog(u"کد تأیید"_s, parent)
    {
        m_code = new AccountTextField(u"کد ارسال‌شده"_s);
        m_code->setLeftToRight();
        m_code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // The same upper limit as in verify(), which accepts codes of 4 to 8 digits.
        m_code->setMaxLength(8);
        setBody(m_code);
        addCancel();
        KitButton *confirm = addAction(new FilledButton(u"تأیید کد"_s), QDialog::Accepted);
        // Return in the field presses it.
        connect(m_code, &AccountTextField::submitted, confirm, &QAbstractButton::click);
    }
    // Digits typed in another script are turned into ASCII here, since the check in verify() knows
    // only 0 to 9.
    QString code() const { return accountDigits(m_code->text().trimmed()); }
    AccountTextField *codeField() const { return m_code; }

private:
    AccountTextField *m_code;
};

TextBlock *profileNote(const QString &text)
{
    auto *note = new TextBlock(text);
    note->setTextStyle(currentTheme().bodySmall);
    note->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    return note;
}

} // namespace

// The names are the profile's JSON keys. "countryCode" and "birthDate" have no entry in m_fields,
// as other widgets edit them, so code that walks this list must allow for a null field.
const QStringList &ProfilePage::fieldKeys()
{
    static const QStringList keys{u"name"_s, u"family"_s, u"email"_s, u"countryCode"_s, u"mobile"_s, u"birthDate"_s, u"nationalCode"_s};
    return keys;
}

// Builds everything first, then shows the state, and only then reads from the server. A null
// client is allowed: nothing is connected, and load() returns at once.
ProfilePage::ProfilePage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this))
{
    setObjectName(u"profile-page"_s);
    auto *surface = new QWidget;
    auto *surfaceColumn = new QVBoxLayout(surface);
    surfaceColumn->setContentsMargins(0, 0, 0, 0);
    auto *hint = new TextBlock(u"برای ادامه دوباره وارد حساب شوید."_s);
    hint->setAlignment(Qt::AlignCenter);
    m_hint = hint;
    surfaceColumn->addWidget(m_hint);
    m_content = buildContent();
    surfaceColumn->addWidget(m_content, 1);

    m_gate = new PageLoadingGate(true, surface, u"در حال آماده‌سازی صفحه"_s);
    PortalPageChrome::pageFrame(this, u"ویرایش پروفایل"_s, m_gate);
    if (client)
        connect(client, &PortalClient::changed, this, &ProfilePage::refresh);
    // Needs the hint, the content and the gate, so it comes after all of them exist.
    refresh();
    // A snapshot of the form as bytes, used to tell whether something was edited. It joins the
    // body a save would send with the raw field texts, because the body is trimmed: a space added
    // at the end of a name shows only in the raw text. The zero bytes keep neighbouring values
    // apart, so "ab" and "c" differ from "a" and "bc". Until a load has succeeded it is empty.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        if (!m_loadedOk)
            return QByteArray();
        QByteArray form = saveBody();
        for (const QString &key : fieldKeys()) {
            if (AccountTextField *field = m_fields.value(key))
                form += '\0' + field->text().toUtf8();
        }
        form += '\0' + m_countryCodeText.toUtf8();
        return form;
    });
    // Last, because a successful load resets m_edits, which must exist by then.
    load();
}

// Lays out the scrolling page: avatar, error place, read state, form. The form is built at once
// but stays hidden until refresh() finds a profile.
QWidget *ProfilePage::buildContent()
{
    auto *scroll = PortalPageChrome::pageScroll();
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 18, 20, PortalPageChrome::bottomPadding(this));
    column->setSpacing(12);

    m_avatar = new PrivateProfileAvatar(m_client, 104, true);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    // The read itself: its line while it runs, and the way to read again while no profile is in.
    m_loadState = new LoadStateView({.loading = LoadStateLook::Loading::Line,
                                     .loadingLabel = u"در حال دریافت پروفایل…"_s,
                                     .failure = LoadStateLook::Failure::ErrorCard,
                                     .retryLabel = u"دریافت دوباره"_s,
                                     .retryVariant = ButtonVariant::Text,
                                     .retryIcon = u"round/refresh"_s,
                                     .retryAlignment = Qt::AlignHCenter});
    // Taking the answer away from any button first sends an error of this read to the place at the
    // top, not below the button pressed last.
    connect(m_loadState, &LoadStateView::retryRequested, this, [this] {
        answerAt(nullptr);
        load();
    });
    // The read's error place, empty while the read runs, above its retry once it ended without a
    // profile; what a button sends is answered right below the button.
    m_errorSlot = new QWidget;
    m_errorSlot->setLayout(new QVBoxLayout);
    m_errorSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_errorSlot);
    column->addWidget(m_loadState);
    m_form = buildForm();
    column->addWidget(m_form);
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

// Builds the form in reading order. The column is kept in m_formColumn because answerAt() later
// moves the answer's place between its buttons.
QWidget *ProfilePage::buildForm()
{
    auto *holder = new QWidget;
    auto *form = new QVBoxLayout(holder);
    m_formColumn = form;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    form->addWidget(profileNote(u"نام کاربری و اطلاعات تأییدشده مطابق سایت قابل تغییر نیستند."_s));

    // Spaces alone count as empty, in line with saveBody(), which trims the names before they are
    // sent.
    auto required = [](const QString &text) { return text.trimmed().isEmpty() ? u"این قسمت را تکمیل کنید."_s : QString(); };
    for (const auto &[key, label] : {std::pair{u"name"_s, u"نام"_s}, std::pair{u"family"_s, u"نام خانوادگی"_s}}) {
        AccountTextField *field = addField(key, label, 50);
        field->setValidator(required);
        form->addWidget(field);
    }
    AccountTextField *email = addField(u"email"_s, u"ایمیل"_s, 200);
    email->setLeftToRight();
    // Read-only here, and saveBody() takes the address from the loaded profile and not from this
    // field.
    email->lineEdit()->setReadOnly(true);
    email->setIconName(u"round/lock"_s);
    form->addWidget(email);
    m_verifyEmail = new OutlinedButton(u"تأیید ایمیل"_s);
    // The number says which contact is checked, 1 for the e-mail address and 2 for the mobile;
    // verify() also sends it to the server as "type".
    connect(m_verifyEmail, &QAbstractButton::clicked, this, [this] { verify(1); });
    form->addWidget(m_verifyEmail);

    form->addLayout(buildMobileRow());
    m_verifyMobile = new OutlinedButton(u"تأیید موبایل"_s);
    connect(m_verifyMobile, &QAbstractButton::clicked, this, [this] { verify(2); });
    form->addWidget(m_verifyMobile);

    SolarDateField::Options dateOptions;
    dateOptions.solarText = true;
    // The client's clock gives the last date when there is a client, otherwise this computer's. It
    // is read once, while the page is being built.
    dateOptions.lastDate = m_client ? m_client->now() : QDateTime::currentDateTime();
    dateOptions.birthDate = true;
    m_birth = new SolarDateField(u"تاریخ تولد شمسی"_s, dateOptions);
    form->addWidget(m_birth);

    AccountTextField *national = addField(u"nationalCode"_s, u"کد ملی"_s, 10);
    national->setLeftToRight();
    national->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Rewrites what is typed in the line itself, so the validator and the saved value work on the
    // same digits the member sees.
    LineRewrite::attach(national->lineEdit(), LineRewrite::accountDigits());
    national->setValidator([](const QString &text) {
        return validAccountNationalCode(text.trimmed()) ? QString()
                                                        : u"کد ملی معتبر نیست؛ عدد ده‌رقمی و رقم کنترل را بررسی کنید."_s;
    });
    form->addWidget(national);

    form->addWidget(new TextBlock(u"جنسیت"_s));
    form->addLayout(buildGenderChoice());

    m_save = new FilledButton(u"ذخیره مشخصات"_s);
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    // Return in the form's last field presses it.
    connect(national, &AccountTextField::submitted, m_save, &QAbstractButton::click);
    form->addWidget(m_save);
    // Starts below the save button; answerAt() moves it under the verification buttons when one of
    // them is pressed.
    m_actionSlot = new QWidget;
    m_actionSlot->setLayout(new QVBoxLayout);
    m_actionSlot->layout()->setContentsMargins(0, 0, 0, 0);
    form->addWidget(m_actionSlot);
    return holder;
}

// Registers the field under its JSON key, which is how fill(), refresh() and validateForm() find
// it. Putting it into a layout is left to the caller.
AccountTextField *ProfilePage::addField(const QString &key, const QString &label, int maxLength)
{
    auto *field = new AccountTextField(label);
    field->setMaxLength(maxLength);
    m_fields.insert(key, field);
    return field;
}

// Builds the number and its country code side by side. The number goes into m_fields directly,
// while the code's real value is m_countryCodeText and the box only shows it.
QLayout *ProfilePage::buildMobileRow()
{
    auto *mobileRow = new QHBoxLayout;
    mobileRow->setDirection(QBoxLayout::LeftToRight);
    auto *mobile = new AccountTextField(u"شمارهٔ موبایل"_s);
    mobile->setLeftToRight();
    mobile->lineEdit()->setPlaceholderText(u"9123456789"_s);
    mobile->setMaxLength(11);
    mobile->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    LineRewrite::attach(mobile->lineEdit(), LineRewrite::accountDigits());
    // Accepts ten digits from 9 on, with or without a leading zero: "9123456789" and "09123456789"
    // both pass, "0812345678" does not. A locked number is never refused, because the member could
    // not correct it and the whole form could then not be saved.
    mobile->setValidator([this](const QString &text) {
        static const QRegularExpression number(QRegularExpression::anchoredPattern(u"0?9[0-9]{9}"_s));
        if (mobileLocked())
            return QString();
        return number.match(accountDigits(text)).hasMatch() ? QString() : u"شمارهٔ موبایل ایران را به‌درستی وارد کنید."_s;
    });
    m_fields.insert(u"mobile"_s, mobile);
    mobileRow->addWidget(mobile, 1);
    m_countryCode = new QComboBox;
    m_countryCode->setAccessibleName(u"پیش‌شماره"_s);
    m_countryCode->setMinimumHeight(48);
    m_countryCode->setLayoutDirection(Qt::LeftToRight);
    // This signal comes only from the member's own choice. refresh() clears and refills the box
    // each time, and with a signal for every index change that would overwrite the text it is
    // refilled from.
    connect(m_countryCode, &QComboBox::activated, this,
            [this](int index) { m_countryCodeText = m_countryCode->itemData(index).toString(); });
    mobileRow->addWidget(m_countryCode, 0, Qt::AlignBottom);
    return mobileRow;
}

// The options must be appended in the order of their values: refresh() and genderOption() use the
// position in m_genderOptions as the gender, 0 or 1.
QLayout *ProfilePage::buildGenderChoice()
{
    auto *genders = new QHBoxLayout;
    for (const auto &[label, value] : {std::pair{u"مرد"_s, 0}, std::pair{u"زن"_s, 1}}) {
        auto *option = new GenderOption(label, value);
        const int chosen = value;
        connect(option, &QAbstractButton::clicked, this, [this, chosen] { setGender(chosen); });
        m_genderOptions.append(option);
        genders->addWidget(option);
    }
    return genders;
}

// Runs before Qt deletes the child widgets, so the fields still exist and can be emptied here.
ProfilePage::~ProfilePage()
{
    for (AccountTextField *field : std::as_const(m_fields))
        field->setText(QString());
}

// The button of the read's own state view; a press on it ends in the retry handler set up in
// buildContent().
QAbstractButton *ProfilePage::reloadButton() const
{
    return m_loadState->retryButton();
}

// Asked before an action begins and again after its waits, since the member can sign out or change
// while a request runs.
bool ProfilePage::owns() const
{
    return m_account->holds();
}

// Without a loaded profile the rule is asked about an empty object, so callers need not check for
// one.
bool ProfilePage::mobileLocked() const
{
    return profileMobileLocked(m_profile.value_or(QJsonObject()));
}

bool ProfilePage::emailVerificationAllowed() const
{
    if (m_requireVerifiedContact)
        return true;
    const QJsonObject profile = m_profile.value_or(QJsonObject());
    if (profile.value(u"emailReadOnly"_s) == QJsonValue(true))
        return true;
    static const QRegularExpression address(QRegularExpression::anchoredPattern(u"[^\\s@]+@[^\\s@]+\\.[^\\s@]+"_s));
    return address.match(jsonMemberText(profile, u"userName"_s)).hasMatch();
}

// Values other than 0 and 1 are ignored, as are clicks while a request runs. refresh() then moves
// the check mark, and the edit check follows once m_gender has its new value.
void ProfilePage::setGender(int gender)
{
    if (m_busy || (gender != 0 && gender != 1))
        return;
    m_gender = gender;
    refresh();
    m_edits->check();
}

// Null for a number without an option, so a caller can pass a gender it has not checked.
QAbstractButton *ProfilePage::genderOption(int gender) const
{
    return gender >= 0 && gender < m_genderOptions.size() ? m_genderOptions.at(gender) : nullptr;
}

// Where the message appears depends on m_answeredAt, so answerAt() has to be called before this.
void ProfilePage::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    refresh();
}

// Chooses where the next message shows: below the given button or, with null, in the place at the
// top. It only moves the empty holder and does not repaint anything; the caller's next refresh()
// puts the message in.
void ProfilePage::answerAt(QAbstractButton *button)
{
    m_answeredAt = button;
    if (!button)
        return;
    // Below the button: what stands above it stays where it was.
    if (m_formColumn->indexOf(m_actionSlot) == m_formColumn->indexOf(button) + 1)
        return;
    // Removed before the button's position is read, because removal shifts what follows. With the
    // holder at 5 and the button at 8, the button moves to 7 and the holder belongs at 8; an index
    // read earlier would put it one place too far down.
    m_formColumn->removeWidget(m_actionSlot);
    m_formColumn->insertWidget(m_formColumn->indexOf(button) + 1, m_actionSlot);
}

// Marks the page as working, here and at the navigator if the page stands in one, and then
// refreshes. A message set in m_error just before the call therefore appears with it.
void ProfilePage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setContent(busy ? new BusyButtonLabel(u"در حال ذخیره…"_s) : nullptr);
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, busy);
    refresh();
}

// Derives the visible state from the members and sends nothing. It can run at any time once the
// widgets are built, and code that changes one of those members has to end with it.
void ProfilePage::refresh()
{
    const bool owned = owns();
    // Closed only for a read before the gate's release. Later reads, such as the one after a save,
    // leave the page in view.
    m_gate->setLoading(owned && m_loading && !m_gate->isReleased());
    m_hint->setVisible(!owned);
    m_content->setVisible(owned);
    // The two places get opposite halves of the same condition, so a message shows in one of them
    // and the other is emptied.
    showErrorIn(m_errorSlot->layout(), u"عملیات انجام نشد"_s, m_answeredAt ? std::nullopt : m_error);
    showErrorIn(m_actionSlot->layout(), u"عملیات انجام نشد"_s, m_answeredAt ? m_error : std::nullopt);
    // Empty, it takes no room: the buttons it leaves do not move when it goes to another.
    m_actionSlot->setVisible(m_answeredAt && m_error);
    // A profile read again (after a save or a check, under the page's busy state) leaves the
    // form where it is, so the reader's place and focus stay and nothing moves under the
    // pointer; only a read with no profile in shows its line in the form's place.
    const bool firstRead = m_loading && !m_profile;
    // Three cases: reading with no profile yet, no profile and no read running, and a profile in
    // hand. The second passes no text, since the message already stands in the error place above.
    if (firstRead)
        m_loadState->showLoading();
    else if (!m_profile)
        m_loadState->showFailure(std::nullopt);
    else
        m_loadState->clear();
    m_loadState->setVisible(!m_profile);
    m_form->setVisible(m_profile.has_value());

    // Editable only once a load has filled every field from the server.
    const bool usable = !m_busy && m_loadedOk;
    // Worked out once for both mobile widgets, so the number and its country code lock together.
    const bool locked = mobileLocked();
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field)
        field.value()->setEnabled(usable);
    // Locked means read-only and not disabled: the number can still be focused and copied while
    // the lock icon shows why it does not change.
    m_fields.value(u"mobile"_s)->lineEdit()->setReadOnly(locked);
    m_fields.value(u"mobile"_s)->setIconName(locked ? u"round/lock"_s : u"round/phone_android"_s);
    // Rebuilt each time with the current code as its single item.
    m_countryCode->clear();
    // "+98" reads in its own order inside the right-to-left page.
    const QString code = shownCountryCode(m_countryCodeText);
    // The label carries invisible direction marks; the item's data holds the plain code, and the
    // handler in buildMobileRow() reads the data, so the marks never reach what is saved.
    m_countryCode->addItem(leftToRightIsolate(code), code);
    m_countryCode->setEnabled(usable && !locked);
    m_birth->setEnabled(usable);
    for (int value = 0; value < m_genderOptions.size(); ++value) {
        QAbstractButton *option = m_genderOptions.at(value);
        // With no gender set, or with a number other than 0 and 1, neither option is checked.
        option->setChecked(m_gender == value);
        option->setEnabled(usable);
    }
    const QJsonObject profile = m_profile.value_or(QJsonObject());
    // Compared with a JSON true, so a missing, null or text value counts as not verified and the
    // button stays on offer.
    m_verifyEmail->setVisible(profile.value(u"isEmailVerified"_s) != QJsonValue(true) && emailVerificationAllowed());
    m_verifyEmail->setEnabled(usable);
    // Offered only when the settings require a verified contact, while the e-mail button can
    // appear without that.
    m_verifyMobile->setVisible(m_requireVerifiedContact && profile.value(u"isMobileVerified"_s) != QJsonValue(true));
    m_verifyMobile->setEnabled(usable);
    m_save->setEnabled(usable);
}

// Copies the profile's texts into the widgets. It does not touch m_gender, which load() reads
// afterwards because a bad value there must fail the whole load.
void ProfilePage::fill(const QJsonObject &profile)
{
    for (const QString &key : fieldKeys()) {
        if (AccountTextField *field = m_fields.value(key))
            field->setText(jsonMemberText(profile, key));
    }
    // The presence of the key decides, not its content: a profile with both "firstName" and "name"
    // shows the first, even if that one is empty.
    auto firstOf = [&profile](const QString &first, const QString &second) {
        for (const QString &key : {first, second}) {
            if (profile.contains(key))
                return jsonMemberText(profile, key);
        }
        return QString();
    };
    // Comes after the loop and replaces what it put in from "name" and "family", so the more
    // specific keys win where the profile has them.
    m_fields.value(u"name"_s)->setText(firstOf(u"firstName"_s, u"name"_s));
    m_fields.value(u"family"_s)->setText(firstOf(u"lastName"_s, u"family"_s));
    // Normalised on the way in, so a profile without a code shows "+98" and a save sends that.
    m_countryCodeText = shownCountryCode(jsonMemberText(profile, u"countryCode"_s));
    m_birth->setText(profileBirthDate(profile.value(u"birthDate"_s).toVariant()));
}

// Reads the profile and settings and fills the form. It catches its own failures and reports them
// through m_error and m_loadedOk, so a caller that waits for it gets no exception. It does not
// look at m_busy, because save() and verify() call it while the page is busy.
QCoro::Task<> ProfilePage::load()
{
    if (!owns() || !m_client)
        co_return;
    QPointer<ProfilePage> self(this);
    QPointer<PortalClient> client = m_client;
    m_loading = true;
    // Also refreshes, which is what makes the loading state set just above visible.
    setError(std::nullopt);
    bool failed = false;
    try {
        // Both requests go out together.
        auto profileRequest = client->read(core::endpoints::profile);
        auto settingsRequest = client->read(account::endpoints::publicSettings);
        // The requests are already running when the first wait begins; waiting for them in turn
        // only fixes the order in which the answers are read.
        const QJsonValue profile = co_await profileRequest;
        const QJsonValue settings = co_await settingsRequest;
        if (!self)
            co_return;
        // If the account changed during the wait, the answers are dropped without an error, and
        // only the loading state is cleared further down.
        if (owns()) {
            // A missing or non-boolean flag fails the load. Reading it as false would quietly hide
            // that verified contacts are required.
            const QJsonValue require = settings.toObject().value(u"requireVerifiedContact"_s);
            if (!settings.isObject() || !require.isBool())
                throw std::runtime_error("settings of another shape");
            // Taken back while the fields are being replaced. If something throws halfway, the
            // form stays locked, and until the end the edit snapshot is empty instead of half old
            // and half new.
            m_loadedOk = false;
            m_profile = profile.toObject();
            m_requireVerifiedContact = require.toBool();
            fill(*m_profile);
            // Missing or null means that none was chosen. An integer other than 0 and 1, say 2, is
            // kept as well: no option is checked for it, and saveBody() sends it back unchanged
            // unless the member picks one.
            const QJsonValue gender = m_profile->value(u"gender"_s);
            if (gender.isUndefined() || gender.isNull())
                m_gender.reset();
            else if (const std::optional<qint64> read = jsonIntegerPartWithin(gender, std::numeric_limits<int>::min(),
                                                                              std::numeric_limits<int>::max()))
                m_gender = int(*read);
            else
                // Refused as the staff's user editor refuses it: a save would send a gender
                // the server never gave.
                throw std::runtime_error("gender is no number an int holds");
            m_loadedOk = true;
            // Only after m_loadedOk is set, because the snapshot is empty before that and the
            // freshly filled form would then count as edited.
            m_edits->reset();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && owns()) {
        // The form keeps what was filled, but cannot be saved until a load succeeds.
        m_loadedOk = false;
        // Set directly, without setError(), since the refresh() at the end shows it together with
        // the finished loading state.
        m_error = loadFailed;
    }
    m_loading = false;
    refresh();
}

// Returns true when nothing was refused. All checks run even after one fails, so the member sees
// every message at once. The e-mail address is left out, as it cannot be edited here.
bool ProfilePage::validateForm()
{
    // Every field shows its message; the first in the form's order takes the focus.
    FormRefusal refusal;
    for (const QString &key : {u"name"_s, u"family"_s, u"mobile"_s}) {
        AccountTextField *field = m_fields.value(key);
        refusal.check(field, field->validate());
    }
    refusal.check(m_birth, m_birth->validate());
    AccountTextField *national = m_fields.value(u"nationalCode"_s);
    refusal.check(national, national->validate());
    return !refusal.refuse();
}

// Builds the JSON for a save, and also serves as part of the edit snapshot. It therefore has to
// work on a form that is not valid yet and must change nothing.
QByteArray ProfilePage::saveBody() const
{
    const QJsonObject profile = m_profile.value_or(QJsonObject());
    OrderedJson body = OrderedJson::object();
    body["name"] = m_fields.value(u"name"_s)->text().trimmed().toStdString();
    body["family"] = m_fields.value(u"family"_s)->text().trimmed().toStdString();
    // Taken from the profile and not from the read-only field; anything but a string goes out as
    // empty text.
    body["email"] = profile.value(u"email"_s).isString() ? profile.value(u"email"_s).toString().toStdString() : std::string();
    // A locked number goes back as the server gave it, with its JSON type, so showing it in a
    // field cannot alter it. A missing value becomes null.
    if (mobileLocked()) {
        body["countryCode"] = toOrderedJson(profile.value(u"countryCode"_s).isUndefined() ? QJsonValue() : profile.value(u"countryCode"_s));
        body["mobile"] = toOrderedJson(profile.value(u"mobile"_s).isUndefined() ? QJsonValue() : profile.value(u"mobile"_s));
    } else {
        // An editable number is sent as trimmed text with ASCII digits.
        body["countryCode"] = accountDigits(m_countryCodeText.trimmed()).toStdString();
        body["mobile"] = accountDigits(m_fields.value(u"mobile"_s)->text().trimmed()).toStdString();
    }
    const QString birth = m_birth->text().trimmed();
    // An empty or unreadable date gives no day, and null is sent. save() has run the date field's
    // own check before it gets here.
    const std::optional<QDateTime> day = birth.isEmpty() ? std::nullopt : parseProfileBirthDate(birth);
    // Only the calendar date is kept, with the time written as zero: an instant on 21 March 1990
    // in UTC gives "1990-03-21T00:00:00.000Z".
    if (day)
        body["birthDate"] = QString(day->toUTC().date().toString(Qt::ISODate) + u"T00:00:00.000Z"_s).toStdString();
    else
        body["birthDate"] = nullptr;
    body["nationalCode"] = accountDigits(m_fields.value(u"nationalCode"_s)->text()).toStdString();
    // No choice is sent as an explicit null, so the member "gender" is present in either case.
    if (m_gender)
        body["gender"] = *m_gender;
    else
        body["gender"] = nullptr;
    return orderedJsonText(body);
}

// Checks, sends, then reads the profile again. m_loadedOk is required because a form that was not
// completely filled would overwrite good values on the server with blanks.
QCoro::Task<> ProfilePage::save()
{
    if (!owns() || m_busy || !m_profile || !m_loadedOk || !m_client)
        co_return;
    // Before the checks, so whatever this press leads to is answered below the save button.
    answerAt(m_save);
    if (!validateForm())
        co_return;
    QPointer<ProfilePage> self(this);
    QPointer<PortalClient> client = m_client;
    QPointer<SnackBarHost> notices = SnackBarHost::find(this);
    // Built before the first wait, so the request holds exactly the values that were just checked.
    const QByteArray body = saveBody();
    // The old message goes before setBusy() refreshes, so it is not left standing beside the busy
    // button.
    m_error.reset();
    setBusy(true);
    bool failed = false;
    try {
        const QJsonValue reply = co_await client->submitOrdered(account::endpoints::profileSave, body);
        // A bare JSON false is the server's refusal in a reply that did arrive. It is turned into
        // an exception to share the path of a failed request; its text is empty because the page
        // shows its own message.
        if (reply == QJsonValue(false))
            throw PortalFailure(QString());
        if (self && owns()) {
            // Updates the client's copy, from which other parts such as the avatar take the names;
            // the form itself is filled by load().
            co_await client->refreshProfile();
            if (self && owns()) {
                if (notices)
                    notices->showMessage(u"مشخصات ذخیره شد."_s);
                // A failure in here does not reach the catch below. The member then sees the
                // load's own message next to the notice that the save succeeded, which is the true
                // state.
                co_await load();
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // For another account (or none) the answer is dropped.
    if (failed && owns())
        m_error = saveFailed;
    // The message is already set, so the refresh inside shows it in the same step that makes the
    // form usable again.
    setBusy(false);
}

// Gives the typed code, or nothing when the dialog is cancelled. The handler may write to a local
// variable by reference, because the coroutine keeps it alive until the wait is over, and it reads
// the code while the dialog still exists.
QCoro::Task<std::optional<QString>> ProfilePage::askCode()
{
    auto *dialog = new ProfileCodeDialog(window());
    std::optional<QString> code;
    co_await DialogService::current().showOnce(this, dialog, [dialog, &code](int answer) {
        if (answer == QDialog::Accepted)
            code = dialog->code();
    });
    co_return code;
}

// Has a code sent, asks for it, submits it and loads the profile again. The steps are nested so
// that a closed page or a changed account ends the chain without a message. Type 1 is the e-mail
// address and 2 the mobile; others are ignored.
QCoro::Task<> ProfilePage::verify(int type)
{
    if (!owns() || m_busy || !m_profile || !m_loadedOk || !m_client || (type != 1 && type != 2))
        co_return;
    answerAt(type == 1 ? m_verifyEmail : m_verifyMobile);
    const QJsonObject profile = *m_profile;
    // A contact changed here but not yet saved is not the one the server would check.
    auto unsaved = [&](const QString &key, const QString &current) {
        const QJsonValue stored = profile.value(key);
        // A profile without a country code is shown as "+98", so a missing value is compared as
        // that; otherwise such a member would seem to have edited it.
        const QString storedText = stored.isUndefined() && key == u"countryCode"_s ? u"+98"_s : jsonTextForm(stored);
        return current.trimmed() != storedText;
    };
    // For the mobile, a change of either the country code or the number is enough.
    const bool changed = type == 1 ? unsaved(u"email"_s, m_fields.value(u"email"_s)->text())
                                   : unsaved(u"countryCode"_s, m_countryCodeText) || unsaved(u"mobile"_s, m_fields.value(u"mobile"_s)->text());
    if (changed) {
        // Refused before the page turns busy and before a code is requested, so no message goes
        // out to a contact the member is about to replace.
        setError(unsavedContact);
        co_return;
    }
    QPointer<ProfilePage> self(this);
    QPointer<PortalClient> client = m_client;
    m_error.reset();
    // Stays on while the code dialog is open, so neither a save nor a second request for a code
    // can start behind it.
    setBusy(true);
    bool failed = false;
    try {
        const Endpoint &request = type == 1 ? account::endpoints::emailVerificationCode : account::endpoints::mobileVerificationCode;
        const QJsonValue sent = co_await client->submit(request, QJsonObject());
        // As in save(), a bare false means refused, and the dialog is then not opened.
        if (sent == QJsonValue(false))
            throw PortalFailure(QString());
        if (self && owns()) {
            const std::optional<QString> code = co_await askCode();
            // Cancelling the dialog leaves no code: the rest is skipped, no error is shown and the
            // page is simply free again.
            if (self && owns() && code) {
                static const QRegularExpression digits(QRegularExpression::anchoredPattern(u"[0-9]{4,8}"_s));
                // A code such as "123" or "12a4" is refused here and not sent; the member sees the
                // same message as for a code the server rejects.
                if (!digits.match(*code).hasMatch())
                    throw PortalFailure(QString());
                OrderedJson check = OrderedJson::object();
                check["type"] = type;
                check["code"] = code->toStdString();
                const QByteArray checkBody = orderedJsonText(check);
                const QJsonValue verified = co_await client->submitOrdered(account::endpoints::contactVerification, checkBody);
                if (verified == QJsonValue(false))
                    throw PortalFailure(QString());
                if (self && owns()) {
                    // The client's copy first, then the form: the fresh profile carries the
                    // verified mark that lets refresh() hide the button.
                    co_await client->refreshProfile();
                    if (self && owns())
                        co_await load();
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // A member who has signed in since gets no message about the former one's contact.
    if (failed && owns())
        m_error = verifyFailed;
    setBusy(false);
}

} // namespace korvath

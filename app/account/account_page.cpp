#include "account/account_page.h"

#include "core/kit/busy_button_label.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/status_feedback.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

const QString generalFailure = u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;

QString failureMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    } catch (...) {
        return generalFailure;
    }
}

QString profileName(const PortalClient *client)
{
    if (!client->profile())
        return {};
    for (const char *key : {"displayName", "userName"}) {
        const QString name = client->profile()->value(QLatin1String(key)).toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    return {};
}

} // namespace

AccountPage::AccountPage(PortalClient *client, bool, AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_client(client), m_settings(settings)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 24, 20, 24);
    m_column->setSpacing(14);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    if (client->signedIn())
        buildSignedIn();
    else
        buildSignedOut();
    m_column->addStretch();
}

QString AccountPage::failureText() const
{
    return m_failureText;
}

void AccountPage::buildSignedOut()
{
    auto *title = new TextBlock(u"ورود به حساب"_s);
    title->setTextStyle(currentTheme().titleLarge);
    m_column->addWidget(title);
    auto *hint = new TextBlock(u"با نام کاربری و رمز عبور حساب سایت وارد شوید."_s);
    hint->setTextStyle(currentTheme().bodyMedium);
    m_column->addWidget(hint);

    m_userName = new QLineEdit;
    m_userName->setPlaceholderText(u"نام کاربری"_s);
    m_userName->setAccessibleName(u"نام کاربری"_s);
    m_password = new QLineEdit;
    m_password->setPlaceholderText(u"رمز عبور"_s);
    m_password->setAccessibleName(u"رمز عبور"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_column->addWidget(m_userName);
    m_column->addWidget(m_password);

    m_captchaRow = new QWidget;
    auto *captcha = new QVBoxLayout(m_captchaRow);
    captcha->setContentsMargins(0, 0, 0, 0);
    m_captchaImage = new QLabel;
    m_captchaImage->setAlignment(Qt::AlignCenter);
    m_captchaImage->setMinimumHeight(60);
    m_captchaAnswer = new QLineEdit;
    m_captchaAnswer->setPlaceholderText(u"کد تصویر"_s);
    m_captchaAnswer->setAccessibleName(u"کد تصویر"_s);
    m_captchaAnswer->setLayoutDirection(Qt::LeftToRight);
    captcha->addWidget(m_captchaImage);
    captcha->addWidget(m_captchaAnswer);
    m_captchaRow->hide();
    m_column->addWidget(m_captchaRow);

    m_submit = new FilledButton(u"ورود"_s);
    m_submit->setIconName(u"round/login"_s);
    m_column->addWidget(m_submit);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { signIn(); });
    connect(m_password, &QLineEdit::returnPressed, m_submit, &QAbstractButton::click);
}

void AccountPage::buildSignedIn()
{
    auto *title = new TextBlock(u"حساب کاربری"_s);
    title->setTextStyle(currentTheme().titleLarge);
    m_column->addWidget(title);
    const QString name = profileName(m_client);
    auto *who = new TextBlock(name.isEmpty() ? u"شما وارد حساب شده‌اید."_s : u"وارد شده با حساب "_s + name);
    who->setTextStyle(currentTheme().bodyLarge);
    m_column->addWidget(who);
    if (m_client->takeUnrememberedNotice()) {
        auto *unremembered = new StatusFeedback(u"ورود فقط برای همین اجرا"_s,
                                                u"این رایانه جای امنی برای نگه‌داشتن ورود ندارد؛ پس از بستن برنامه دوباره وارد شوید."_s,
                                                FeedbackTone::Information);
        unremembered->setObjectName(u"account-unremembered"_s);
        m_column->addWidget(unremembered);
    }
    m_submit = new FilledButton(u"خروج از حساب"_s);
    m_submit->setIconName(u"round/logout"_s);
    m_column->addWidget(m_submit);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { signOut(); });
}

void AccountPage::showFailure(const QString &text)
{
    m_failureText = text;
    delete m_failure;
    m_failure = nullptr;
    if (text.isEmpty())
        return;
    m_failure = new ErrorFeedback(u"عملیات انجام نشد"_s, text);
    m_column->insertWidget(m_column->indexOf(m_submit), m_failure);
}

void AccountPage::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setEnabled(!busy);
    m_submit->setContent(busy ? new BusyButtonLabel(u"در حال ورود"_s) : nullptr);
}

QCoro::Task<> AccountPage::loadCaptcha()
{
    QPointer<AccountPage> self(this);
    std::exception_ptr error;
    std::optional<CaptchaChallenge> challenge;
    try {
        challenge = co_await m_client->captcha();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        showFailure(failureMessage(error));
        co_return;
    }
    m_challenge = challenge;
    QPixmap picture;
    picture.loadFromData(challenge->image);
    m_captchaImage->setPixmap(picture);
    m_captchaAnswer->clear();
    m_captchaRow->show();
}

QCoro::Task<> AccountPage::signIn()
{
    if (m_busy || !m_client)
        co_return;
    QPointer<AccountPage> self(this);
    const QString userName = m_userName->text();
    const QString password = m_password->text();
    if (userName.trimmed().isEmpty() || password.isEmpty()) {
        showFailure(u"نام کاربری و رمز عبور را وارد کنید."_s);
        co_return;
    }
    showFailure({});
    setBusy(true);
    std::exception_ptr error;
    bool needsCaptcha = false;
    try {
        if (m_challenge) {
            const CaptchaChallenge challenge = *m_challenge;
            co_await m_client->login(userName, password, challenge, m_captchaAnswer->text());
        } else {
            co_await m_client->loginInvisible(userName, password);
        }
    } catch (const InvisibleLoginUnavailable &) {
        needsCaptcha = true;
    } catch (...) {
        error = std::current_exception();
    }
    // A successful sign-in rebuilds the tab; this page may be gone.
    if (!self)
        co_return;
    setBusy(false);
    if (needsCaptcha) {
        co_await loadCaptcha();
        co_return;
    }
    if (error) {
        showFailure(failureMessage(error));
        if (m_challenge) {
            // A captcha is good for one try.
            m_challenge.reset();
            co_await loadCaptcha();
        }
    }
}

QCoro::Task<> AccountPage::signOut()
{
    if (m_busy || !m_client)
        co_return;
    QPointer<AccountPage> self(this);
    setBusy(true);
    std::exception_ptr error;
    try {
        co_await m_client->logout();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (error)
        showFailure(failureMessage(error));
}

} // namespace korvath

/*
 * Shows either the sign-in form or the signed-in account, chosen once when the page is built, and
 * runs the requests behind both. login(), logout(), unlock() and socialLogin() share one pattern:
 * refuse to start while m_busy, call setBusy(true), catch a failure of the request, check that the
 * page still exists, then set the message and call setBusy(false). refresh() turns the flags, the
 * captcha state and the client's profile into visible and enabled widgets, so a change to any of
 * these shows only after a call to it.
 */
#include "account/account_page.h"

#include "account/account_endpoints.h"
#include "account/account_history_page.h"
#include "account/account_overview.h"
#include "account/account_replies.h"
#include "account/account_text_field.h"
#include "account/app_settings_page.h"
#include "account/choose_password_offer.h"
#include "account/native_social_login.h"
#include "account/password_page.h"
#include "account/private_profile_avatar.h"
#include "account/profile_page.h"
#include "account/registration_page.h"
#include "core/kit/accessibility.h"
#include "core/kit/biometric_entry.h"
#include "core/kit/brand_busy_indicator.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/feedback_tone.h"
#include "core/kit/form_refusal.h"
#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/themed_box.h"
#include "core/net/account_binding.h"
#include "core/net/photo_decoder.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/clock.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// The barrier over the page while a provider sign-in runs: it takes every click and has no
// way out of its own; the flow ends by itself, or when the page goes.
class ProviderSignInCover : public QWidget
{
public:
    explicit ProviderSignInCover(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"provider-sign-in-cover"_s);
        makeLiveRegion(this, u"در حال ورود"_s);
        auto *column = new QVBoxLayout(this);
        auto *card = new RoundedSurface(outlinedLook(20, [](const Theme &t) { return t.colors.surfaceContainerLowest; }));
        card->setFixedSize(96, 96);
        auto *inside = new QVBoxLayout(card);
        inside->addWidget(new BrandBusyIndicator(3, u"در حال ورود"_s), 0, Qt::AlignCenter);
        column->addStretch();
        column->addWidget(card, 0, Qt::AlignCenter);
        column->addStretch();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    // QWidget's own handlers ignore mouse events, which then go on to the parent. These empty ones
    // leave them accepted, so a click ends at the cover.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
};

// The mark of a provider, as the provider writes it.
QString providerMark(const QString &provider)
{
    // Only "google" is told apart; every other id gets the Yahoo mark, and providerLabel() decides
    // the same way. A further provider needs its own case in both.
    return provider == u"google"_s ? u"G"_s : u"Y!"_s;
}

QString providerLabel(const QString &provider)
{
    return provider == u"google"_s ? u"ورود با گوگل"_s : u"ورود با یاهو"_s;
}

} // namespace

// The client must not be null, as it is asked at once; settings may be, and then the biometric
// entry is left out. m_signedIn is not updated later: this page keeps the form it was built with
// even after a sign-in succeeds.
AccountPage::AccountPage(PortalClient *client, bool, AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_client(client), m_settings(settings), m_signedIn(client->signedIn())
{
    setObjectName(u"account-page"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = PortalPageChrome::pageScroll();
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 16, 20, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(14);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // Settings are a tap away until the account's profile is there.
    auto *topRow = new QHBoxLayout;
    topRow->addStretch();
    m_settingsButton = new IconButton(u"round/tune"_s, u"تنظیمات اپلیکیشن"_s);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &AccountPage::openSettings);
    topRow->addWidget(m_settingsButton);
    m_column->addLayout(topRow);

    if (m_signedIn)
        buildSignedIn();
    else
        buildSignedOut();
    m_column->addStretch();
    // Connected and first called after the form is built, because refresh() uses that form's
    // widgets without null checks.
    connect(client, &PortalClient::changed, this, &AccountPage::refresh);
    refresh();
    // The providers go into a box that only the signed-out form has. The task is not awaited, so
    // the form can be used while the answer is on its way.
    if (!m_signedIn)
        loadProviders();
}

AccountPage::~AccountPage()
{
    // Leaving the page ends a provider sign-in at once: its loopback port closes.
    if (m_flow)
        m_flow->cancel();
}

void AccountPage::buildSignedOut()
{
    // Biometric unlocking leads the page only when there are settings and their vault lets the
    // entry be placed; otherwise a plain title takes its position.
    const BiometricSessionVault *vault = m_settings ? m_settings->vault() : nullptr;
    if (vault && BiometricEntry::placeable(*vault)) {
        m_column->addWidget(new BiometricEntry(false, [this] { unlock(); }));
        auto *line = new TextBlock(u"یا با رمز عبور وارد شوید"_s);
        line->setAlignment(Qt::AlignCenter);
        m_column->addWidget(line);
    } else {
        auto *title = new TextBlock(u"ورود به حساب هواداری"_s);
        title->setTextStyle(currentTheme().titleLarge);
        m_column->addWidget(title);
    }
    // Stays empty until setMessage() puts its card here, above the form.
    m_messageSlot = new QWidget;
    auto *messageColumn = new QVBoxLayout(m_messageSlot);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_messageSlot);

    auto *card = new RoundedSurface(outlinedLook(20, [](const Theme &t) { return t.colors.surfaceContainerLowest; }));
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(18, 18, 18, 18);
    form->setSpacing(12);

    m_userName = new AccountTextField(u"نام کاربری یا ایمیل"_s);
    m_userName->setValidator([](const QString &text) {
        return text.trimmed().isEmpty() ? u"نام کاربری را وارد کنید."_s : QString();
    });
    // m_password is assigned only further down. The handler captures this and reads the member
    // when it runs, by which time the form is complete.
    connect(m_userName, &AccountTextField::submitted, this, [this] { m_password->lineEdit()->setFocus(); });
    form->addWidget(m_userName);

    m_password = new AccountTextField(u"رمز عبور"_s);
    m_password->setPassword(true);
    // Tested without trimming, unlike the user name, since spaces can be part of a password.
    m_password->setValidator([](const QString &text) { return text.isEmpty() ? u"رمز عبور را وارد کنید."_s : QString(); });
    connect(m_password, &AccountTextField::passwordVisibilityToggled, this, [this] {
        m_passwordVisible = !m_passwordVisible;
        m_password->setPasswordVisible(m_passwordVisible);
    });
    connect(m_password, &AccountTextField::submitted, this, [this] { login(); });
    form->addWidget(m_password);

    // Built with the form but hidden: sign-in is first tried without a captcha, and refresh()
    // shows the row once login() has set m_captchaMode.
    m_captchaRow = new QWidget;
    auto *captchaColumn = new QVBoxLayout(m_captchaRow);
    captchaColumn->setContentsMargins(0, 0, 0, 0);
    auto *caption = new TextBlock(u"پاسخ عبارت امنیتی"_s);
    caption->setTextStyle(currentTheme().labelLarge);
    captchaColumn->addWidget(caption);
    auto *captchaLine = new QHBoxLayout;
    m_captchaAnswer = new AccountTextField(u"پاسخ"_s);
    m_captchaAnswer->setLeftToRight();
    m_captchaAnswer->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_captchaAnswer->setValidator([](const QString &text) { return text.trimmed().isEmpty() ? u"پاسخ را وارد کنید."_s : QString(); });
    connect(m_captchaAnswer, &AccountTextField::submitted, this, [this] { login(); });
    captchaLine->addWidget(m_captchaAnswer, 1);
    m_captchaImage = new QLabel;
    m_captchaImage->setFixedSize(120, 56);
    m_captchaImage->setAlignment(Qt::AlignCenter);
    m_captchaImage->setAccessibleName(u"عبارت امنیتی"_s);
    captchaLine->addWidget(m_captchaImage, 0, Qt::AlignBottom);
    m_captchaRefresh = new IconButton(u"round/refresh"_s, u"عبارت امنیتی جدید"_s);
    connect(m_captchaRefresh, &QAbstractButton::clicked, this, [this] { loadCaptcha(); });
    captchaLine->addWidget(m_captchaRefresh, 0, Qt::AlignBottom);
    captchaColumn->addLayout(captchaLine);
    m_captchaRow->hide();
    form->addWidget(m_captchaRow);

    m_submit = new FilledButton(u"ورود به حساب"_s);
    m_submit->setIconName(u"round/login"_s);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { login(); });
    form->addWidget(m_submit);

    // Holds its divider from the start and stays hidden; loadProviders() appends the buttons below
    // the divider and shows the box if there is at least one.
    m_providerBox = new QWidget;
    auto *providers = new QVBoxLayout(m_providerBox);
    providers->setContentsMargins(0, 4, 0, 4);
    providers->setSpacing(10);
    auto *divider = new ThemedBox([](const Theme &theme) { return theme.divider; });
    divider->setFixedHeight(1);
    providers->addWidget(divider);
    m_providerBox->hide();
    form->addWidget(m_providerBox);

    m_register = new OutlinedButton(u"عضویت در کوروات"_s);
    m_register->setIconName(u"round/person_add"_s);
    m_register->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_register, &QAbstractButton::clicked, this, &AccountPage::openRegistration);
    form->addWidget(m_register);
    m_column->addWidget(card);
    m_userName->lineEdit()->setFocus();
}

void AccountPage::buildSignedIn()
{
    auto *title = new TextBlock(u"حساب کاربری"_s);
    title->setTextStyle(currentTheme().titleLarge);
    m_column->addWidget(title);
    m_messageSlot = new QWidget;
    auto *messageColumn = new QVBoxLayout(m_messageSlot);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_messageSlot);
    // Left empty here: refresh() fills it, and fills it anew on every call.
    m_signedInBox = new QWidget;
    new QVBoxLayout(m_signedInBox);
    m_signedInBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_signedInBox);
    // A session this computer cannot keep lasts for this run only; said once.
    if (m_client->takeUnrememberedNotice()) {
        auto *unremembered = new StatusFeedback(u"ورود فقط برای همین اجرا"_s,
                                                u"این رایانه جای امنی برای نگه‌داشتن ورود ندارد؛ پس از بستن برنامه دوباره وارد شوید."_s,
                                                FeedbackTone::Information);
        unremembered->setObjectName(u"account-unremembered"_s);
        m_column->addWidget(unremembered);
    }
    m_signOut = new OutlinedButton(u"خروج از حساب"_s);
    m_signOut->setIconName(u"round/logout"_s);
    m_signOut->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_signOut, &QAbstractButton::clicked, this, [this] { logout(); });
    m_column->addWidget(m_signOut);
}

// Reads the flags and changes none of them, so repeated calls do no harm. It runs on the client's
// changed signal, from setBusy() and at both ends of loading a captcha.
void AccountPage::refresh()
{
    const bool hasProfile = m_client && m_client->signedIn() && m_client->profile();
    m_settingsButton->setVisible(!hasProfile);
    m_settingsButton->setEnabled(!m_busy);
    if (!m_signedIn) {
        m_userName->setEnabled(!m_busy);
        m_password->setEnabled(!m_busy);
        m_captchaAnswer->setEnabled(!m_busy);
        m_captchaRow->setVisible(m_captchaMode);
        m_captchaRefresh->setEnabled(!m_busy && !m_captchaLoading);
        // The image label has three states: an ellipsis while loading, a broken-image icon when
        // there is no captcha, and otherwise the picture set by loadCaptcha(), which is left
        // alone.
        if (m_captchaLoading) {
            m_captchaImage->setPixmap(QPixmap());
            m_captchaImage->setText(u"…"_s);
        } else if (!m_captcha) {
            m_captchaImage->setText(QString());
            m_captchaImage->setPixmap(iconPixmap(u"round/broken_image"_s, currentTheme().colors.onSurfaceVariant, 28,
                                                 devicePixelRatioF()));
        }
        // With m_captchaMode set and m_captcha empty the button stays off until a captcha loads.
        // Outside captcha mode the last condition is always met.
        m_submit->setEnabled(!m_busy && !m_captchaLoading && !(m_captchaMode && !m_captcha));
        for (KitButton *button : std::as_const(m_providerButtons))
            button->setEnabled(!m_busy);
        m_register->setEnabled(!m_busy);
    } else {
        // The box of the signed-in account follows the profile.
        QLayout *box = m_signedInBox->layout();
        // The content is built again on each call, since AccountOverview takes the profile and
        // m_busy only in its constructor. No pointer into this box may be kept across a refresh().
        emptyLayout(box);
        if (m_client && m_client->signedIn() && !m_client->profile()) {
            auto *line = new TextBlock(u"اطلاعات حساب تأیید نشده است."_s);
            box->addWidget(line);
            auto *again = new TextButton(u"بررسی دوباره"_s);
            again->setEnabled(!m_busy);
            connect(again, &QAbstractButton::clicked, this, [this] { recheckProfile(); });
            box->addWidget(again);
        } else if (m_client && m_client->signedIn()) {
            QPointer<AccountPage> self(this);
            // Makes a click handler that builds its page only when clicked. The checks have to
            // come before makePage(): a non-null m_client shows that the raw client pointer held
            // by the factories is still alive, and a page is created only if there is a navigator
            // to take it.
            auto open = [self](auto makePage, const QString &route) {
                return [self, makePage, route] {
                    if (!self || self->m_busy || !self->m_client)
                        return;
                    if (PageNavigator *navigator = PageNavigator::of(self))
                        navigator->push(makePage(), route);
                };
            };
            PortalClient *client = m_client;
            AppSettings *settings = m_settings;
            AccountOverview::Actions actions;
            actions.onProfile = open([client] { return new ProfilePage(client); }, u"/profile"_s);
            actions.onPassword = open([client] { return new PasswordPage(client, false); }, u"/password"_s);
            actions.onHistory = open([client] { return new AccountHistoryPage(client); }, u"/history"_s);
            actions.onSettings = open([client, settings] { return new AppSettingsPage(settings, client); }, u"/settings"_s);
            box->addWidget(new AccountOverview(*m_client->profile(), m_busy, new PrivateProfileAvatar(m_client, 96, false),
                                               std::move(actions)));
        }
        m_signOut->setEnabled(!m_busy);
    }
}

// std::nullopt only removes the card. An old card is hidden before deleteLater(), because the
// deletion waits for the event loop and until then both cards would show together.
void AccountPage::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    if (m_messageCard) {
        m_messageCard->hide();
        m_messageCard->deleteLater();
        m_messageCard = nullptr;
    }
    if (!m_message)
        return;
    m_messageCard = new ErrorFeedback(m_signedIn ? u"عملیات انجام نشد"_s : u"ورود انجام نشد"_s, *m_message);
    m_messageSlot->layout()->addWidget(m_messageCard);
}

void AccountPage::setBusy(bool busy)
{
    m_busy = busy;
    // During a provider sign-in the cover shows the progress, so the submit button gets no busy
    // label. This depends on socialLogin() setting m_flow before it calls setBusy(true).
    if (m_submit && !m_signedIn)
        m_submit->setContent(busy && !m_flow ? new BusyButtonLabel(u"در حال ورود…"_s) : nullptr);
    if (m_signOut)
        m_signOut->setContent(busy ? new BusyButtonLabel(u"در حال خروج…"_s) : nullptr);
    refresh();
}

void AccountPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cover is in no layout, so it has to be given the page's size by hand.
    if (m_cover)
        m_cover->setGeometry(rect());
}

void AccountPage::openSettings()
{
    if (m_busy)
        return;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new AppSettingsPage(m_settings, m_client), u"/settings"_s);
}

void AccountPage::openRegistration()
{
    if (m_busy || !m_client)
        return;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new RegistrationPage(m_client), u"/register"_s);
}

QCoro::Task<> AccountPage::loadProviders()
{
    QPointer<AccountPage> self(this);
    QJsonValue answer;
    try {
        answer = co_await m_client->read(account::endpoints::publicSettings);
    } catch (...) {
        // A failed read is passed over in silence: the box stays hidden, and the password form
        // works without it.
        co_return;
    }
    if (!self)
        co_return;
    m_providers = enabledSignInProviders(answer);
    m_providersKnown = true;
    // Relies on buildSignedOut() having given the box a QVBoxLayout; a static_cast does not check
    // it.
    auto *column = static_cast<QVBoxLayout *>(m_providerBox->layout());
    for (const QString &provider : std::as_const(m_providers)) {
        // U+2066 and U+2069 isolate the mark as left-to-right text. Without them the exclamation
        // mark of "Y!" would take the direction of the Persian text around it and could land on
        // the other side of the Y.
        auto *button = new OutlinedButton(QChar(0x2066) + providerMark(provider) + QChar(0x2069) + u"  "_s + providerLabel(provider));
        button->setObjectName(u"provider-"_s + provider);
        // Screen readers get the label alone, without the mark and its invisible direction
        // characters.
        button->setAccessibleName(providerLabel(provider));
        button->setFixedHeight(48);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, provider] { socialLogin(provider); });
        column->addWidget(button);
        m_providerButtons.append(button);
    }
    m_providerBox->setVisible(!m_providers.isEmpty());
    refresh();
}

QCoro::Task<> AccountPage::login()
{
    if (m_signedIn || m_busy || !m_client)
        co_return;
    // Each field validates, so that every one of them shows its own message at once; the focus
    // goes to the first in error.
    FormRefusal refusal;
    refusal.check(m_userName, m_userName->validate());
    refusal.check(m_password, m_password->validate());
    if (m_captchaMode)
        refusal.check(m_captchaAnswer, m_captchaAnswer->validate());
    // Enter in the password or captcha field calls login() even while the button is disabled, so a
    // missing captcha has to be refused here too: the answer would have no challenge to go with.
    if (refusal.refuse() || (m_captchaMode && !m_captcha))
        co_return;
    QPointer<AccountPage> self(this);
    // An expired captcha is replaced and no sign-in is sent. loadCaptcha() also clears the answer
    // just typed, hence the message asking for a new one.
    if (m_captchaMode && Clock::current().nowMsecs() - m_captcha->createdAt.toMSecsSinceEpoch() > captchaLifetimeMs) {
        co_await loadCaptcha();
        if (self)
            setMessage(u"عبارت امنیتی تازه شد؛ پاسخ عبارت جدید را وارد کنید."_s);
        co_return;
    }
    setMessage(std::nullopt);
    setBusy(true);
    // Taken into the coroutine's frame, where they last for the whole request even if the page and
    // its fields go.
    const QString userName = m_userName->text();
    const QString password = m_password->text();
    // Kept and handled after the try block, because C++ allows no co_await inside a catch handler
    // and both kinds of failure may have to wait for loadCaptcha().
    std::exception_ptr error;
    bool needsCaptcha = false;
    try {
        if (m_captchaMode) {
            const CaptchaChallenge challenge = *m_captcha;
            co_await m_client->login(userName, password, challenge, m_captchaAnswer->text());
        } else {
            co_await m_client->loginInvisible(userName, password);
        }
    } catch (const InvisibleLoginUnavailable &) {
        needsCaptcha = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (needsCaptcha) {
        // Nothing here sets it back, so later attempts on this page all take the captcha branch.
        m_captchaMode = true;
        setMessage(u"نسخهٔ فعلی سرور به عبارت امنیتی نیاز دارد؛ پس از به‌روزرسانی، ورود بدون این مرحله انجام می‌شود."_s);
        co_await loadCaptcha();
    } else if (error) {
        setMessage(RequestState::failureMessage(error));
        // Every failed captcha attempt gets a fresh captcha.
        if (m_captchaMode)
            co_await loadCaptcha();
    }
    // Loading a captcha is a further wait, so the page may have gone since the check above.
    if (!self)
        co_return;
    // Cleared after a success as well as a failure; the user name stays for the next attempt.
    m_password->setText(QString());
    setBusy(false);
}

QCoro::Task<> AccountPage::loadCaptcha()
{
    // One load at a time. m_busy is not tested, because login() awaits this function while it is
    // set.
    if (m_captchaLoading || !m_client || m_signedIn)
        co_return;
    QPointer<AccountPage> self(this);
    m_captchaLoading = true;
    // The old challenge and the answer typed for it go together. Until a new one arrives,
    // refresh() keeps the submit button off.
    m_captcha.reset();
    m_captchaAnswer->setText(QString());
    refresh();
    std::exception_ptr error;
    std::optional<CaptchaChallenge> challenge;
    try {
        challenge = co_await m_client->captcha();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    std::optional<QImage> picture;
    if (!error) {
        // The server names no type: the picture's own signature picks the one decoder that
        // reads it, off the UI thread, to the box it is shown in.
        if (const std::optional<PhotoType> type = photoTypeOfBytes(challenge->image)) {
            // The label's size, 120 by 56, is in logical pixels, so the screen's ratio goes with
            // it: at a ratio of 2 the box covers 240 by 112 device pixels.
            const PhotoBox box{QSizeF(m_captchaImage->size()), devicePixelRatioF(), PhotoFit::Contain};
            QFuture<std::optional<QImage>> decoding = decodePhotoInBackground(challenge->image, *type, box);
            picture = co_await decoding;
            if (!self)
                co_return;
        }
    }
    // After an error m_captcha stays empty, so the refresh() below draws the broken-image icon and
    // leaves the submit button off until another load succeeds.
    if (error) {
        setMessage(RequestState::failureMessage(error));
    } else {
        m_captcha = challenge;
        m_captchaImage->setText(QString());
        m_captchaImage->setPixmap(picture ? QPixmap::fromImage(*picture) : QPixmap());
    }
    // Has to be cleared before refresh(), which would otherwise put the ellipsis over the new
    // picture.
    m_captchaLoading = false;
    refresh();
}

// Takes provider by value, because value parameters are kept in the coroutine's frame, while a
// reference would point into the button's handler, which may be destroyed during the wait. The
// part after the sign-in can outlast the page, so it works with the guarded pointers taken here
// instead of the members.
QCoro::Task<> AccountPage::socialLogin(QString provider)
{
    if (m_signedIn || m_busy || !m_client)
        co_return;
    QPointer<AccountPage> self(this);
    QPointer<PortalClient> client = m_client;
    QPointer<PageNavigator> navigator = PageNavigator::of(this);
    // Shared with m_flow: the destructor can cancel the flow through the member, while this copy
    // keeps it alive for loginSocial(), which gets only a raw pointer.
    auto flow = std::make_shared<NativeSocialLoginFlow>();
    m_flow = flow;
    setMessage(std::nullopt);
    setBusy(true);
    m_cover = new ProviderSignInCover(this);
    m_cover->setGeometry(rect());
    m_cover->show();
    m_cover->raise();
    announceLiveRegion(m_cover);

    bool suggestPassword = false;
    std::exception_ptr error;
    try {
        suggestPassword = co_await client->loginSocial(provider, flow.get());
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        if (error)
            setMessage(RequestState::failureMessage(error));
        delete m_cover;
        m_cover = nullptr;
        m_flow.reset();
        setBusy(false);
    }
    if (error || !suggestPassword || !client || !client->signedIn())
        co_return;

    // The offer belongs to the account just signed in, whatever became of this page: the tab
    // shows its signed-in form meanwhile.
    const AccountBinding offeredTo(client, nullptr);
    // The page is preferred as the dialog's context. If it has gone, the navigator takes its
    // place, and with neither there is nothing to show the offer over.
    QWidget *context = self ? static_cast<QWidget *>(self.data()) : static_cast<QWidget *>(navigator.data());
    if (!context)
        co_return;
    auto *offer = new ChoosePasswordOffer(context->window());
    const int answer = co_await DialogService::current().showOnce(context, offer);
    // Everything is checked again, because the client, the account or the navigator may have gone
    // or changed while the dialog was open.
    if (answer != QDialog::Accepted || !client || !offeredTo.holds() || !navigator)
        co_return;
    navigator->push(new PasswordPage(client, true), u"/password"_s);
}

QCoro::Task<> AccountPage::logout()
{
    if (!m_signedIn || m_busy || !m_client)
        co_return;
    QPointer<AccountPage> self(this);
    setMessage(std::nullopt);
    setBusy(true);
    std::exception_ptr error;
    try {
        co_await m_client->logout();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        setMessage(RequestState::failureMessage(error));
    // Reached after a failure too; otherwise the page would stay disabled.
    setBusy(false);
}

QCoro::Task<> AccountPage::unlock()
{
    if (m_busy || !m_settings || !m_client)
        co_return;
    QPointer<AccountPage> self(this);
    setMessage(std::nullopt);
    setBusy(true);
    bool failed = false;
    try {
        // The order matters: the client is asked to restore the session only once the vault is
        // open.
        const bool unlocked = co_await m_settings->vault()->unlock();
        // A refusal becomes an exception, so it ends in the same message as a failure. Its empty
        // text is not shown, as the handler only sets failed.
        if (!unlocked)
            throw PortalFailure(QString());
        co_await m_client->restore();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        setMessage(u"ورود امن انجام نشد؛ دوباره تلاش کنید یا با رمز وارد شوید."_s);
    setBusy(false);
}

QCoro::Task<> AccountPage::recheckProfile()
{
    if (m_busy || !m_client)
        co_return;
    QPointer<AccountPage> self(this);
    std::exception_ptr error;
    try {
        // m_busy is not set for this request, so the rest of the page stays usable. A success
        // writes nothing here: the box is redrawn when the client's changed signal calls
        // refresh().
        co_await m_client->refreshProfile();
    } catch (...) {
        error = std::current_exception();
    }
    if (self && error)
        setMessage(RequestState::failureMessage(error));
}

} // namespace korvath

/*
 * Builds the form for a push notification and puts it in the server's queue. Handlers change the
 * state members and call rebuild(), which sets the widgets from them; load() reads the audience of
 * the chosen platforms and chooseTarget() the ready-made texts of a destination. send() checks the
 * form, asks for confirmation and hands a finished body to a GuardedWrite. A request id goes with
 * the body: choosing something else draws a new id, while a repeat after a failure keeps it, and
 * the form stays locked until the outcome is settled.
 */
#include "admin_console/admin_notifications_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/answer_places.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/recipient_lookup.h"
#include "admin_console/reply_values.h"
#include "core/kit/chip.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/field_message.h"
#include "core/kit/flow_layout.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/kit/vesk_surface.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/request_id.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The first of each pair is the value sent to the server, the second the chip's label. rebuild()
// matches the chips to this list by index, so chips have to be made in this order.
const QList<QPair<QString, QString>> &notificationKinds()
{
    static const QList<QPair<QString, QString>> kinds{{u"home"_s, u"صفحهٔ اصلی"_s},
                                                      {u"latest"_s, u"آخرین خبر"_s},
                                                      {u"preview"_s, u"پیش‌بازی"_s},
                                                      {u"prediction"_s, u"پیش‌بینی"_s},
                                                      {u"player"_s, u"بهترین بازیکن"_s}};
    return kinds;
}

QString notificationText(const QJsonValue &value)
{
    // A missing value becomes empty text, which lets confirmSend() fall through from one name to
    // the next with isEmpty().
    if (value.isUndefined() || value.isNull())
        return {};
    return replyValueText(value);
}

TextBlock *notificationHeading(const QString &text, bool large)
{
    auto *heading = new TextBlock(text);
    TextStyle style = large ? currentTheme().titleMedium : currentTheme().titleSmall;
    style.weight = QFont::Bold;
    heading->setTextStyle(style);
    return heading;
}

// Without a platform to see the page asks nothing and says only that.
QWidget *notificationsDeniedSurface()
{
    auto *denied = new QWidget;
    auto *deniedColumn = new QVBoxLayout(denied);
    deniedColumn->setContentsMargins(24, 24, 24, 24);
    auto *deniedText = new TextBlock(AdminNotificationsPage::deniedMessage());
    deniedText->setAlignment(Qt::AlignCenter);
    deniedColumn->addStretch(1);
    deniedColumn->addWidget(deniedText);
    deniedColumn->addStretch(1);
    return new VeskSurface(denied, true);
}

} // namespace

// Accepts a path within the site: "/news/5" passes, while "news/5" and an empty text fail for want
// of the leading slash. "//host/x" is refused because a browser reads it as another host, and a
// backslash because browsers treat it like a slash.
bool AdminNotificationsPage::validPath(const QString &path)
{
    return path.startsWith(u'/') && !path.startsWith(u"//"_s) && !path.contains(u'\\');
}

// Starts on the web platform (1) when the account may notify it, else on Android (2). The sections
// have to be built before the first rebuild(), which reads their widgets without testing them.
AdminNotificationsPage::AdminNotificationsPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this, AccountBinding::OnAnotherAccount::Rebind)),
      m_platforms(client && client->adminAllows(Permission::notifyWeb) ? 1 : 2),
      // Whatever failed, the request may have been queued: it may only be repeated as it was.
      m_write({.owner = this, .show = [this] { rebuild(); }},
              {.words = [](const GuardedWrite::Failure &) {
                   // The failure is ignored and one text covers them all: the outcome is
                   // uncertain, the form is kept, and trying again with the same id avoids a
                   // second entry.
                   return u"نتیجهٔ ثبت قطعی نیست. محتوای فرم حفظ شده؛ تلاش مجدد با همین شناسه از ثبت تکراری جلوگیری می‌کند."_s;
               },
               .uncertainty = GuardedWrite::Uncertainty::AfterAnyFailure,
               .repeatsWhileUncertain = true})
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    addDestination(column);
    addAudience(column);
    addTexts(column);
    addActions(column);
    column->addStretch(1);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    const PageFrame frame = PortalPageChrome::pageFrame(this, u"مرکز اعلان‌ها"_s, scroll, {.patternedBar = false});
    m_form = frame.ground;
    // The denied surface shares the column with the form, and rebuild() shows exactly one of the
    // two according to mayView().
    m_denied = notificationsDeniedSurface();
    frame.column->addWidget(m_denied, 1);
    connect(m_account, &AccountBinding::changed, this, &AdminNotificationsPage::rebuild);
    connect(m_account, &AccountBinding::rebound, this, &AdminNotificationsPage::rebuild);
    // Needed before load(), which returns at once for an account that may not view; the page would
    // otherwise not have chosen between form and denied surface.
    rebuild();
    // A title and text written for the home destination are lost by leaving before the queue.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray { return (m_title->text() + u'\n' + m_text->text()).toUtf8(); });
    load();
}

// Makes the two rows of chips. They are created once, and later only their checked and enabled
// states change.
void AdminNotificationsPage::addDestination(QVBoxLayout *column)
{
    column->addWidget(notificationHeading(u"مقصد اعلان"_s, true));
    auto *platforms = new QWidget;
    auto *platformFlow = new FlowLayout(platforms, 8, 8);
    platformFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[value, label] : platformChoices()) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        // The value is kept on the chip because its index does not tell it: an account limited to
        // Android has a single chip, at index 0, with the value 2.
        chip->setProperty("platforms", value);
        const int chosen = value;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { choosePlatforms(chosen); });
        platformFlow->addWidget(chip);
        m_platformChips.append(chip);
    }
    column->addWidget(platforms);

    column->addWidget(notificationHeading(u"رفتار اعلان"_s, false));
    auto *kinds = new QWidget;
    auto *kindFlow = new FlowLayout(kinds, 8, 8);
    kindFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[kind, label] : notificationKinds()) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        const QString chosen = kind;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] { chooseTarget(chosen); });
        kindFlow->addWidget(chip);
        m_kindChips.append(chip);
    }
    column->addWidget(kinds);
}

void AdminNotificationsPage::addAudience(QVBoxLayout *column)
{
    auto *progress = new QProgressBar;
    // A range of 0 to 0 is Qt's busy indicator, used since the length of a read is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    m_progress = progress;
    column->addWidget(progress);
    // An empty slot that rebuild() clears and fills with the audience summary and any error of a
    // read.
    m_banners = new QVBoxLayout;
    m_banners->setSpacing(12);
    column->addLayout(m_banners);

    auto *audience = new QWidget;
    auto *audienceFlow = new FlowLayout(audience, 8, 8);
    audienceFlow->setContentsMargins(0, 0, 0, 0);
    // The order matters: rebuild() takes chip 0 as everyone and chip 1 as a single device.
    for (const auto &[all, label] : {std::pair{true, u"همهٔ مخاطبان"_s}, std::pair{false, u"ارسال تکی"_s}}) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        const bool everyone = all;
        connect(chip, &QAbstractButton::clicked, this, [this, everyone] { chooseAudience(everyone); });
        audienceFlow->addWidget(chip);
        m_audienceChips.append(chip);
    }
    column->addWidget(audience);
    auto *recipient = new OutlinedButton(u"انتخاب مخاطب"_s);
    recipient->setIconName(u"round/person_search"_s);
    m_recipientButton = recipient;
    connect(recipient, &QAbstractButton::clicked, this, [this] { chooseRecipient(); });
    // The recipient is a field of the form: its message stands under it.
    auto *field = new QWidget;
    auto *fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(6);
    fieldColumn->addWidget(recipient);
    // Gets its text in send(). rebuild() shows it while a single device is wanted and none is
    // chosen, so picking one hides it.
    m_recipientMessage = fieldMessageLine();
    fieldColumn->addWidget(m_recipientMessage);
    column->addWidget(field);
}

// Adds the title, text and path with limits of 80, 220 and 512. The title and text can be written
// for the home destination alone; rebuild() makes them read-only for the others.
void AdminNotificationsPage::addTexts(QVBoxLayout *column)
{
    m_title = new FormTextField(u"عنوان اعلان"_s);
    m_title->setMaxLength(80);
    m_title->setTextDirection(Qt::RightToLeft);
    column->addWidget(m_title);
    m_text = new FormTextField(u"متن اعلان"_s, 3);
    m_text->setMaxLength(220);
    m_text->setTextDirection(Qt::RightToLeft);
    column->addWidget(m_text);
    m_path = new FormTextField(u"مسیر داخلی مقصد"_s);
    m_path->setMaxLength(512);
    m_path->setTextDirection(Qt::LeftToRight);
    m_path->setText(u"/"_s);
    // rebuild() does not lift this: the path changes through chooseTarget(), which takes it from
    // the server or empties it on failure.
    m_path->lineEdit()->setReadOnly(true);
    column->addWidget(m_path);
}

void AdminNotificationsPage::addActions(QVBoxLayout *column)
{
    // The send is answered at its button; the reads of the audience and the destination
    // with the audience, above.
    m_footer = new EditorFooter(u"ارسال به دستگاه‌های این مقصد"_s, QString(), QString());
    m_footer->answer()->setBusyWords(u"در حال ثبت درخواست"_s);
    m_send = m_footer->mainButton();
    // Remembers where the last action was taken, so that its error appears there: the footer's
    // answer for a send, null for the reads, whose errors go to the banners above.
    m_places = new AnswerPlaces(nullptr, this);
    m_places->add(m_footer->answer());
    connect(m_footer, &EditorFooter::mainClicked, this, [this] { this->send(); });
    column->addWidget(m_footer);
    auto *refresh = new TonalButton(u"به‌روزرسانی مخاطبان"_s);
    refresh->setIconName(u"round/refresh"_s);
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    column->addWidget(refresh);
    auto *fresh = new OutlinedButton(u"اعلان جدید"_s);
    m_new = fresh;
    connect(fresh, &QAbstractButton::clicked, this, &AdminNotificationsPage::startNew);
    column->addWidget(fresh);
}

QString AdminNotificationsPage::deniedMessage()
{
    return u"دسترسی به این بخش فعال نیست."_s;
}

QList<qint64> AdminNotificationsPage::viewPermissions()
{
    return {Permission::notifyWeb, Permission::notifyAndroidView, Permission::notifyAndroidSend};
}

// Any one of the permissions is enough to see the page. Sending asks for more, which canSend()
// decides.
bool AdminNotificationsPage::mayView() const
{
    if (!m_client)
        return false;
    for (qint64 permission : viewPermissions()) {
        if (m_client->adminAllows(permission))
            return true;
    }
    return false;
}

AdminNotificationsPage::~AdminNotificationsPage() = default;

QAbstractButton *AdminNotificationsPage::sendButton() const
{
    return m_send;
}

QAbstractButton *AdminNotificationsPage::recipientButton() const
{
    return m_recipientButton;
}

QAbstractButton *AdminNotificationsPage::newButton() const
{
    return m_new;
}

// The values are bits: 1 for web, 2 for Android, and 3 for both together. They go to the server as
// they are and are taken apart again in canSend().
QList<QPair<int, QString>> AdminNotificationsPage::platformChoices() const
{
    QList<QPair<int, QString>> choices;
    if (!m_client)
        return choices;
    const bool web = m_client->adminAllows(Permission::notifyWeb);
    const bool android =
        m_client->adminAllows(Permission::notifyAndroidView) || m_client->adminAllows(Permission::notifyAndroidSend);
    if (web)
        choices.append({1, u"مرورگر وب"_s});
    if (android)
        choices.append({2, u"اپ اندروید"_s});
    // Needs the right to send to Android, not just to view it: an account with web and Android
    // view is offered 1 and 2 but not 3.
    if (web && m_client->adminAllows(Permission::notifyAndroidSend))
        choices.append({3, u"همهٔ دستگاه‌ها"_s});
    return choices;
}

// Makes an id when there is none and then keeps returning it, so that a repeated request carries
// the id of the first attempt.
QString AdminNotificationsPage::requestId()
{
    if (m_requestId.isEmpty())
        m_requestId = newRequestId();
    return m_requestId;
}

// A platform whose bit is clear asks for no permission. With 3 both rights are needed; with 2 and
// only the Android view right the web test passes, the Android test fails, and the audience can be
// read but nothing sent.
bool AdminNotificationsPage::canSend() const
{
    if (!m_client)
        return false;
    const bool webOk = !(m_platforms & 1) || m_client->adminAllows(Permission::notifyWeb);
    const bool androidOk = !(m_platforms & 2) || m_client->adminAllows(Permission::notifyAndroidSend);
    return webOk && androidOk;
}

QString AdminNotificationsPage::audienceText() const
{
    return m_audienceText;
}

// Brings the widgets in line with the state and is called after changes to it, including those
// reported by m_write. It starts no request.
void AdminNotificationsPage::rebuild()
{
    const bool sending = isSending();
    const bool uncertain = isUncertain();
    const std::optional<QString> &error = m_write.error();
    m_form->setVisible(mayView());
    m_denied->setVisible(!mayView());
    // Locks the audience and the texts while sending, after a failure of unknown outcome and once
    // there is a receipt, so that the form keeps matching what was sent. The destination chips use
    // the stricter choicesOpen, which also closes them during a read, because a reply on its way
    // belongs to the current choice.
    const bool locked = sending || uncertain || m_receipt.has_value();
    const bool choicesOpen = !sending && !m_loading && !uncertain && !m_receipt;
    for (Chip *chip : std::as_const(m_platformChips)) {
        chip->setChecked(chip->property("platforms").toInt() == m_platforms);
        chip->setEnabled(choicesOpen);
    }
    for (qsizetype i = 0; i < m_kindChips.size(); ++i) {
        m_kindChips.at(i)->setChecked(notificationKinds().at(i).first == m_kind);
        m_kindChips.at(i)->setEnabled(choicesOpen);
    }
    m_audienceChips.at(0)->setChecked(m_all);
    m_audienceChips.at(1)->setChecked(!m_all);
    for (Chip *chip : std::as_const(m_audienceChips))
        chip->setEnabled(!locked);
    m_recipientButton->setVisible(!m_all);
    m_recipientButton->setEnabled(!locked);
    m_recipientMessage->setVisible(!m_all && !m_recipient && !m_recipientMessage->text().isEmpty());
    if (m_recipient) {
        const QJsonValue device = m_recipient->value(u"device"_s);
        // The device is named after the user, and the id takes its place when the device is null
        // or missing.
        m_recipientButton->setText(notificationText(m_recipient->value(u"userName"_s)) + u" · "_s
                                   + notificationText(device.isUndefined() || device.isNull() ? m_recipient->value(u"id"_s) : device));
    } else {
        m_recipientButton->setText(u"انتخاب مخاطب"_s);
    }
    const bool home = m_kind == u"home"_s;
    for (FormTextField *field : {m_title, m_text, m_path}) {
        field->setEnabled(!locked);
    }
    if (m_title->lineEdit())
        m_title->lineEdit()->setReadOnly(!home);
    if (m_text->textEdit())
        m_text->textEdit()->setReadOnly(!home);
    m_progress->setVisible(m_loading);
    // Compared with a JSON true, so a missing field, a number or the text "true" all count as not
    // ready.
    const bool ready = m_audience && m_audience->value(u"ready"_s) == QJsonValue(true);
    // The uncertain state does not disable the button, because repeating the same request is the
    // way out of it. A receipt does, until startNew().
    m_footer->setState(sending, !m_loading && canSend() && ready && !m_receipt);
    m_refresh->setEnabled(!sending && !m_loading);
    m_new->setVisible(m_receipt.has_value());

    emptyLayout(m_banners);
    m_audienceText.clear();
    if (m_audience) {
        // A missing total shows as a dash rather than a zero, so an unknown count is not read as
        // an empty audience. A total of 120 gives that number in Persian digits, the word for
        // devices and the state of the service.
        const QJsonValue total = m_audience->value(u"totalActive"_s);
        m_audienceText = (total.isUndefined() || total.isNull() ? u"—"_s : persianDigits(notificationText(total)))
            + u" دستگاه · "_s + (ready ? u"سرویس آماده است"_s : u"ارسال این مقصد هنوز روی سرور آماده نیست"_s);
        m_banners->addWidget(new StatusFeedback(u"دستگاه‌های دارای رضایت"_s, m_audienceText, FeedbackTone::Information));
    }
    ActionAnswer *answer = m_footer->answer();
    // The error is shown once: in the footer if the send was the last action, else as a banner
    // beside the audience.
    const bool atFooter = m_places->current() == answer;
    if (error && !atFooter)
        m_banners->addWidget(new ErrorFeedback(u"عملیات انجام نشد"_s, *error));
    answer->setBusy(sending);
    answer->setError(atFooter ? error : std::nullopt);
    answer->setNotice(m_receipt, u"ثبت در صف تأیید شد"_s);
}

// The audience and the recipient belong to the old platforms and are dropped. The first rebuild()
// then finds no ready audience and disables the send button until load() brings the new one.
void AdminNotificationsPage::choosePlatforms(int platforms)
{
    if (isSending() || m_loading || isUncertain() || m_receipt)
        return;
    m_platforms = platforms;
    m_audience.reset();
    m_recipient.reset();
    m_requestId = newRequestId();
    rebuild();
    load();
}

// Allowed during a read, as the audience reply depends on the platforms and not on this choice.
// The chosen recipient is kept while everyone is selected and is there again on switching back.
void AdminNotificationsPage::chooseAudience(bool all)
{
    if (isSending() || isUncertain() || m_receipt)
        return;
    m_all = all;
    m_requestId = newRequestId();
    rebuild();
}

// Removing the receipt unlocks the form, and the new id makes the next send a notification of its
// own. The texts, destination and audience stay as they were.
void AdminNotificationsPage::startNew()
{
    m_receipt.reset();
    m_requestId = newRequestId();
    rebuild();
}

QCoro::Task<> AdminNotificationsPage::load()
{
    // m_loading is shared with chooseTarget(), so one read runs at a time and neither can lower
    // the flag under the other.
    if (m_loading || isSending() || !m_client || !mayView())
        co_return;
    QPointer<AdminNotificationsPage> self(this);
    m_loading = true;
    m_write.setError(std::nullopt);
    // Null places a failure of this read in the banners, even if the last action before it was a
    // send.
    m_places->takenAt(nullptr);
    rebuild();
    // Taken before the wait and compared after it: a reply that arrives when another account has
    // signed in is dropped.
    const std::optional<QString> owner = m_account->account();
    try {
        const QueryItems query{{u"platforms"_s, QString::number(m_platforms)}};
        const QJsonValue reply = co_await m_client->read(admin_console::endpoints::webPushAudience, query);
        // Replaced on success only. After a failed refresh the previous audience remains on show
        // beside the error.
        if (self && m_account->holds(owner))
            m_audience = replyObject(reply);
    } catch (...) {
        // A failure of a read sent for another account is that account's, as its reply is.
        if (self && m_account->holds(owner))
            m_write.setError(u"دریافت دستگاه‌های عضو انجام نشد؛ دوباره تلاش کنید."_s);
    }
    if (!self)
        co_return;
    // Lowered on every way out that still has a page, including a reply dropped for another
    // account, or the form would stay in its loading state.
    m_loading = false;
    rebuild();
}

// Fetches the title, text and path prepared for a destination and puts them in the form. The kind
// is set before the read, so its chip is checked at once and stays checked if the read fails.
QCoro::Task<> AdminNotificationsPage::chooseTarget(QString kind)
{
    if (isSending() || m_loading || isUncertain() || m_receipt || !m_client || !mayView())
        co_return;
    QPointer<AdminNotificationsPage> self(this);
    m_loading = true;
    m_kind = kind;
    m_write.setError(std::nullopt);
    m_places->takenAt(nullptr);
    rebuild();
    const std::optional<QString> owner = m_account->account();
    try {
        const QueryItems query{{u"kind"_s, kind}};
        const QJsonValue reply = co_await m_client->read(admin_console::endpoints::webPushTarget, query);
        if (!self)
            co_return;
        if (m_account->holds(owner)) {
            const QJsonObject content = replyObject(reply);
            m_title->setText(notificationText(content.value(u"title"_s)));
            m_text->setText(notificationText(content.value(u"body"_s)));
            m_path->setText(notificationText(content.value(u"path"_s)));
            // The texts have changed, so an id used for the previous ones must not go with them.
            m_requestId = newRequestId();
            // The destination's own texts are nothing to lose.
            m_edits->reset();
        }
    } catch (...) {
        if (self && m_account->holds(owner)) {
            // An empty path does not pass validPath(), which blocks sending until a destination
            // has been read successfully. The title and text are left as they were.
            m_path->setText(QString());
            m_write.setError(u"برای این مقصد محتوای آماده‌ای دریافت نشد؛ دوباره انتخاب کنید."_s);
        }
    }
    if (!self)
        co_return;
    m_loading = false;
    rebuild();
}

// Checks the three fields in page order without stopping at the first failure, so all messages
// appear together and outdated ones are cleared. Returns the topmost failing field, or null when
// the form is valid.
QWidget *AdminNotificationsPage::firstInvalid()
{
    QWidget *first = nullptr;
    const auto check = [&first](FormTextField *field, bool ok, const QString &message) {
        field->setErrorText(ok ? QString() : message);
        if (!ok && !first)
            first = field;
    };
    check(m_title, !m_title->text().trimmed().isEmpty(), u"عنوان را وارد کنید"_s);
    check(m_text, !m_text->text().trimmed().isEmpty(), u"متن را وارد کنید"_s);
    // The path is tested as it stands, without trimming, so a leading space makes it invalid.
    check(m_path, validPath(m_path->text()), u"یک مسیر داخلی معتبر وارد کنید"_s);
    return first;
}

// Writes the request from the form as it is now. Not const, because requestId() may have to make
// the id first.
QByteArray AdminNotificationsPage::queueBody()
{
    OrderedJson body = OrderedJson::object();
    body["requestId"] = requestId().toStdString();
    body["targetKind"] = m_kind.toStdString();
    body["platforms"] = m_platforms;
    body["allSubscribers"] = m_all;
    // The subscription is named for a single device only. Its id is passed on as the JSON value
    // received, not turned into text.
    if (!m_all && m_recipient)
        body["subscriptionId"] = toOrderedJson(m_recipient->value(u"id"_s));
    body["title"] = m_title->text().trimmed().toStdString();
    body["body"] = m_text->text().trimmed().toStdString();
    body["path"] = m_path->text().trimmed().toStdString();
    return orderedJsonText(body);
}

QCoro::Task<> AdminNotificationsPage::chooseRecipient()
{
    if (isSending() || isUncertain() || m_receipt || !m_client)
        co_return;
    QPointer<AdminNotificationsPage> self(this);
    // An empty result means that no device was picked, and the earlier recipient then stays.
    const std::optional<QJsonObject> row = co_await chooseNotificationRecipient(this, m_client, m_platforms);
    if (!self || !row)
        co_return;
    // The whole row is kept, since the button, the question and the request read different fields
    // of it.
    m_recipient = row;
    m_requestId = newRequestId();
    rebuild();
}

// Runs the checks from the form outwards: permission, fields, readiness, recipient, account. After
// the confirmation it checks again what may have changed meanwhile, then starts the write.
QCoro::Task<> AdminNotificationsPage::send()
{
    // isSending() does not cover the time the question is open, so m_confirming keeps a second
    // press from opening another one.
    if (isSending() || m_confirming || !m_client)
        co_return;
    if (!canSend())
        co_return;
    if (QWidget *invalid = firstInvalid()) {
        refuseAt(invalid);
        co_return;
    }
    if (!m_audience || m_audience->value(u"ready"_s) != QJsonValue(true))
        co_return;
    if (!m_all && !m_recipient) {
        // Said at the button pressed, and at the field the keyboard is taken to.
        m_write.setError(u"یک دستگاه دریافت‌کننده انتخاب کنید."_s);
        m_recipientMessage->setText(u"یک دستگاه دریافت‌کننده انتخاب کنید."_s);
        m_places->takenAt(m_footer->answer());
        rebuild();
        // Comes after rebuild(), so that the message under the button is already visible when
        // attention is led there.
        refuseAt(m_recipientButton);
        co_return;
    }
    // Without a signed-in account nothing is asked or sent. The value is also what the account is
    // compared with after the question and during the write.
    const std::optional<QString> owner = m_account->account();
    if (!owner)
        co_return;
    // Built before the question, so later changes do not reach the request being confirmed. On a
    // repeat after a failure the locked form and the kept id give the same body again.
    const QByteArray body = queueBody();
    QPointer<AdminNotificationsPage> self(this);
    m_confirming = true;
    const bool confirmed = co_await confirmSend();
    if (!self)
        co_return;
    // Lowered before the next test can return, or a declined question would leave the button
    // without effect.
    m_confirming = false;
    // The account may have changed or lost its right while the question was open; the notification
    // is then dropped without a message.
    if (!confirmed || !m_account->holds(owner) || !canSend())
        co_return;
    m_places->takenAt(m_footer->answer());
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    GuardedWrite::Send queue = [client = QPointer<PortalClient>(m_client), body] {
        return client->submitOrdered(admin_console::endpoints::queueWebPush, body);
    };
    GuardedWrite::Success receipt = GuardedWrite::then([this](const QJsonValue &reply) {
        const QJsonValue eventId = reply.toObject().value(u"eventId"_s);
        // toObject() gives an empty object for any other kind of reply, so reading eventId first
        // does no harm. A reply without an id proves no entry in the queue, and throwing treats it
        // as a failure instead of showing a receipt.
        if (!reply.isObject() || eventId.isUndefined() || eventId.isNull())
            throw std::runtime_error("queue reply without a receipt");
        m_receipt = u"اعلان در صف ثبت شد؛ شناسهٔ پیگیری "_s + persianDigits(notificationText(eventId))
            + u". این رسید به معنی نمایش روی دستگاه نیست."_s;
        // Queued texts are no longer lost by leaving the page.
        m_edits->reset();
    });
    // The predicate ties the write to the account that confirmed it.
    QCoro::Task<bool> sending = m_write.run([this, owner] { return m_account->holds(owner); }, std::move(queue), std::move(receipt));
    co_await sending;
}

// Words the question for everyone or for one device. It reads m_audience or m_recipient without
// testing them, so it may be called only after send() has made sure that the one needed is there.
QCoro::Task<bool> AdminNotificationsPage::confirmSend()
{
    QString title;
    QString text;
    if (m_all) {
        const QJsonValue total = m_audience->value(u"totalActive"_s);
        title = u"ارسال به همهٔ دستگاه‌های این مقصد؟"_s;
        // A total that is not a JSON number is given as zero in the question.
        text = u"اعلان برای "_s + persianDigits(total.isDouble() ? notificationText(total) : u"0"_s)
            + u" دستگاه دارای رضایت در صف قرار می‌گیرد."_s;
    } else {
        // Takes the user's name, then the device, then the id, moving on when a field is missing
        // or empty, so a row without a name but with a device is asked about by its device.
        QString named = notificationText(m_recipient->value(u"userName"_s));
        if (named.isEmpty())
            named = notificationText(m_recipient->value(u"device"_s));
        if (named.isEmpty())
            named = notificationText(m_recipient->value(u"id"_s));
        title = u"ارسال به دستگاه انتخاب‌شده؟"_s;
        text = u"اعلان فقط برای "_s + named + u" ثبت می‌شود."_s;
    }
    const QString confirmLabel = u"ثبت در صف"_s;
    co_return co_await DialogService::current().confirm(this, title, text, confirmLabel);
}

} // namespace korvath

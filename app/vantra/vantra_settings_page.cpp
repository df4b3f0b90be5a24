/*
 * Loads three short-news settings into a form, checks the numbers and writes them back. load() and
 * save() change the state (m_loading, m_loaded and the error and busy flag inside m_write), and
 * refresh() turns that state into what is shown, so each change must be followed by a refresh. The
 * form stays hidden until a load has succeeded; until then a loading or failure view takes its
 * place. Both coroutines check after their await that the page still exists, and account changes
 * are tested through owns().
 */
#include "vantra/vantra_settings_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/json_values.h"
#include "core/kit/form_text_field.h"
#include "vantra/vantra_box.h"
#include "vantra/vantra_endpoints.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// A failed save says what the portal said; a repeat of it is safe.
const GuardedWrite::Rules vantraSettingsSaveRules{
    .words = [](const GuardedWrite::Failure &failure) { return failure.said.value_or(RequestState::generalFailureText()); },
    .uncertainty = GuardedWrite::Uncertainty::Never};

// A field's whole number; no number counts as 0.
qint64 settingsNumber(const QString &text)
{
    // Empty text, other characters and numbers too large for 64 bits all end as 0, which lies
    // outside both permitted ranges, so save() reports them as range errors.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QCoro::Task<QJsonValue> vantraSettingsRead(QPointer<PortalClient> client)
{
    // The client is held weakly, so it may be gone by the time this runs. The exception takes the
    // same path as a failed request.
    if (!client)
        throw std::runtime_error("no client");
    co_return co_await client->read(vantra::endpoints::settings);
}

QCoro::Task<QJsonValue> vantraSettingsWrite(QPointer<PortalClient> client, QJsonObject body)
{
    if (!client)
        throw std::runtime_error("no client");
    co_return co_await client->submit(vantra::endpoints::updateSettings, body);
}

const QString vantraSettingsDenied = u"اجازهٔ مشاهدهٔ این بخش را ندارید."_s;

FormTextField *settingsField(const QString &label)
{
    auto *field = new FormTextField(label);
    LineRewrite::attach(field->lineEdit(), LineRewrite::accountDigits());
    // Only a hint to the on-screen keyboard. It does not restrict what gets into the field, so
    // save() still checks the number.
    field->setInputHints(Qt::ImhDigitsOnly);
    return field;
}

TextBlock *settingsGuidance(const QString &text)
{
    auto *guidance = new TextBlock(text);
    guidance->setTextStyle(currentTheme().bodySmall);
    guidance->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    return guidance;
}

} // namespace

VantraSettingsPage::VantraSettingsPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this)),
      m_write({.owner = this, .show = [this] { refresh(); }}, vantraSettingsSaveRules)
{
    setLayoutDirection(Qt::RightToLeft);
    auto *holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    PortalPageChrome::pageFrame(this, u"تنظیمات ونترا وسک"_s, holder, {.patternedBar = false});

    m_form = new QWidget;
    m_formColumn = new QVBoxLayout(m_form);
    m_formColumn->setContentsMargins(18, 18, 18, 18);
    m_formColumn->setSpacing(0);
    m_maximum = settingsField(u"حداکثر نویسهٔ متن"_s);
    m_formColumn->addWidget(m_maximum);
    m_formColumn->addWidget(settingsGuidance(u"۱ تا ۱۰۰۰ نویسه"_s));
    m_formColumn->addSpacing(18);
    m_recent = settingsField(u"تعداد نمایش خبرهای روز"_s);
    m_formColumn->addWidget(m_recent);
    m_formColumn->addWidget(settingsGuidance(u"۱ تا ۳۰ خبر"_s));
    m_formColumn->addSpacing(18);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    auto *title = new TextBlock(u"ارسال فوری تلگرام"_s);
    title->setTextStyle(currentTheme().titleSmall);
    texts->addWidget(title);
    texts->addWidget(settingsGuidance(u"با دسترسی دستگاه به تلگرام، پس از ثبت خبر منتشرشده؛ بدون انتظار در فرم"_s));
    row->addLayout(texts, 1);
    m_immediate = new SwitchButton(u"ارسال فوری تلگرام"_s);
    row->addWidget(m_immediate, 0, Qt::AlignVCenter);
    m_formColumn->addLayout(row);
    m_formColumn->addSpacing(20);
    // The save is answered at its button.
    m_footer = new EditorFooter(u"ذخیره"_s, u"round/save"_s, QString());
    m_places = new AnswerPlaces(nullptr, this);
    m_places->add(m_footer->answer());
    connect(m_footer, &EditorFooter::mainClicked, this, [this] { save(); });
    m_formColumn->addWidget(m_footer);
    m_formColumn->addStretch(1);
    m_form->hide();
    // The form's state as one byte string, for example "500", "5" and "1" on separate lines. The
    // line breaks keep 1 and 23 apart from 12 and 3. Before the first load it is empty, as the
    // fields hold nothing of the user's yet.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        if (!m_loaded)
            return QByteArray();
        return (m_maximum->text() + u'\n' + m_recent->text() + u'\n' + (m_immediate->isChecked() ? u'1' : u'0')).toUtf8();
    });
    // Must stay last: the coroutine runs at once up to its first wait, and its refresh() uses the
    // widgets, m_places and m_edits made above.
    load();
}

bool VantraSettingsPage::owns() const
{
    return m_account->holds();
}

bool VantraSettingsPage::allowed() const
{
    // Ownership is tested first, so the permissions of another account are not consulted.
    return owns() && m_client->adminAllows(Permission::shortNewsSettings);
}

QCoro::Task<> VantraSettingsPage::load()
{
    QPointer<VantraSettingsPage> self(this);
    // The loading flag is set and the old error cleared before refresh(), so a retry replaces the
    // failure view with the loading view at once.
    m_loading = true;
    m_write.setError(std::nullopt);
    // No button asked for this load, so its error must not appear beside the save button.
    m_places->takenAt(nullptr);
    refresh();
    try {
        // Thrown rather than returned, so a refusal shows up through the same catch as a failed
        // read, without a request being sent.
        if (!allowed())
            throw PortalFailure(vantraSettingsDenied);
        const QJsonValue reply = co_await vantraSettingsRead(m_client);
        if (!self)
            co_return;
        if (!reply.isObject())
            throw std::runtime_error("settings are not an object");
        // A reply that arrives after the account has changed is dropped. m_loaded then stays
        // false, and the refresh below shows the general failure text.
        if (owns()) {
            const QJsonObject settings = reply.toObject();
            m_maximum->setText(jsonTextForm(settings.value(u"maximumTextCharacters"_s)));
            m_recent->setText(jsonTextForm(settings.value(u"recentItemsCount"_s)));
            m_immediate->setChecked(settings.value(u"sendImmediatelyWhenTelegramAvailable"_s) == QJsonValue(true));
            m_loaded = true;
            // Taken after the fields are filled and m_loaded is set, so the loaded values become
            // the starting point and do not count as edits.
            m_edits->reset();
        }
    } catch (...) {
        if (!self)
            co_return;
        if (owns())
            m_write.setError(RequestState::failureMessage(std::current_exception()));
    }
    m_loading = false;
    refresh();
}

QCoro::Task<> VantraSettingsPage::save()
{
    // Without a successful load the fields hold no real settings, and saving them would overwrite
    // the stored ones.
    if (m_write.isBusy() || !m_loaded || !owns())
        co_return;
    const qint64 maximum = settingsNumber(m_maximum->text());
    const qint64 recent = settingsNumber(m_recent->text());
    // Both fields are checked before anything is refused, so both errors show together. With 0 and
    // 45 entered, both are marked and the upper field, m_maximum, is the one passed to refuseAt().
    m_maximum->setErrorText(maximum >= 1 && maximum <= 1000 ? QString() : u"عدد ۱ تا ۱۰۰۰ وارد کنید."_s);
    m_recent->setErrorText(recent >= 1 && recent <= 30 ? QString() : u"عدد ۱ تا ۳۰ وارد کنید."_s);
    if (!m_maximum->errorText().isEmpty() || !m_recent->errorText().isEmpty()) {
        refuseAt(m_maximum->errorText().isEmpty() ? m_recent : m_maximum);
        co_return;
    }
    // Set before the permission check, so that a refusal also appears at the save button.
    m_places->takenAt(m_footer->answer());
    // Checked again here because the permission may have been withdrawn since the load.
    if (!allowed()) {
        m_write.setError(vantraSettingsDenied);
        refresh();
        co_return;
    }
    QJsonObject settings;
    settings.insert(u"maximumTextCharacters"_s, maximum);
    settings.insert(u"recentItemsCount"_s, recent);
    settings.insert(u"sendImmediatelyWhenTelegramAvailable"_s, m_immediate->isChecked());
    QJsonObject body;
    body.insert(u"settings"_s, settings);
    QPointer<VantraSettingsPage> self(this);
    // The closure holds its own copy of the body and a weak client, so it depends neither on the
    // fields nor on the page while the write runs.
    GuardedWrite::Send send = [client = m_client, body] { return vantraSettingsWrite(client, body); };
    QCoro::Task<bool> writing = m_write.run([this] { return owns(); }, std::move(send));
    const bool done = co_await writing;
    // On a false result the page stays open with its edits, so the user can try again.
    if (!self || !done)
        co_return;
    // Before pop(), so that leaving the page does not find unsaved edits.
    m_edits->reset();
    Q_EMIT saved();
    // Another page may have opened on top during the write, and pop() would then close that one.
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && navigator->isCurrent(this))
        navigator->pop();
}

void VantraSettingsPage::refresh()
{
    const bool saving = m_write.isBusy();
    const std::optional<QString> &error = m_write.error();
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, saving);
    // Fields are locked during a write, so that what they show is still what was sent, and also
    // once the account has changed.
    const bool controls = !saving && owns();
    m_maximum->setEnabled(controls);
    m_recent->setEnabled(controls);
    m_immediate->setEnabled(controls);
    m_footer->setState(saving, m_loaded && owns());
    // A non-null result means the answer already shows at the save button; the notice below is
    // then left out, so the error is not shown twice.
    const bool atFooter = m_places->show(saving, error, false, std::nullopt) != nullptr;
    // A load's error above the form.
    if (m_notice) {
        m_formColumn->removeWidget(m_notice);
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    if (error && m_loaded && !atFooter) {
        m_notice = new PortalNotice(u"round/info"_s, *error);
        m_formColumn->insertWidget(0, m_notice);
    }
    // The view is rebuilt on every refresh. It is deleted later, not at once, because its own
    // retry may have led here through load() and is still on the call stack.
    if (m_state) {
        m_body->removeWidget(m_state);
        m_state->deleteLater();
        m_state = nullptr;
    }
    if (m_loaded) {
        // Done once: the scroll area takes over the form, and later refreshes leave it in place,
        // so typed text and scroll position are kept.
        if (!m_scroll) {
            m_scroll = PortalPageChrome::pageScroll();
            m_scroll->setWidget(m_form);
            m_form->show();
            m_body->addWidget(m_scroll);
        }
        return;
    }
    // An empty value stands for loading. Once loading has ended there is always a text, even when
    // no error was recorded, as after a change of account.
    const std::optional<QString> failure
        = m_loading ? std::nullopt : std::optional(error.value_or(u"دریافت تنظیمات ممکن نشد."_s));
    m_state = vantraFormState(u"تنظیمات ونترا وسک"_s, failure, this, [this] { load(); });
    m_body->addWidget(m_state);
}

} // namespace korvath

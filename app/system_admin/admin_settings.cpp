#include "system_admin/admin_settings.h"

#include "admin_console/answer_spot.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "admin_console/user_reload.h"
#include "core/kit/card_surface.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "system_admin/admin_bot_webhook.h"
#include "system_admin/setting_payload.h"
#include "system_admin/settings_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString settingsPolicySection = u"passwordPolicy"_s;

// Whether the note on secrets belongs on the page: a top-level secret, object or bot list.
bool settingsHoldSecrets(const AdminSetting &setting)
{
    for (const ContentField &field : setting.fields) {
        if (field.kind == u"secret"_s || field.kind == u"object"_s || field.key == u"bots"_s)
            return true;
    }
    return false;
}

// The section object of a reply: the reply itself with a read of its own, else the object under
// the section's key of the section read.
QCoro::Task<QJsonValue> readSettingSection(QPointer<PortalClient> client, AdminSetting setting)
{
    if (!client)
        throw PortalFailure(invalidReplyText());
    if (setting.read) {
        const QJsonValue section = co_await client->read(*setting.read);
        co_return QJsonValue(replyObject(section));
    }
    const QueryItems query{{u"section"_s, setting.section}};
    const QJsonValue reply = co_await client->read(system_admin::endpoints::settingsSection, query);
    co_return QJsonValue(replyObject(replyObject(reply).value(setting.section)));
}

} // namespace

QString AdminSettingsPage::readOnlyText()
{
    return u"تنظیمات برای شما فقط قابل مشاهده است."_s;
}

QString AdminSettingsPage::loadFailedText()
{
    return u"تنظیمات دریافت نشد. دوباره تلاش کنید."_s;
}

QString AdminSettingsPage::saveFailedText()
{
    return u"ذخیره انجام نشد؛ اطلاعات و دسترسی را بررسی کنید."_s;
}

QString AdminSettingsPage::saveUnknownText()
{
    return u"نتیجهٔ ذخیره مشخص نیست؛ پیش از تکرار، تنظیمات را دوباره دریافت کنید."_s;
}

AdminSettingsPage::AdminSettingsPage(PortalClient *client, const AdminSetting &setting, QWidget *parent)
    : ConsolePage(client, setting.title, parent), m_setting(setting)
{
    setRetry([this] { load(); });
    // The form against what was loaded; nothing while no form is shown.
    m_edits = new UnsavedEdits(this, [this] {
        return m_values && m_loaded ? orderedJsonText(m_values->toOrderedJson()) : QByteArray();
    });
    start();
}

AdminSettingsPage::~AdminSettingsPage() = default;

ContentFields *AdminSettingsPage::form() const
{
    return m_form;
}

qint64 AdminSettingsPage::permission() const
{
    PortalClient *client = api();
    for (qint64 opening : m_setting.openingPermissions()) {
        if (client && client->adminAllows(opening))
            return opening;
    }
    return m_setting.savePermission;
}

bool AdminSettingsPage::saveAllowed()
{
    return allowed() && allows(m_setting.savePermission);
}

void AdminSettingsPage::load()
{
    if (!allowed() || isBusy()) {
        if (!allowed()) {
            setLoading(false);
            rebuild();
        }
        return;
    }
    // A load starts afresh: no values, and an unknown save outcome no longer holds the form.
    m_values.reset();
    m_botKeys.clear();
    setUncertain(false);
    QPointer<PortalClient> client(api());
    const AdminSetting setting = m_setting;
    runLoad([client, setting]() { return readSettingSection(client, setting); },
            [this](const QJsonValue &reply) {
                const QJsonObject section = reply.toObject();
                ValueMap values = ValueMap::fromJson(section);
                blankSettingSecrets(m_setting.fields, values);
                m_botKeys = m_setting.section == u"bots"_s ? settingBotKeys(section) : QStringList();
                m_values = values;
                m_valuesVersion = generation();
            },
            loadFailedText(), false);
}

QWidget *AdminSettingsPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // The footer outlives each loaded form, so a save answered there stays in place over the
    // reload that follows it.
    EditorFooter *footer = makeFooter(u"ذخیرهٔ تنظیمات"_s, u"round/save"_s, QString());
    connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
    m_save = footer->mainButton();
    m_column->addWidget(footer);
    if (m_setting.section == settingsPolicySection) {
        auto *command = new CardSurface;
        command->column()->addWidget(new SectionHeading(u"الزام همگانی تغییر رمز"_s));
        command->column()->addWidget(new TextBlock(u"همهٔ کاربران، از جمله حساب شما، باید رمز خود را تغییر دهند."_s));
        auto *button = new TonalButton(u"الزام تغییر رمز همه"_s);
        button->setIconName(u"round/lock_reset"_s);
        // Answered by its button, not above the form.
        command->column()->addWidget(makeAnswerSpot(button, [this] { requirePasswordChanges(); }));
        m_command = button;
        m_commandCard = command;
        m_column->addWidget(command);
    }
    m_reload = UserReload::makeButton(this, u"دریافت دوبارهٔ تنظیمات"_s, [this] {
        if (!isBusy())
            load();
    });
    m_column->addWidget(m_reload);
    return body;
}

void AdminSettingsPage::placeLoaded()
{
    if (m_loaded) {
        m_loaded->hide();
        m_loaded->deleteLater();
    }
    m_loaded = nullptr;
    m_form = nullptr;
    m_access = nullptr;
    m_secretNote = nullptr;
    m_webhookButtons.clear();
    m_formVersion = m_values ? m_valuesVersion : -1;
    if (!m_values) {
        m_snapshotVersion = -1;
        m_edits->reset();
        return;
    }

    auto *loaded = new QWidget;
    auto *column = new QVBoxLayout(loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The buttons follow the loaded bots, not unsaved edits of the list.
    for (const QString &key : std::as_const(m_botKeys)) {
        auto *button = new TonalButton(u"وضعیت وب‌هوک • "_s + key);
        button->setIconName(u"round/link"_s);
        connect(button, &QAbstractButton::clicked, this, [this, key] { openWebhook(key); });
        m_webhookButtons.append(button);
        column->addWidget(button);
    }

    auto *card = new CardSurface;
    m_access = new TextBlock;
    card->column()->addWidget(m_access);
    if (settingsHoldSecrets(m_setting)) {
        m_secretNote = new TextBlock(u"مقادیر محرمانه نمایش داده نمی‌شوند. خالی‌گذاشتن آن‌ها مقدار قبلی را حفظ می‌کند."_s);
        m_secretNote->setTextStyle(currentTheme().bodySmall);
        m_secretNote->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        card->column()->addWidget(m_secretNote);
    }
    column->addWidget(card);

    m_form = new ContentFields(api(), m_setting.fields, *m_values, false, [this] { m_edits->check(); });
    column->addWidget(m_form);
    m_column->insertWidget(0, loaded);
    m_loaded = loaded;
    if (m_snapshotVersion != m_valuesVersion) {
        // The inputs have put their start values in the map: this is the form as loaded.
        m_snapshotVersion = m_valuesVersion;
        m_edits->reset();
    }
    m_edits->check();
}

void AdminSettingsPage::refreshBody()
{
    if (m_formVersion != (m_values ? m_valuesVersion : -1) || (!m_values && m_loaded))
        placeLoaded();
    const bool idle = !isBusy() && !isUncertain();
    const bool writable = saveAllowed();
    if (m_form)
        m_form->setFormEnabled(writable && idle);
    // Without a section, or without the right, there is nothing to save.
    m_save->setEnabled(idle);
    footer()->setVisible(m_loaded && writable);
    if (m_access)
        m_access->setText(writable ? u"تغییرات پس از ذخیره برای سامانه اعمال می‌شوند."_s : readOnlyText());
    if (m_commandCard) {
        m_commandCard->setVisible(m_loaded && allows(Permission::requirePasswordChange));
        m_command->setEnabled(idle);
    }
    for (QAbstractButton *button : std::as_const(m_webhookButtons))
        button->setEnabled(!isBusy());
    m_reload->setEnabled(!isBusy());
}

bool AdminSettingsPage::hasUnsavedEdits() const
{
    m_edits->check();
    return m_edits->differs();
}

void AdminSettingsPage::openWebhook(const QString &key)
{
    if (isBusy())
        return;
    pushAndWait(this, new AdminBotWebhookPage(api(), key), m_setting.route() + u"/webhook"_s);
}

QCoro::Task<> AdminSettingsPage::save()
{
    const qint64 savePermission = m_setting.savePermission;
    if (!allowed() || !allows(savePermission) || isBusy() || isUncertain() || !m_values || !m_form)
        co_return;
    // A nested value of the wrong type can never be sent: a definite failure, asked nothing.
    bool buildable = true;
    try {
        settingPayload(m_setting.fields, *m_values);
    } catch (...) {
        buildable = false;
    }
    const bool valid = m_form->validate();
    if (!buildable) {
        setNotice(std::nullopt);
        setError(saveFailedText());
        rebuild();
        co_return;
    }
    if (!valid) {
        showRefusal();
        refuseAt(m_form->firstInvalid());
        co_return;
    }
    QPointer<AdminSettingsPage> self(this);
    const QString title = u"ذخیرهٔ تنظیمات"_s;
    const QString question = u"تغییرات این بخش برای کل سامانه اعمال شود؟"_s;
    const bool confirmed = co_await confirm(title, question);
    if (!confirmed || !self || !allowed() || !allows(savePermission) || !m_values)
        co_return;
    setBusy(true);
    setError(std::nullopt);
    setNotice(std::nullopt);
    rebuild();

    QPointer<PortalClient> client(api());
    if (!client)
        co_return;
    const ValueMap values = *m_values;
    const AdminSetting setting = m_setting;
    bool saved = false;
    bool stopped = false;
    bool uncertain = false;
    try {
        OrderedJson body = settingPayload(setting.fields, values);
        if (setting.section == u"webPush"_s) {
            body["revision"] = values.value(u"revision"_s).toOrderedJson();
            const QJsonValue token = co_await client->submit(system_admin::endpoints::webPushSaveToken, QJsonObject());
            stopped = !self || !client || !allowed() || !allows(savePermission);
            body["altchaToken"] = toOrderedJson(token);
        }
        if (!stopped) {
            // The body goes out in the fields' order, whichever the method.
            const QJsonValue reply = co_await client->submitOrdered(setting.save, orderedJsonText(body));
            if (reply == QJsonValue(false))
                throw PortalFailure(u"ذخیره تأیید نشد."_s);
            saved = true;
        }
    } catch (const PortalFailure &failure) {
        uncertain = failure.outcomeUnknown();
    } catch (...) {
    }
    if (!self)
        co_return;
    // A typed secret went out once; it is not kept.
    if (m_values)
        blankSettingSecrets(m_setting.fields, *m_values);
    if (!stopped && allowed()) {
        if (saved) {
            setBusy(false);
            setNotice(u"تنظیمات ذخیره شد."_s);
            m_edits->reset();
            rebuild();
            load();
            co_return;
        }
        setUncertain(uncertain);
        setError(uncertain ? saveUnknownText() : saveFailedText());
        // The form is made again over the kept edits, without the secrets.
        m_formVersion = -2;
    }
    setBusy(false);
    rebuild();
    m_edits->check();
}

QCoro::Task<> AdminSettingsPage::requirePasswordChanges()
{
    if (m_setting.section != settingsPolicySection || !allows(Permission::requirePasswordChange) || isBusy()
        || isUncertain())
        co_return;
    QPointer<AdminSettingsPage> self(this);
    const QString title = u"الزام تغییر رمز"_s;
    const QString question = u"تغییر رمز برای همهٔ حساب‌ها الزامی شود؟"_s;
    const bool confirmed = co_await confirm(title, question);
    if (!confirmed || !self)
        co_return;
    Success noted = then([self](const QJsonValue &) {
        if (self)
            self->setNotice(u"الزام تغییر رمز ثبت شد."_s);
    });
    co_await mutate(Permission::requirePasswordChange, system_admin::endpoints::passwordChangeForAll, QJsonObject(), std::move(noted));
}

} // namespace korvath

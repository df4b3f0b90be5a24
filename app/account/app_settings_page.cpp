/*
 * Shows a scrolling settings page whose whole content is thrown away and built again from current
 * state on each change. The settings and the client announce changes, and the page's own busy
 * flag, capability answer and message lead to the same rebuild(), so no control is updated in
 * place. A click on the switch runs toggle(), which waits for the client and then redraws; a click
 * on a theme choice goes straight to the settings. Both waiting methods check that the page still
 * exists before they touch it again.
 */
#include "account/app_settings_page.h"

#include "account/app_update_tile.h"
#include "core/kit/focus_hints.h"
#include "core/kit/icon_row.h"
#include "core/kit/icon_view.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/state/biometric_session_vault.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *settingsHeading(const QString &text)
{
    auto *heading = new TextBlock(text);
    heading->setTextStyle(TextStyle{15, QFont::Bold, 1.6});
    return heading;
}

TextBlock *settingsNote(const QString &text, bool error = false)
{
    auto *note = new TextBlock(text);
    note->setTextStyle(currentTheme().bodySmall);
    note->setColor([error](const Theme &theme) { return error ? theme.colors.error : theme.colors.onSurfaceVariant; });
    return note;
}

} // namespace

AppSettingsPage::AppSettingsPage(AppSettings *settings, PortalClient *client, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_client(client)
{
    setObjectName(u"app-settings-page"_s);
    auto *scroll = PortalPageChrome::pageScroll();
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    // The stretch stays the last item of the column: rebuild() inserts the content above it at
    // index 0, so content shorter than the page keeps to the top.
    m_column->addStretch(1);
    m_hints = new FocusHints(body);
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, u"تنظیمات اپلیکیشن"_s, scroll);

    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &AppSettingsPage::rebuild);
    if (m_client)
        connect(m_client, &PortalClient::changed, this, &AppSettingsPage::rebuild);
    rebuild();
    // Asked once, for the page's whole life.
    askCapability();
}

QString AppSettingsPage::noticeText() const
{
    return m_settings && m_settings->notice() ? *m_settings->notice() : QString();
}

// Leaves m_capability empty until the token store has answered, then stores the answer and
// redraws. Missing settings, a missing vault and a thrown error all count as false.
QCoro::Task<> AppSettingsPage::askCapability()
{
    QPointer<AppSettingsPage> self(this);
    bool available = false;
    try {
        if (m_settings && m_settings->vault())
            available = co_await m_settings->vault()->tokenStore()->available();
    } catch (...) {
        available = false;
    }
    if (!self)
        co_return;
    m_capability = available;
    rebuild();
}

// The flag is set before the redraw because rebuild() reads it to disable the switch and the theme
// choices and to add the progress line. The navigator, if there is one, is told that this page is
// busy.
void AppSettingsPage::setBusy(bool busy)
{
    m_busy = busy;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, busy);
    rebuild();
}

void AppSettingsPage::rebuild()
{
    if (m_content) {
        // The hints let go of the old content while it is still shown, since Qt moves the focus
        // away from a widget that is hidden. Deletion waits for the event loop because the click
        // being handled may come from a button inside this content.
        m_hints->letGo(m_content);
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_switch = nullptr;
    m_choices.clear();
    m_content = new QWidget;
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(settingsHeading(u"ورود با اثر انگشت"_s));
    auto *card = new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new IconView(u"round/fingerprint"_s, 26, [](const Theme &theme) { return theme.colors.primary; }), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new TextBlock(u"اثر انگشت یا تشخیص چهره"_s);
    title->setTextStyle(currentTheme().titleSmall);
    texts->addWidget(title);
    texts->addWidget(settingsNote(u"این گزینه برای دستگاه‌های اندروید و iOS پشتیبانی‌شده است."_s));
    row->addLayout(texts, 1);
    m_switch = new SwitchButton(u"اثر انگشت یا تشخیص چهره"_s);
    const bool unlockable = m_settings && m_settings->vault() && m_settings->vault()->unlockable();
    // An empty m_capability does not equal true, so the switch stays disabled until the check has
    // answered, as it does while a change runs or nobody is signed in.
    const bool switchable = m_capability == true && !m_busy && m_client && m_client->signedIn();
    m_switch->setCheckable(true);
    // Setting the check mark from code emits no clicked(), so a redraw cannot start toggle().
    m_switch->setChecked(switchable && unlockable);
    m_switch->setEnabled(switchable);
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { toggle(on); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addWidget(card);
    column->addSpacing(8);

    column->addWidget(settingsHeading(u"ظاهر برنامه"_s));
    column->addWidget(settingsNote(u"رنگ‌بندی دلخواهتان را انتخاب کنید. تغییر ظاهر فوراً نمایش داده می‌شود."_s));
    struct ThemeEntry
    {
        ThemeMode mode;
        QString label;
        QString icon;
    };
    const ThemeEntry entries[] = {{ThemeMode::System, u"مطابق دستگاه"_s, u"round/brightness_auto"_s},
                                  {ThemeMode::Light, u"روشن"_s, u"round/light_mode"_s},
                                  {ThemeMode::Dark, u"تاریک"_s, u"round/dark_mode"_s}};
    // Without settings the system theme is marked and the choices are disabled.
    const ThemeMode current = m_settings ? m_settings->themeMode() : ThemeMode::System;
    const bool choosable = m_settings && !m_settings->saving() && !m_busy;
    QPointer<AppSettings> settings = m_settings;
    for (const ThemeEntry &entry : entries) {
        // Its icon, its label and, when it is the current theme, a check mark.
        const bool selected = entry.mode == current;
        auto *choice = new IconRow(entry.label, entry.icon);
        choice->setIconSize(24, 12);
        choice->setLabelStyle(currentTheme().bodyMedium);
        choice->setFramed(14);
        choice->setSelected(selected);
        if (selected) {
            choice->setEndIcon(u"round/check"_s, [](const Theme &theme) { return theme.colors.primary; }, 24);
            choice->setAccessibleDescription(u"انتخاب‌شده"_s);
        }
        choice->setEnabled(choosable);
        // The click comes after the loop's array is gone, so the lambda keeps its own copy of the
        // mode instead of a reference to the entry.
        const ThemeMode mode = entry.mode;
        connect(choice, &QAbstractButton::clicked, this, [settings, mode] {
            if (settings)
                settings->setTheme(mode);
        });
        m_choices.append(choice);
        column->addWidget(choice);
    }
    column->addSpacing(8);

    column->addWidget(settingsHeading(u"بروزرسانی برنامه"_s));
    m_tile = new AppUpdateTile;
    column->addWidget(m_tile);

    if (m_settings && m_settings->notice())
        column->addWidget(settingsNote(*m_settings->notice(), true));
    if (m_busy)
        column->addWidget(new LoadingFeedback(u"در حال تنظیم ورود امن…"_s));
    if (m_message)
        column->addWidget(settingsNote(*m_message, true));
    m_column->insertWidget(0, m_content);
    // While a change is saved its choices wait disabled: the focus waits with them.
    if (choosable)
        m_hints->settle();
    else
        m_hints->awaitContent();
}

// Ignored while a change runs or without a signed-in client. The switch flips itself on the click,
// but the redraws replace it, and the new one takes its position from the vault: after a failure
// it shows what the vault holds, not what was clicked.
QCoro::Task<> AppSettingsPage::toggle(bool enable)
{
    if (m_busy || !m_client || !m_client->signedIn())
        co_return;
    QPointer<AppSettingsPage> self(this);
    QPointer<PortalClient> client = m_client;
    // Cleared before setBusy(), whose redraw would otherwise show the last failure beside the new
    // progress line.
    m_message.reset();
    setBusy(true);
    bool failed = false;
    try {
        if (enable)
            co_await client->enableBiometricUnlock();
        else
            co_await client->disableBiometricUnlock();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        m_message = u"تغییر ورود امن تأیید نشد؛ قفل و اثر انگشت دستگاه را بررسی کنید."_s;
    setBusy(false);
}

} // namespace korvath

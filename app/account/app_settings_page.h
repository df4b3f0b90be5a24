#pragma once

#include "core/state/app_settings.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AppUpdateTile;
class FocusHints;
class PortalClient;
class SwitchButton;

// "تنظیمات اپلیکیشن": quick sign-in (never available here, so its switch stays off and
// disabled), the theme (system, light, dark, carried out by the settings, which also keep the
// account's copy in step) and the update tile. Redrawn whenever the settings or the client
// change; a failed quick sign-in change or theme save shows its notice.
class AppSettingsPage : public QWidget
{
    Q_OBJECT

public:
    AppSettingsPage(AppSettings *settings, PortalClient *client, QWidget *parent = nullptr);

    SwitchButton *quickSignInSwitch() const { return m_switch; }
    // The three theme choices, in the order system, light, dark.
    QList<QAbstractButton *> themeChoices() const { return m_choices; }
    AppUpdateTile *updateTile() const { return m_tile; }
    QString noticeText() const;
    QString messageText() const { return m_message.value_or(QString()); }
    bool isBusy() const { return m_busy; }
    // Whether the capability check has answered, and what.
    std::optional<bool> capability() const { return m_capability; }

    QCoro::Task<> toggle(bool enable);

private:
    void rebuild();
    QCoro::Task<> askCapability();
    void setBusy(bool busy);

    QPointer<AppSettings> m_settings;
    QPointer<PortalClient> m_client;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    // The page is made anew on every change: the focus goes on to the same choice made anew.
    FocusHints *m_hints;
    SwitchButton *m_switch = nullptr;
    QList<QAbstractButton *> m_choices;
    AppUpdateTile *m_tile = nullptr;
    QWidget *m_notice = nullptr;
    std::optional<bool> m_capability;
    bool m_busy = false;
    std::optional<QString> m_message;
};

} // namespace korvath

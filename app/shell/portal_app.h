#pragma once

#include "shell/portal_tab.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace korvath {

class AppLoadingHost;
class AppSettings;
class EntryAnnouncementPresentation;
class HourlySync;
class LoadingSignal;
class NotificationPresentation;
class PageNavigator;
class PortalBottomBar;
class PortalClient;
class PortalDrawer;
class PortalPageChrome;
class SnackBarHost;
class TransientSessionBanner;
class UpdatePresentation;

// The frame of the whole client: restores the remembered session, keeps the current tab and
// shows its root page in a content navigator under the app bar, with the drawer, the floating
// bottom bar, the session banner and the presentation layers around it.
class PortalShell : public QWidget
{
    Q_OBJECT

public:
    PortalShell(PortalClient *client, AppSettings *settings, QWidget *parent = nullptr);
    ~PortalShell() override;

    static constexpr int restoreLimitMs = 35000;

    PortalClient *client() const { return m_client; }
    // The tabs of the bottom bar: home, sports, shareholding (shareholders), sync (canSync), account.
    QList<PortalTab> tabs() const;
    PortalTab currentTab() const { return m_tab; }
    // The user's choice of a tab (the bottom bar, the drawer): the pages over the current one
    // leave first, each with unsaved edits asking; staying keeps the tab and every page. With
    // startFocus (a press away from the tab's own button) the tab's page starts at its first
    // field.
    void changeTab(PortalTab tab, bool startFocus = false);

    bool restoring() const { return m_restoring; }
    std::optional<QString> notice() const { return m_notice; }
    bool contentPushed() const { return m_contentPushed; }
    bool drawerOpen() const;
    void openDrawer();

    QWidget *appBar() const { return m_appBar; }
    PortalBottomBar *bottomBar() const { return m_bottomBar; }
    PortalDrawer *drawer() const { return m_drawer; }
    PageNavigator *contentNavigator() const { return m_content; }
    QWidget *rootPage() const;
    TransientSessionBanner *banner() const { return m_banner; }
    HourlySync *hourlySync() const { return m_hourly; }
    EntryAnnouncementPresentation *entryAnnouncements() const { return m_entries; }
    NotificationPresentation *notifications() const { return m_notifications; }
    // The account label of the bottom bar: none signed out, else the name or "حساب من".
    std::optional<QString> accountLabel() const;
    // Asks to leave the top page (Escape, the back button): closes the drawer or pops the
    // content navigator when the top page allows it.
    bool handleBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *page();
    void renewRootPage();
    void changed();
    void rebuild();
    void applyTabRule();
    void placeBottomArea();
    QList<struct DrawerItem> drawerItems();
    QCoro::Task<> switchTab(PortalTab tab, bool startFocus);
    QCoro::Task<> restore();
    QCoro::Task<> recheck();
    QCoro::Task<> signOut();
    void showNotice(const QString &message);
    bool shareholder() const;
    void setLifecycle();

    QPointer<PortalClient> m_client;
    AppSettings *m_settings;
    HourlySync *m_hourly = nullptr;
    PortalTab m_tab = PortalTab::Home;
    bool m_restoring = true;
    bool m_contentPushed = false;
    std::optional<QString> m_notice;

    UpdatePresentation *m_updates = nullptr;
    EntryAnnouncementPresentation *m_entries = nullptr;
    NotificationPresentation *m_notifications = nullptr;
    QWidget *m_frame = nullptr;
    QWidget *m_appBar = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    QPointer<LoadingSignal> m_restoreSignal;
    TransientSessionBanner *m_banner = nullptr;
    QWidget *m_contentArea = nullptr;
    PortalPageChrome *m_chrome = nullptr;
    PageNavigator *m_content = nullptr;
    QWidget *m_bottomArea = nullptr;
    QWidget *m_noticeSlot = nullptr;
    PortalBottomBar *m_bottomBar = nullptr;
    PortalDrawer *m_drawer = nullptr;
    SnackBarHost *m_snackBars = nullptr;
    QList<QWidget *> m_layers;
};

// The application root after start-up: the theme follows the settings, and the application
// navigator, whose first page is the shell, sits under the one loading host.
class PortalApp : public QWidget
{
    Q_OBJECT

public:
    PortalApp(PortalClient *client, AppSettings *settings, QWidget *parent = nullptr);

    PageNavigator *navigator() const { return m_navigator; }
    AppLoadingHost *loadingHost() const { return m_host; }
    PortalShell *shell() const { return m_shell; }

private:
    PageNavigator *m_navigator;
    PortalShell *m_shell;
    AppLoadingHost *m_host;
};

} // namespace korvath

#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace korvath {

class AppSettings;
class BrandedLoadingView;
class PortalApp;
class PortalClient;

// The first screen: loads the settings behind the branded loading view (at most 20 s), offers a
// retry when they do not come in time, then hands over to the portal application.
class AppBootstrap : public QWidget
{
    Q_OBJECT

public:
    AppBootstrap(AppSettings *settings, PortalClient *client, QWidget *parent = nullptr);

    static constexpr int loadLimitMs = 20000;

    bool ready() const { return m_ready; }
    bool failed() const { return m_failed; }
    PortalApp *portalApp() const { return m_app; }
    // Null until a load has failed.
    QWidget *failureView() const { return m_failureView; }
    BrandedLoadingView *loadingView() const { return m_loading; }

    // One attempt to load the settings (also the retry button's action).
    QCoro::Task<> load();

Q_SIGNALS:
    // The loading view has been on screen once.
    void firstFramePainted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFailureView();
    bool onScreen() const;
    void frameDone();

    AppSettings *m_settings;
    QPointer<PortalClient> m_client;
    QStackedLayout *m_stack;
    BrandedLoadingView *m_loading;
    QWidget *m_failureView = nullptr;
    PortalApp *m_app = nullptr;
    bool m_ready = false;
    bool m_failed = false;
    bool m_painted = false;
    // An attempt reads what this device keeps and sends no request: its limit ends its wait.
    LoadGeneration m_attempts;
};

} // namespace korvath

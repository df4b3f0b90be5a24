#pragma once

#include "account/app_release_offer.h"
#include "account/installation_info.h"
#include "account/update_installer.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace korvath {

class PortalClient;
class UpdateStore;
enum class LifecycleState;

// The one update service: asks the server for a newer release of the running platform, holds
// it as the offer, remembers which build the user has seen, which one was announced and which
// one is installed, and drives the download, check and start of the installer. Checks run at
// start, on every return to the foreground (at most every 300 s after a failure, every hour
// after a success) and on demand. At most one of check, download and install runs at a time.
// Every visible change is followed by changed().
class AppUpdates : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds failurePause{300};
    static constexpr std::chrono::seconds successPause{3600};
    static constexpr std::chrono::seconds requestLimit{15};

    AppUpdates(std::unique_ptr<UpdateStore> store, std::unique_ptr<UpdateInstaller> installer, QObject *parent = nullptr);
    ~AppUpdates() override;

    // The one service of the run, over the preferences and the Windows installer.
    static AppUpdates &instance();

    // The first call keeps the client, follows the lifecycle and the installer's progress and
    // runs a check; later calls do nothing.
    void start(PortalClient *client);
    bool started() const { return m_started; }

    // Never fails; reports through error() and message().
    QCoro::Task<> check(bool force = false);
    void markSeen();
    // True once per offered build, when the start-up banner is to be shown now.
    QCoro::Task<bool> takeStartupNotice();
    // The running build's release while its notes are still to be shown once; none otherwise.
    QCoro::Task<std::optional<AppReleaseOffer>> takeInstalledNotes();
    QCoro::Task<> download();
    QCoro::Task<> install();
    QCoro::Task<> cancel();
    // Stops following the lifecycle and the installer.
    void dispose();

    // An offer whose build is above the running one.
    bool newer() const;
    // A newer offer the user has not seen yet.
    bool badge() const;

    const std::optional<InstallationInfo> &info() const { return m_info; }
    const std::optional<AppReleaseOffer> &offer() const { return m_offer; }
    const std::optional<AppReleaseOffer> &installedNotes() const { return m_installedNotes; }
    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    bool ready() const { return m_ready; }
    bool installing() const { return m_installing; }
    bool busy() const { return m_checking || m_downloading || m_installing; }
    qint64 received() const { return m_received; }
    qint64 seenBuild() const { return m_seenBuild; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QDateTime> &nextCheckAt() const { return m_nextCheckAt; }
    UpdateInstaller *installer() const { return m_installer.get(); }

Q_SIGNALS:
    void changed();

private:
    void onLifecycle(LifecycleState state);
    void onProgress(const UpdateProgress &event);
    QCoro::Task<> checkSteps(QPointer<PortalClient> client);

    std::unique_ptr<UpdateStore> m_store;
    std::unique_ptr<UpdateInstaller> m_installer;
    QPointer<PortalClient> m_client;
    bool m_started = false;
    std::optional<InstallationInfo> m_info;
    std::optional<AppReleaseOffer> m_offer;
    std::optional<AppReleaseOffer> m_installedNotes;
    bool m_checking = false;
    bool m_downloading = false;
    bool m_ready = false;
    bool m_installing = false;
    bool m_cancelRequested = false;
    qint64 m_received = 0;
    qint64 m_seenBuild = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_message;
    std::optional<QDateTime> m_nextCheckAt;
    QMetaObject::Connection m_lifecycle;
    QMetaObject::Connection m_progress;
};

} // namespace korvath

#pragma once

#include "account/installation_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace korvath {

class ClockTimer;
class InstallationStore;
class PortalClient;

// Tells the server, at most once per UTC day and version, that this installation is in use:
// a proof-of-work challenge bound to the installation's random owner id, then a heartbeat.
// Reports run at start, on every return to the foreground and at each six-hour tick that finds
// the application in the foreground; after a failure that reached the server they pause for
// 30 minutes. Nothing of it is shown or logged.
class InstallationTracker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds tickInterval{21600};
    static constexpr std::chrono::seconds retryPause{1800};

    explicit InstallationTracker(std::unique_ptr<InstallationStore> store, QObject *parent = nullptr);
    ~InstallationTracker() override;

    // The one tracker of the run, over the native store.
    static InstallationTracker &instance();

    // Keeps the client; the first call also follows the lifecycle and starts the tick. Every
    // call reports at once (not awaited).
    void start(PortalClient *client);
    bool started() const { return m_started; }

    // One report; never fails.
    QCoro::Task<> report(PortalClient *client);
    bool busy() const { return m_busy; }
    std::optional<QDateTime> retryAfter() const { return m_retryAfter; }

    // The acknowledgement key of a report at `nowUtc`: date, platform, distribution, version, build.
    static QString acknowledgementKey(const QDateTime &nowUtc, const InstallationInfo &info);
    // 43 characters of URL-safe Base64 without padding, from 32 secure random bytes.
    static QString newOwnerId();
    static bool isOwnerId(const QString &text);

private:
    void resumeReport();
    QCoro::Task<> reportSteps(QPointer<PortalClient> client, QDateTime now);

    std::unique_ptr<InstallationStore> m_store;
    QPointer<PortalClient> m_client;
    ClockTimer *m_tick = nullptr;
    bool m_started = false;
    bool m_busy = false;
    std::optional<QDateTime> m_retryAfter;
};

} // namespace korvath

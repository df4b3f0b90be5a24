#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace korvath {

class ClockTimer;
class PortalClient;

// The hourly automatic channel sync: while the application is in the foreground with a
// session that may sync, a 60 s tick checks that Telegram is reachable, claims the hour's run,
// has the server refresh the queue and sends up to 100 ready messages in whole groups on the
// client's own automatic sync client. It shows nothing and reports nothing.
class HourlySync : public QObject
{
    Q_OBJECT

public:
    using ForegroundTest = std::function<bool()>;
    using ReachabilityProbe = std::function<QCoro::Task<bool>()>;
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    HourlySync(PortalClient *client, ForegroundTest foreground, ReachabilityProbe reachable, Delay delay,
               QObject *parent = nullptr);
    ~HourlySync() override;

    // Whether a TLS connection to the Telegram Bot API host opens on the path the relay takes
    // (the loopback proxy's tunnel when one is set), all within 10 s.
    static QCoro::Task<bool> telegramReachable();

    void start();
    // One run when due; never fails.
    QCoro::Task<> tick();
    void pause();
    void dispose();

    bool isRunning() const;
    bool runInProgress() const { return m_running; }
    int runGeneration() const { return m_runs.value(); }
    const std::optional<QDateTime> &nextDue() const { return m_nextDue; }

    // The ids of a run's collected queue events, grouped as the server sends albums, whole
    // groups in queue order while at most 100 are taken.
    static QJsonArray selectBatch(const QList<QJsonObject> &events);

private:
    QCoro::Task<> run(int generation);
    bool active(int generation) const;

    QPointer<PortalClient> m_client;
    ForegroundTest m_foreground;
    ReachabilityProbe m_reachable;
    Delay m_delay;
    ClockTimer *m_timer;
    bool m_running = false;
    bool m_disposed = false;
    std::optional<QDateTime> m_nextDue;
    // A run's steps are writes (the claim, the refresh, the send), which no newer run ends:
    // pause() ends them by disconnecting the sync client.
    LoadGeneration m_runs;
};

} // namespace korvath

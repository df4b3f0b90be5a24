#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <optional>

class QVBoxLayout;

namespace korvath {

class ClockTimer;
class KitButton;
class PageLoadingGate;
class SegmentedButton;
class SyncClient;
class SyncRoutePicker;
class TextBlock;

// The one Persian sentence for a channel-sync failure: a SyncError by its code (compared
// exactly), anything else, an unknown code included, by the generic text that asks for the
// tracking id.
QString message(const QString &code);
QString message(const std::exception_ptr &failure);

// The messengers tab: the server's channel-sync status on a clock corrected by the server's
// own, the route and the way into the transfer queue, the Telegram member count for accounts
// allowed it, and the last activity with its counters and tracking id.
class SyncScreen : public QWidget
{
    Q_OBJECT

public:
    SyncScreen(SyncClient *client, const QString &userLabel, bool embedded, QWidget *parent = nullptr);
    ~SyncScreen() override;

    // What the tab shows, for tests.
    const QJsonObject &status() const { return m_status; }
    bool isLoading() const { return m_loading; }
    bool isSyncing() const { return m_syncing; }
    bool metricsMode() const { return m_metricsMode; }
    QString errorText() const { return m_error.value_or(QString()); }
    QDateTime clock() const { return m_clock; }
    std::chrono::milliseconds serverOffset() const { return m_offset; }
    // The cool-down in whole seconds.
    int remaining() const;
    QString guidanceText() const;
    bool mainButtonEnabled() const;
    SyncRoutePicker *routePicker() const { return m_picker; }
    QWidget *activity() const { return m_activity; }

    // "همین حالا", minutes, hours or days ago on the tab's clock, in Persian digits.
    static QString relativeTime(const QJsonValue &timestamp, const QDateTime &clock);

    void setMetricsMode(bool metrics);
    QCoro::Task<> refresh(bool clearError = false);
    QCoro::Task<> refreshStatus();
    QCoro::Task<> sync();

private:
    void addWelcome(QVBoxLayout *column);
    void addTransferCard(QVBoxLayout *column, SyncClient *client);
    void addMetricsCard(QVBoxLayout *column);
    void addActivity(QVBoxLayout *column);
    QCoro::Task<> loadSiteStatus();
    QCoro::Task<> pollWhileCounting();
    void handleError(const std::exception_ptr &failure);
    void onLifecycle();
    void tick();
    void refreshView();
    QWidget *buildActivity();
    std::optional<QJsonObject> latest() const;
    bool canMetrics() const;
    bool active() const;

    QPointer<SyncClient> m_client;
    QString m_userLabel;
    QJsonObject m_status;
    bool m_loading = true;
    bool m_syncing = false;
    std::optional<QString> m_error;
    bool m_metricsMode = false;
    bool m_refreshing = false;
    bool m_polling = false;
    ClockTimer *m_clockTimer;
    ClockTimer *m_pollTimer;
    QDateTime m_clock;
    std::chrono::milliseconds m_offset{0};

    PageLoadingGate *m_gate;
    QWidget *m_errorSlot;
    SegmentedButton *m_segments;
    QWidget *m_transferCard;
    QWidget *m_metricsCard;
    SyncRoutePicker *m_picker;
    KitButton *m_transferButton;
    KitButton *m_metricsButton;
    TextBlock *m_guidance;
    TextBlock *m_metricsNote;
    KitButton *m_refreshButton;
    QVBoxLayout *m_activitySlot;
    QWidget *m_activity = nullptr;
    // The operation m_activity was made for.
    std::optional<QJsonObject> m_activityRecord;
    TextBlock *m_lastSuccess;
};

} // namespace korvath

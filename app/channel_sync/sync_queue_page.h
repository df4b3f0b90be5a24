#pragma once

#include "channel_sync/sync_queue_state.h"
#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class ClockTimer;
class FocusHints;
class KitButton;
class PageLoadingGate;
class QueueHeaderArea;
class SegmentedButton;
class SyncClient;
class SyncQueueModel;
class SyncQueueView;
class TextBlock;

// The transfer queue of the selected route: the ready and the review lists read in pages,
// one row per message or album, selection up to the whole queue, and the actions refresh,
// send, retry and dismiss run in confirmed batches of at most 100 events.
class SyncQueuePage : public QWidget
{
    Q_OBJECT

public:
    enum class Action { Refresh, Send, Retry, Dismiss };

    explicit SyncQueuePage(SyncClient *client, QWidget *parent = nullptr);
    ~SyncQueuePage() override;

    // What the page shows and holds, for tests and the tab.
    const SyncQueueState &queue() const { return m_queue; }
    bool isBusy() const { return m_busy; }
    bool isReview() const { return m_review; }
    bool hasMore() const { return m_hasMore; }
    bool operationRunning() const { return m_operationRunning; }
    // A poll of the operation's state is under way.
    bool isPolling() const { return m_polling; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString successText() const { return m_success.value_or(QString()); }
    QString progressLabel() const { return m_progressLabel; }
    const std::optional<QJsonObject> &progress() const { return m_progress; }
    std::optional<QString> routeKey() const { return m_routeKey; }
    QString refreshLabel() const;
    QString sendLabel() const;
    QString selectAllLabel() const;
    QString selectedSummary() const;
    bool retryEnabled() const;
    SyncQueueView *listView() const { return m_view; }
    // What stands above the list, scrolled in its own area where the list would lose its rows.
    QScrollArea *headerArea() const;

    // The operations, started as the buttons start them.
    QCoro::Task<> read(bool append);
    QCoro::Task<> selectAll();
    QCoro::Task<> act(Action action);
    void toggle(int row);
    void setReview(bool review);
    void stop();

private:
    QCoro::Task<> runBatches(Action action);
    QCoro::Task<> assertSucceeded();
    QCoro::Task<> updateProgress();
    void checkActive() const;
    void refreshView();
    void rebuildHeader();
    void rebuildActionBar();
    void setBusy(bool busy);

    QPointer<SyncClient> m_client;
    SyncQueueState m_queue;
    QList<QJsonObject> m_routes;
    std::optional<QString> m_routeKey;
    bool m_hasMore = false;
    bool m_review = false;
    bool m_busy = false;
    bool m_listLoading = false;
    bool m_operationRunning = false;
    bool m_sending = false;
    bool m_stopped = false;
    QString m_progressLabel;
    std::optional<QString> m_error;
    std::optional<QString> m_success;
    std::optional<QJsonObject> m_progress;
    qint64 m_confirmed = 0;
    // Each operation (and the page going) starts a new one: a poll of an earlier one is dropped.
    LoadGeneration m_polls;
    bool m_polling = false;
    ClockTimer *m_pollTimer;

    PageLoadingGate *m_gate;
    QWidget *m_stopAction;
    QWidget *m_header;
    QueueHeaderArea *m_headerScroll;
    QVBoxLayout *m_headerLayout;
    FocusHints *m_hints = nullptr;
    SyncQueueModel *m_model;
    SyncQueueView *m_view;
    KitButton *m_more;
    TextBlock *m_summary;
    QWidget *m_buttons;
};

} // namespace korvath

#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

namespace korvath {

class ClockTimer;
class EntryAudience;
class EntryMessageDialog;
class PageNavigator;
class PortalClient;

// Shows the entry announcements the server holds for this client, once per run, as dialogs
// over the shell: it wraps the shell's content (shown unchanged) and, 2 s after the shell is
// active, fetches the eligible records (news::endpoints::eligibleEntryAnnouncements, at most five are
// kept) and shows them one after another, 300 ms apart. It waits while something covers the
// shell (a page pushed on the application navigator, or any modal dialog), retrying every
// second up to 120 times; pages of the shell's own content navigator do not count. A dialog
// closes by itself when its announcement ends. Every showing and every "do not show again" is
// reported (news::endpoints::entryAnnouncementReport); failures of the reports are ignored, and a failed
// fetch means no announcements this run.
class EntryAnnouncementPresentation : public QWidget
{
    Q_OBJECT

public:
    EntryAnnouncementPresentation(PortalClient *client, QWidget *child, QWidget *parent = nullptr);
    ~EntryAnnouncementPresentation() override;

    static constexpr std::chrono::milliseconds startDelay{2000};
    static constexpr std::chrono::milliseconds retryDelay{1000};
    static constexpr std::chrono::milliseconds gap{300};
    static constexpr std::chrono::milliseconds eligibilityLimit{12000};
    static constexpr std::chrono::milliseconds trackLimit{10000};
    static constexpr int retryLimit = 120;
    static constexpr int mostAnnouncements = 5;
    static constexpr int longestBody = 30000;

    QWidget *child() const { return m_child; }

    // Whether the shell lets announcements show (false while it checks the account at start).
    // Every call counts as a rebuild of the shell: with `active` true it schedules a start in
    // 2 s unless a dialog is open or a start, retry or gap is already pending.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // The navigator that holds the shell as its first page; deeper pages cover the shell.
    void setApplicationNavigator(PageNavigator *navigator);

    // Whether something covers the shell now.
    bool shellCovered() const;

    // The open announcement dialog, or null.
    EntryMessageDialog *currentDialog() const;
    bool isShowing() const { return m_showing; }
    // A start, retry or gap is pending.
    bool isWaiting() const;
    // The eligibility request has been started (once per life of the element).
    bool hasLoaded() const { return m_loaded; }
    bool isFetching() const { return m_fetching; }
    int queued() const { return int(m_queue.size()); }
    // Loads that found the shell covered (never reset).
    int attempts() const { return m_attempts; }

private:
    void schedule();
    QCoro::Task<> load();
    QCoro::Task<> fetch();
    // Whether a record may be shown now; false drops it.
    bool showable(const QJsonObject &record) const;
    static QCoro::Task<> present(QPointer<EntryAnnouncementPresentation> self, PortalClient *client,
                                 std::shared_ptr<EntryAudience> audience, QJsonObject record);
    static QCoro::Task<> track(QPointer<PortalClient> client, QJsonObject record, QString clientId, qint64 sequence,
                               bool suppress);

    QPointer<PortalClient> m_client;
    QWidget *m_child;
    QPointer<PageNavigator> m_navigator;
    bool m_active = false;
    bool m_loaded = false;
    bool m_fetching = false;
    bool m_showing = false;
    ClockTimer *m_timer;
    QList<QJsonObject> m_queue;
    std::shared_ptr<EntryAudience> m_audience;
    int m_attempts = 0;
    QPointer<EntryMessageDialog> m_dialog;
};

} // namespace korvath

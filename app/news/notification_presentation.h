#pragma once

#include "news/notification_inbox.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvath {

class PageNavigator;
class PortalClient;
class TextButton;

// The floating notice of a notification that arrived in the foreground: the logo, the title
// and the body (each at most two lines) and the action "مشاهده". It stays until it is used or
// another notice replaces it.
class ForegroundNotice : public QWidget
{
    Q_OBJECT

public:
    ForegroundNotice(const NotificationNotice &notice, QWidget *parent = nullptr);

    NotificationNotice notice() const { return m_notice; }
    TextButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void viewRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NotificationNotice m_notice;
    TextButton *m_action;
};

// Wraps the shell's scaffold (shown unchanged) and presents notifications: after a frame is
// drawn it opens the destination of a notice the user opened from outside, or floats a notice
// that arrived in the foreground, or else asks for consent to notifications when the device
// offers them. On this platform the facade delivers nothing and is never available, so the
// checks run without showing anything.
class NotificationPresentation : public QWidget
{
    Q_OBJECT

public:
    NotificationPresentation(PortalClient *client, QWidget *child, std::function<PageNavigator *()> contentNavigator,
                             QWidget *parent = nullptr);
    ~NotificationPresentation() override;

    QWidget *child() const { return m_child; }

    // False while the shell checks the account at start. Turning it on (a rebuild of the shell
    // with the account known) schedules a check.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // A check is pending.
    bool isScheduled() const { return m_scheduled; }
    // The floating notice while one is shown.
    ForegroundNotice *foregroundNotice() const { return m_foreground; }
    // Checks that have run (for tests: a burst of changes gives one).
    int checks() const { return m_checks; }

    // Opens a notice's destination on the content navigator (or the nearest one).
    void open(const NotificationNotice &notice);
    // The page a notice leads to.
    static QWidget *destinationPage(PortalClient *client, const NotificationNotice &notice);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void changed();
    void check();
    void showForeground(const NotificationNotice &notice);
    void hideForeground();
    void placeForeground();
    QCoro::Task<> consent();

    QPointer<PortalClient> m_client;
    QWidget *m_child;
    std::function<PageNavigator *()> m_contentNavigator;
    bool m_active = false;
    bool m_scheduled = false;
    bool m_consenting = false;
    int m_checks = 0;
    QPointer<ForegroundNotice> m_foreground;
};

} // namespace korvath

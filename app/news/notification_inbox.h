#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace korvath {

// Where a notification leads.
enum class NotificationDestination {
    Article,    // the article page of the target id
    Preview,    // the next match's preview
    Home,       // a notice with a way back to the first page
    Player,     // the best-player vote of the target match
    Prediction, // the result prediction of the target match (also any unknown destination)
};

// One received notification.
struct NotificationNotice
{
    QString title;
    QString body;
    QDateTime expiry;
    NotificationDestination destination = NotificationDestination::Home;
    std::optional<qint64> targetId;

    // True exactly when the notice expires after the given time.
    bool validAt(const QDateTime &time) const { return expiry.isValid() && expiry > time; }
};

// The notices waiting to be shown: one that arrived while the application was in the
// foreground and one that the user opened from outside the application.
class NotificationInbox : public QObject
{
    Q_OBJECT

public:
    explicit NotificationInbox(QObject *parent = nullptr);

    // Puts a notice into the opened or the foreground slot (replacing what was there).
    void put(const NotificationNotice &notice, bool opened);
    // Empties the slot and returns its notice when it is still valid at the application
    // clock's local time; an expired notice is dropped by taking it.
    std::optional<NotificationNotice> take(bool opened);
    bool holds(bool opened) const;

Q_SIGNALS:
    void changed();

private:
    std::optional<NotificationNotice> m_foreground;
    std::optional<NotificationNotice> m_opened;
};

} // namespace korvath

/*
 * Keeps at most one waiting notice in each of two slots, opened and foreground: put overwrites a
 * slot and emits changed, while take empties it without a signal.
 */
#include "news/notification_inbox.h"

#include "core/state/clock.h"

namespace korvath {

NotificationInbox::NotificationInbox(QObject *parent) : QObject(parent) {}

void NotificationInbox::put(const NotificationNotice &notice, bool opened)
{
    (opened ? m_opened : m_foreground) = notice;
    Q_EMIT changed();
}

std::optional<NotificationNotice> NotificationInbox::take(bool opened)
{
    std::optional<NotificationNotice> &slot = opened ? m_opened : m_foreground;
    std::optional<NotificationNotice> notice;
    notice.swap(slot);
    if (notice && !notice->validAt(Clock::current().localNow()))
        return std::nullopt;
    return notice;
}

// Expiry is not tested here, so take can still return nothing after this was true.
bool NotificationInbox::holds(bool opened) const
{
    return (opened ? m_opened : m_foreground).has_value();
}

} // namespace korvath

/*
 * Provides a push-notification facade whose operations finish at once without doing anything, and
 * decides which facade callers get: an installed one if there is one, else one made on first use.
 */
#include "news/native_notifications.h"

namespace korvath {

namespace {

NativeNotifications *installedNotifications = nullptr;

} // namespace

NativeNotifications::NativeNotifications(std::unique_ptr<NativeNotificationSdk> sdk,
                                         std::unique_ptr<NativeNotificationStore> store, QObject *parent)
    : QObject(parent), m_sdk(std::move(sdk)), m_store(std::move(store))
{
    connect(&m_inbox, &NotificationInbox::changed, this, &NativeNotifications::changed);
}

NativeNotifications::~NativeNotifications() = default;

NativeNotifications &NativeNotifications::instance()
{
    // Checked on every call, so an installed facade takes over even after the run's own was made;
    // references handed out earlier keep pointing to the former one.
    if (installedNotifications)
        return *installedNotifications;
    // Kept for the whole run (it is never destroyed: listeners may outlive any exit order).
    static NativeNotifications *own =
        new NativeNotifications(std::make_unique<FirebaseNotificationSdk>(), std::make_unique<SecureNotificationStore>());
    return *own;
}

void NativeNotifications::setInstance(NativeNotifications *notifications)
{
    installedNotifications = notifications;
}

QCoro::Task<> NativeNotifications::start()
{
    co_return;
}

QCoro::Task<bool> NativeNotifications::available()
{
    co_return false;
}

QCoro::Task<> NativeNotifications::setEnabled(bool)
{
    co_return;
}

void NativeNotifications::dispose()
{
    m_disposed = true;
    // This cuts whatever listens to changed(), but the inbox's connection into changed() stays.
    disconnect(this, &NativeNotifications::changed, nullptr, nullptr);
}

} // namespace korvath

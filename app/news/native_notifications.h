#pragma once

#include "news/notification_inbox.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace korvath {

// The device's push service as the facade sees it. Windows has none: the adapter carries no
// data and offers no operations.
class NativeNotificationSdk
{
public:
    virtual ~NativeNotificationSdk() = default;
};

class FirebaseNotificationSdk : public NativeNotificationSdk
{
};

// Where a push service would keep its registration; nothing on Windows.
class NativeNotificationStore
{
public:
    virtual ~NativeNotificationStore() = default;
};

class SecureNotificationStore : public NativeNotificationStore
{
};

// The facade over the device's push notifications, one per run. On this platform it has no
// push service behind it: it starts without effect, is never available, and never puts a
// notice into its inbox. Listeners (the shell's notification presentation) connect to
// changed(), which is emitted whenever the inbox changes.
class NativeNotifications : public QObject
{
    Q_OBJECT

public:
    NativeNotifications(std::unique_ptr<NativeNotificationSdk> sdk, std::unique_ptr<NativeNotificationStore> store,
                        QObject *parent = nullptr);
    ~NativeNotifications() override;

    // The run's facade, made on first use with this platform's adapter and store.
    static NativeNotifications &instance();
    // Installs another facade (a test's); null goes back to the run's own. The caller keeps it.
    static void setInstance(NativeNotifications *notifications);

    // Called once by the entry point without waiting.
    virtual QCoro::Task<> start();
    // Whether notifications can be offered on this device.
    virtual QCoro::Task<bool> available();
    virtual QCoro::Task<> setEnabled(bool enabled);
    // Marks the facade disposed and lets go of its listeners.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    NotificationInbox &inbox() { return m_inbox; }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<NativeNotificationSdk> m_sdk;
    std::unique_ptr<NativeNotificationStore> m_store;
    NotificationInbox m_inbox;
    bool m_disposed = false;
};

} // namespace korvath

#pragma once

#include "core/state/session_stores.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <coroutine>
#include <deque>
#include <optional>

namespace korvath {

// The remembered session. Reads, writes and clears run strictly one after another in the order
// they were asked for, whatever the waiting inside each; a failed one reaches its own caller
// and never holds up the next. Quick unlock is never available on this platform.
class BiometricSessionVault : public QObject
{
    Q_OBJECT

public:
    BiometricSessionVault(SessionVault *nativeVault, BiometricTokenStore *tokenStore, QObject *parent = nullptr);

    bool unlockable() const { return m_unlockable; }
    int lockCount() const { return m_lockCount; }
    BiometricTokenStore *tokenStore() const { return m_tokenStore; }

    // The remembered text, or else a record opened by quick unlock (handed out once).
    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<> write(QString text);
    // Forgets the remembered session.
    QCoro::Task<> clearSession();
    // Forgets the remembered session and the quick-unlock records.
    QCoro::Task<> clear();
    // Always fails with std::runtime_error("Biometric unavailable").
    QCoro::Task<> enable(QString accountText, QString deviceText);
    // Always false.
    QCoro::Task<bool> unlock();
    // Reads whether quick unlock is available; not queued.
    QCoro::Task<> initialize();
    // At once: counts the lock and drops any record opened by quick unlock.
    void lock();

Q_SIGNALS:
    void changed();

private:
    class Turn;
    friend class Turn;

    // Runs the body once every earlier operation has ended.
    template<typename T, typename... Args>
    QCoro::Task<T> serial(QCoro::Task<T> (BiometricSessionVault::*body)(Args...), Args... args);
    void finishTurn();

    QCoro::Task<std::optional<QString>> readNow();
    QCoro::Task<> writeNow(QString text);
    QCoro::Task<> clearSessionNow();
    QCoro::Task<> clearNow();
    QCoro::Task<> enableNow(QString accountText, QString deviceText);
    QCoro::Task<bool> unlockNow();

    SessionVault *m_nativeVault;
    BiometricTokenStore *m_tokenStore;
    bool m_unlockable = false;
    int m_lockCount = 0;
    std::optional<QString> m_unlockedRecord;
    // The chain: whether an operation is running and those waiting for their turn, oldest first.
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace korvath

#include "core/state/biometric_session_vault.h"

#include <QPointer>

#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace korvath {

// Waits until no other operation of the chain is running, then marks the chain busy.
class BiometricSessionVault::Turn
{
public:
    explicit Turn(BiometricSessionVault *vault) : m_vault(vault) {}

    bool await_ready() const noexcept
    {
        if (m_vault->m_busy)
            return false;
        m_vault->m_busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) const { m_vault->m_waiting.push_back(waiting); }
    void await_resume() const noexcept {}

private:
    BiometricSessionVault *m_vault;
};

BiometricSessionVault::BiometricSessionVault(SessionVault *nativeVault, BiometricTokenStore *tokenStore,
                                             QObject *parent)
    : QObject(parent), m_nativeVault(nativeVault), m_tokenStore(tokenStore)
{
}

template<typename T, typename... Args>
QCoro::Task<T> BiometricSessionVault::serial(QCoro::Task<T> (BiometricSessionVault::*body)(Args...), Args... args)
{
    // Tasks start at once, so the body is only called once it is this operation's turn.
    Turn turn(this);
    co_await turn;
    QPointer<BiometricSessionVault> self(this);
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    try {
        auto operation = (this->*body)(std::move(args)...);
        if constexpr (std::is_void_v<T>)
            co_await operation;
        else
            result.emplace(co_await operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        finishTurn();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

void BiometricSessionVault::finishTurn()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The chain stays busy and passes straight to the oldest waiting operation, resumed from
    // the event loop so that a long queue never nests.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> BiometricSessionVault::read()
{
    return serial(&BiometricSessionVault::readNow);
}

QCoro::Task<> BiometricSessionVault::write(QString text)
{
    return serial(&BiometricSessionVault::writeNow, std::move(text));
}

QCoro::Task<> BiometricSessionVault::clearSession()
{
    lock();
    return serial(&BiometricSessionVault::clearSessionNow);
}

QCoro::Task<> BiometricSessionVault::clear()
{
    lock();
    return serial(&BiometricSessionVault::clearNow);
}

QCoro::Task<> BiometricSessionVault::enable(QString accountText, QString deviceText)
{
    return serial(&BiometricSessionVault::enableNow, std::move(accountText), std::move(deviceText));
}

QCoro::Task<bool> BiometricSessionVault::unlock()
{
    return serial(&BiometricSessionVault::unlockNow);
}

QCoro::Task<> BiometricSessionVault::initialize()
{
    QPointer<BiometricSessionVault> self(this);
    auto probe = m_tokenStore->available();
    const bool available = co_await probe;
    if (!self)
        co_return;
    m_unlockable = available;
    Q_EMIT changed();
}

void BiometricSessionVault::lock()
{
    ++m_lockCount;
    m_unlockedRecord.reset();
}

QCoro::Task<std::optional<QString>> BiometricSessionVault::readNow()
{
    QPointer<BiometricSessionVault> self(this);
    auto native = m_nativeVault->read();
    std::optional<QString> text = co_await native;
    if (text || !self)
        co_return text;
    co_return std::exchange(m_unlockedRecord, std::nullopt);
}

QCoro::Task<> BiometricSessionVault::writeNow(QString text)
{
    auto native = m_nativeVault->write(std::move(text));
    co_await native;
}

QCoro::Task<> BiometricSessionVault::clearSessionNow()
{
    QPointer<BiometricSessionVault> self(this);
    auto native = m_nativeVault->clear();
    co_await native;
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> BiometricSessionVault::clearNow()
{
    QPointer<BiometricSessionVault> self(this);
    try {
        auto records = m_tokenStore->clear();
        co_await records;
    } catch (...) {
        // The remembered session is cleared whatever became of the records.
    }
    if (!self)
        co_return;
    std::exception_ptr failure;
    try {
        auto native = m_nativeVault->clear();
        co_await native;
    } catch (...) {
        failure = std::current_exception();
    }
    // The records are gone either way, so quick unlock is no longer on offer even when the
    // host kept the session text.
    if (self) {
        m_unlockable = false;
        Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BiometricSessionVault::enableNow(QString accountText, QString deviceText)
{
    Q_UNUSED(accountText)
    Q_UNUSED(deviceText)
    throw std::runtime_error("Biometric unavailable");
    co_return;
}

QCoro::Task<bool> BiometricSessionVault::unlockNow()
{
    co_return false;
}

} // namespace korvath

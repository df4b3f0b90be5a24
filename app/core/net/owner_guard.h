#pragma once

#include "core/net/portal_failure.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <utility>

namespace korvath {

// The object a member coroutine belongs to, looked at again after every wait. Its owner may
// delete it while a request, the vault or a proof is still pending; the coroutine then ends
// with the failure of a gone client and touches nothing of the object:
//
//     const OwnerGuard alive(this);
//     const QJsonValue data = co_await alive(read(...));
//
// While the object lives, a wait through the guard is the plain wait: the same value, the same
// failure. A handler that carries on after a failure calls rethrowIfGone() first.
class OwnerGuard
{
    template<typename T>
    class Awaiter;

public:
    explicit OwnerGuard(const QObject *owner) : m_owner(owner) {}

    bool gone() const { return m_owner.isNull(); }

    // Awaits the task; once the object has gone meanwhile, whether the task succeeded or not,
    // ends with the gone-client failure (which keeps the task's word that a write may have
    // been applied).
    template<typename T>
    Awaiter<T> operator()(QCoro::Task<T> &&task) const
    {
        return Awaiter<T>(std::move(task), m_owner);
    }

    // Inside a catch handler only: once the object is gone, what was caught goes on as it is
    // (after a wait through the guard, the gone-client failure itself).
    void rethrowIfGone() const
    {
        if (gone())
            throw;
    }

private:
    // The gone-client failure of a wait that ended, in whatever way, after the object went.
    [[noreturn]] static void fail(std::exception_ptr taskFailure);

    template<typename T>
    class Awaiter
    {
    public:
        Awaiter(QCoro::Task<T> &&task, QPointer<const QObject> owner)
            : m_task(std::move(task)), m_wait(std::as_const(m_task).operator co_await()), m_owner(std::move(owner))
        {
        }

        bool await_ready() { return m_wait.await_ready(); }
        void await_suspend(std::coroutine_handle<> awaiting) { m_wait.await_suspend(awaiting); }

        T await_resume()
        {
            if (m_owner)
                return m_wait.await_resume();
            std::exception_ptr taskFailure;
            try {
                static_cast<void>(m_wait.await_resume());
            } catch (...) {
                taskFailure = std::current_exception();
            }
            fail(taskFailure);
        }

    private:
        QCoro::Task<T> m_task;
        decltype(std::declval<const QCoro::Task<T> &>().operator co_await()) m_wait;
        QPointer<const QObject> m_owner;
    };

    QPointer<const QObject> m_owner;
};

} // namespace korvath

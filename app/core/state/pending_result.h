#pragma once

#include "core/state/abandon_scope.h"
#include "core/state/clock.h"
#include "core/channel/next_signal.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace korvath {

// Raised by a pending result whose time limit passed first.
class TimeLimitReached : public std::runtime_error
{
public:
    TimeLimitReached() : std::runtime_error("time limit reached") {}
};

// The value type of a task: T for QCoro::Task<T>.
template<typename Task>
struct PendingValue;
template<typename T>
struct PendingValue<QCoro::Task<T>>
{
    using Type = T;
};

// Announces that a pending result has settled.
class PendingNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void settled();
};

// A result on its way that any number of waiters share (a QCoro task can be awaited only
// once): the value or the failure of one task, optionally bounded on the application Clock.
// Copies share the one result.
template<typename T>
class Pending
{
public:
    Pending() = default;

    // Starts the task by calling `starter` and follows it. A result is shared by its waiters, so
    // the task belongs to a scope of its own that no caller's abandonment reaches. With a
    // limit, a task that has not ended by then fails the result with TimeLimitReached, and
    // what it started is abandoned.
    template<typename Start>
        requires std::same_as<std::invoke_result_t<Start &>, QCoro::Task<T>>
    static Pending start(Start &&starter, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        return startUnder(AbandonScope::detached(), starter, limit);
    }

    // The same under the given scope: abandoning it also abandons the task (a result only
    // its starter waits for, under AbandonScope::nested()).
    template<typename Start>
        requires std::same_as<std::invoke_result_t<Start &>, QCoro::Task<T>>
    static Pending startUnder(std::shared_ptr<AbandonScope> scope, Start &&starter,
                              std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        Pending pending;
        pending.m_state = std::make_shared<State>();
        if (limit) {
            ClockTimer *timer = Clock::current().createTimer(&pending.m_state->notifier);
            timer->setSingleShot(true);
            std::weak_ptr<State> weak = pending.m_state;
            // The waiters hear of the limit first; the abandoned task's own failure comes too late.
            QObject::connect(timer, &ClockTimer::timeout, &pending.m_state->notifier, [weak, scope] {
                const auto state = weak.lock();
                if (!state || state->done)
                    return;
                settle(state, std::nullopt, std::make_exception_ptr(TimeLimitReached()));
                scope->abandon();
            });
            timer->start(*limit);
        }
        drive(AbandonScope::within(scope, starter), pending.m_state);
        return pending;
    }

    static Pending ready(T value)
    {
        Pending pending;
        pending.m_state = std::make_shared<State>();
        settle(pending.m_state, std::move(value), nullptr);
        return pending;
    }

    static Pending failed(std::exception_ptr error)
    {
        Pending pending;
        pending.m_state = std::make_shared<State>();
        settle(pending.m_state, std::nullopt, std::move(error));
        return pending;
    }

    bool isValid() const { return bool(m_state); }
    bool isDone() const { return m_state && m_state->done; }
    bool hasValue() const { return m_state && m_state->value.has_value(); }
    bool hasError() const { return m_state && m_state->done && m_state->error; }
    // Only when hasValue().
    const T &value() const { return *m_state->value; }
    std::exception_ptr error() const { return m_state ? m_state->error : nullptr; }
    // Emits settled() once, when the result arrives; null for an invalid result.
    PendingNotifier *notifier() const { return m_state ? &m_state->notifier : nullptr; }

    // The value, or the failure rethrown; waiters each get a copy.
    QCoro::Task<T> wait() const { return waitOn(m_state); }

    bool operator==(const Pending &other) const { return m_state == other.m_state; }

private:
    struct State
    {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        PendingNotifier notifier;
    };

    static void settle(const std::shared_ptr<State> &state, std::optional<T> value, std::exception_ptr error)
    {
        if (state->done)
            return;
        state->done = true;
        state->value = std::move(value);
        state->error = std::move(error);
        Q_EMIT state->notifier.settled();
    }

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        settle(state, std::move(value), std::move(error));
    }

    static QCoro::Task<T> waitOn(std::shared_ptr<State> state)
    {
        if (!state)
            throw std::logic_error("waiting on no result");
        while (!state->done) {
            NextSignal wake(&state->notifier, &PendingNotifier::settled);
            co_await wake;
        }
        if (state->error)
            std::rethrow_exception(state->error);
        co_return T(*state->value);
    }

    std::shared_ptr<State> m_state;
};

// The value of the task `starter` starts, failing with TimeLimitReached when it takes longer than
// the limit; what the task started is then abandoned. The task belongs to the caller's scope:
// abandoning that abandons it too.
template<typename Start>
    requires requires { typename PendingValue<std::invoke_result_t<Start &>>::Type; }
auto withinLimit(Start &&starter, std::chrono::milliseconds limit)
{
    using T = typename PendingValue<std::invoke_result_t<Start &>>::Type;
    return Pending<T>::startUnder(AbandonScope::nested(), starter, limit).wait();
}

// The plain form, for a result shared with other waiters (a pending result's wait()): the
// limit ends this wait alone and abandons nothing.
template<typename T>
QCoro::Task<T> withinLimit(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    return withinLimit([&task] { return std::move(task); }, limit);
}

} // namespace korvath

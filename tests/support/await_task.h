#pragma once

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>

namespace korvath::test {

// Runs the event loop until the task ends and hands back its value or rethrows its exception.
// QCoro's own waitFor loses exceptions and then never returns.
namespace detail {

template<typename T>
struct TaskOutcome
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template<>
struct TaskOutcome<void>
{
    bool done = false;
    std::exception_ptr error;
};

// A free coroutine (not a capturing lambda) so its frame owns everything it touches.
template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, TaskOutcome<T> *outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = 30000)
{
    detail::TaskOutcome<T> outcome;
    detail::capture(std::move(task), &outcome);
    if (!outcome.done && !QTest::qWaitFor([&] { return outcome.done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace korvath::test

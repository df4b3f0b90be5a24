#pragma once

#include "escape_guard.h"
#include "wait_until.h"

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace korvath::test {

// Runs the event loop until the task ends and hands back its value or rethrows its exception.
// QCoro's own waitFor loses exceptions and then never returns.
// A wait that runs out fails the running test case at the line that waited and hands back an
// empty value, so the case's next check ends it and the program goes on with the next case. A
// task's exception that the case does not catch fails it at the line that waited
// (escape_guard.h).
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
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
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

// Outside a running case there is nothing to fail: the wait throws.
inline void ranOut(int timeoutMs, const CallSite &where)
{
    const QByteArray message = "the awaited task did not finish within " + QByteArray::number(timeoutMs) + " ms";
    if (!QTest::currentTestFunction())
        throw std::runtime_error(message.toStdString());
    QTest::qFail(message.constData(), where.file, where.line);
}

} // namespace detail

// A task left running while the test does other things (moves a fake clock, releases the
// server); result() waits for it.
template<typename T>
class Started
{
public:
    explicit Started(QCoro::Task<T> task) : m_outcome(std::make_shared<detail::TaskOutcome<T>>())
    {
        detail::capture(std::move(task), m_outcome);
    }

    bool done() const { return m_outcome->done; }

    T result(int timeoutMs = waitCapMs, CallSite where = CallSite::here())
    {
        if (!waitUntil([this] { return m_outcome->done; }, timeoutMs)) {
            detail::ranOut(timeoutMs, where);
            if constexpr (!std::is_void_v<T>)
                return T{};
            else
                return;
        }
        if (m_outcome->error)
            rethrowFromWait(m_outcome->error, where);
        if constexpr (!std::is_void_v<T>)
            return *m_outcome->value;
    }

private:
    std::shared_ptr<detail::TaskOutcome<T>> m_outcome;
};

template<typename T>
Started<T> start(QCoro::Task<T> task)
{
    return Started<T>(std::move(task));
}

template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = waitCapMs, CallSite where = CallSite::here())
{
    return Started<T>(std::move(task)).result(timeoutMs, where);
}

} // namespace korvath::test

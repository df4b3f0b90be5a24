/*
 * Turns a time limit that is reported by throwing into a bool: TimeLimitReached from withinLimit
 * becomes false, and a failure of the task itself passes through.
 */
#include "core/state/time_limit.h"

#include "core/state/pending_result.h"

namespace korvath {

namespace {

QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

} // namespace

QCoro::Task<bool> finishesWithin(std::function<QCoro::Task<>()> start, std::chrono::milliseconds limit)
{
    // The lambda's reference to start holds across the wait because start lives in this
    // coroutine's frame.
    QCoro::Task<bool> waiting = withinLimit([&start] { return finished(start()); }, limit);
    try {
        co_await waiting;
    } catch (const TimeLimitReached &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> finishesWithin(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    return finishesWithin([&task] { return std::move(task); }, limit);
}

} // namespace korvath

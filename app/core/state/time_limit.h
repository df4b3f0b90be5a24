#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace korvath {

// Waits at most `limit` on the application clock for the task `start` starts. Completes with
// true when the task finished in time (rethrowing its failure), false when the limit passed
// first; what the task started is then abandoned (see withinLimit).
QCoro::Task<bool> finishesWithin(std::function<QCoro::Task<>()> start, std::chrono::milliseconds limit);

// The plain form, for a task that is no request of its own caller (a shared operation, a local
// wait): it goes on when the limit passes and its late outcome is dropped.
QCoro::Task<bool> finishesWithin(QCoro::Task<> task, std::chrono::milliseconds limit);

} // namespace korvath

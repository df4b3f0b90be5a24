#pragma once

#include <QCoroTask>

#include <chrono>

namespace korvath {

// Waits for a task at most `limit` on the application clock. Completes with true when the task
// finished in time (rethrowing its failure), false when the limit passed first. The task is not
// cancelled: it goes on and its late outcome is dropped.
QCoro::Task<bool> finishesWithin(QCoro::Task<> task, std::chrono::milliseconds limit);

} // namespace korvath

/*
 * Lets many coroutines wait for one outcome: the first complete() fixes it, and later calls change
 * nothing.
 */
#include "core/state/shared_operation.h"

#include "core/channel/next_signal.h"

namespace korvath {

void SharedOperation::complete(std::exception_ptr error)
{
    if (m_done)
        return;
    m_done = true;
    m_error = std::move(error);
    Q_EMIT completed();
}

// Taken by value, so the waiting coroutine keeps the operation alive.
QCoro::Task<> SharedOperation::wait(std::shared_ptr<SharedOperation> operation)
{
    while (!operation->m_done) {
        NextSignal wake(operation.get(), &SharedOperation::completed);
        co_await wake;
    }
    if (operation->m_error)
        std::rethrow_exception(operation->m_error);
}

} // namespace korvath

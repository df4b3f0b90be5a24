#pragma once

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>

namespace korvath {

// One operation in flight that any number of callers wait for together (a QCoro task can be
// awaited only once). The first caller runs it; every waiter gets its outcome.
class SharedOperation : public QObject
{
    Q_OBJECT

public:
    bool isDone() const { return m_done; }
    void complete(std::exception_ptr error = nullptr);

    // Waits for the operation and rethrows its failure. Takes the operation by value so the
    // waiter keeps it alive.
    static QCoro::Task<> wait(std::shared_ptr<SharedOperation> operation);

Q_SIGNALS:
    void completed();

private:
    bool m_done = false;
    std::exception_ptr m_error;
};

} // namespace korvath

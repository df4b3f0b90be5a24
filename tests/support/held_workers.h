#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace korvath::test {

// Holds the process's only worker thread until released, so that work handed to a worker is
// still waiting while the test does something else. Released and the pool restored on every
// way out of the test.
class HeldWorkers
{
public:
    HeldWorkers() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([gate = m_gate] { gate->acquire(); });
    }

    ~HeldWorkers()
    {
        release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }

    HeldWorkers(const HeldWorkers &) = delete;
    HeldWorkers &operator=(const HeldWorkers &) = delete;

    void release()
    {
        if (!m_released)
            m_gate->release();
        m_released = true;
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_threads;
    bool m_released = false;
};

} // namespace korvath::test

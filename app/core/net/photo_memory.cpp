#include "core/net/photo_memory.h"

#include "core/state/heap_release.h"

#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace korvath {

PhotoMemory &PhotoMemory::instance()
{
    // A decoding's large buffers (coefficients, whole pictures) are freed on the worker that
    // decoded: mapped apart, they go back at once, whichever worker it was.
    static const bool apart = (releaseLargeBlocksAtOnce(largeBlockBytes), true);
    Q_UNUSED(apart);
    static PhotoMemory memory;
    return memory;
}

PhotoMemory::PhotoMemory(qint64 capacity) : m_capacity(capacity) {}

PhotoMemory::Share::~Share()
{
    if (m_memory)
        m_memory->give(m_bytes);
}

std::optional<PhotoMemory::Share> PhotoMemory::take(qint64 bytes, bool aloneWhenOver)
{
    bytes = std::max<qint64>(bytes, 0);
    const bool over = bytes > m_capacity;
    if (over && !aloneWhenOver)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    const quint64 ticket = m_nextTicket++;
    const auto mustWait = [&] {
        // In turn, so that a large decoding is not passed over for ever by small ones; one
        // larger than the budget waits for it to be whole.
        return ticket != m_serving || (over ? m_held > 0 : bytes > m_capacity - m_held);
    };
    if (mustWait()) {
        ++m_waiting;
        // A worker of the shared pool that sleeps here lends its place: the decoding it waits
        // for may be on another thread that hands Qt's scaling and conversion to that pool.
        QThreadPool *const pool = QThreadPool::globalInstance();
        const bool lent = pool->contains(QThread::currentThread());
        if (lent)
            pool->releaseThread();
        while (mustWait())
            m_turn.wait(&m_mutex);
        if (lent)
            pool->reserveThread();
        --m_waiting;
    }
    ++m_serving;
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    // The next in turn may fit beside this one.
    m_turn.wakeAll();
    return Share(this, bytes);
}

void PhotoMemory::give(qint64 bytes)
{
    bool release = false;
    {
        QMutexLocker lock(&m_mutex);
        m_held -= bytes;
        m_largeSinceRelease = m_largeSinceRelease || bytes >= releaseAfter;
        if (m_held == 0 && m_largeSinceRelease) {
            m_largeSinceRelease = false;
            ++m_releases;
            release = true;
        }
        m_turn.wakeAll();
    }
    // Outside the lock: the decodings waiting start meanwhile.
    if (release)
        releaseFreedHeap();
}

qint64 PhotoMemory::held() const
{
    QMutexLocker lock(&m_mutex);
    return m_held;
}

qint64 PhotoMemory::peakHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_peak;
}

void PhotoMemory::resetPeak()
{
    QMutexLocker lock(&m_mutex);
    m_peak = m_held;
}

int PhotoMemory::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

int PhotoMemory::releases() const
{
    QMutexLocker lock(&m_mutex);
    return m_releases;
}

} // namespace korvath

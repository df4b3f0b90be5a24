#include "core/net/photo_memory.h"

#include "core/state/heap_release.h"

#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace korvath {

PhotoMemory &PhotoMemory::instance()
{
    static PhotoMemory memory;
    return memory;
}

PhotoMemory::PhotoMemory(qint64 capacity) : m_capacity(capacity) {}

PhotoMemory::Share::~Share()
{
    if (m_memory)
        m_memory->give(m_bytes);
}

bool PhotoMemory::fits(qint64 bytes, bool over) const
{
    // One larger than the budget waits for it to be whole.
    return over ? m_held == 0 : bytes <= m_capacity - m_held;
}

void PhotoMemory::wakeNext()
{
    if (!m_line.empty() && fits(m_line.front()->bytes, m_line.front()->over))
        m_line.front()->turn.wakeOne();
}

std::optional<PhotoMemory::Share> PhotoMemory::take(qint64 bytes, bool aloneWhenOver)
{
    bytes = std::max<qint64>(bytes, 0);
    const bool over = bytes > m_capacity;
    if (over && !aloneWhenOver)
        return std::nullopt;
    if (QThreadPool::globalInstance()->contains(QThread::currentThread())) {
        qWarning("A photo decoding on a worker of Qt's shared pool is refused: decode on the decoder's pool");
        return std::nullopt;
    }
    QMutexLocker lock(&m_mutex);
    // In turn, so that a large decoding is not passed over for ever by small ones.
    if (!m_line.empty() || !fits(bytes, over)) {
        Waiter waiter{bytes, over, {}};
        m_line.push_back(&waiter);
        while (m_line.front() != &waiter || !fits(bytes, over)) {
            waiter.turn.wait(&m_mutex);
            ++m_wakeups;
        }
        m_line.pop_front();
    }
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    // The next in turn may fit beside this one.
    wakeNext();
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
        wakeNext();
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
    return int(m_line.size());
}

int PhotoMemory::releases() const
{
    QMutexLocker lock(&m_mutex);
    return m_releases;
}

int PhotoMemory::wakeups() const
{
    QMutexLocker lock(&m_mutex);
    return m_wakeups;
}

} // namespace korvath

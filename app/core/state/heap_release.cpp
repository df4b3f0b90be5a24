#include "core/state/heap_release.h"

#include "core/state/clock.h"

#include <QCoreApplication>

#include <malloc.h>

namespace korvath {

void releaseFreedHeap()
{
    malloc_trim(0);
}

void setProcessHeapSettings()
{
    mallopt(M_MMAP_THRESHOLD, heapMappedApartBytes);
    mallopt(M_TRIM_THRESHOLD, heapEndFreeBytes);
}

HeapRelease &HeapRelease::instance()
{
    static QPointer<HeapRelease> release;
    if (!release)
        release = new HeapRelease(QCoreApplication::instance());
    return *release;
}

HeapRelease::HeapRelease(QObject *parent) : QObject(parent) {}

void HeapRelease::releaseSoon()
{
    // A new timer of the current clock for each request: this object outlives the clock that
    // made the last one (tests install a clock of their own after start-up, and drop it).
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = Clock::current().createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &HeapRelease::release);
    m_timer->start(std::chrono::milliseconds(quietMs));
}

void HeapRelease::release()
{
    if (m_timer) {
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    ++m_releases;
    releaseFreedHeap();
}

} // namespace korvath

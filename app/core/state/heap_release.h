#pragma once

#include "core/state/clock.h"

#include <QObject>
#include <QPointer>

namespace korvath {

// Hands back to the system, now and from any thread, the memory the C library's allocator
// holds free: every arena, the picture decoders' included, and the whole free pages inside
// them, not only the free space at their ends.
void releaseFreedHeap();

// The client's allocator settings, for the whole process: set once by the start-up before it
// builds anything, and the same way by the benches and tests that measure memory. Blocks of at
// least heapMappedApartBytes (a photo decoding's coefficients, whole pictures) are mapped apart
// from the allocator's heaps and go back to the system the moment they are freed, on whatever
// thread, and a heap keeps no more than heapEndFreeBytes free at its end. Left to itself, the C
// library raises both bounds to the size of each large block it frees (up to 32 MiB and twice
// that): a worker thread's heap then keeps what a large picture's decoding freed at its end, where
// a release does not reach, and every heap keeps the replies' buffers freed below the new bound.
inline constexpr int heapMappedApartBytes = 4 * 1024 * 1024;
inline constexpr int heapEndFreeBytes = 128 * 1024;
void setProcessHeapSettings();

// Gives back to the system the memory the client has freed. The allocator keeps what a
// closed page (its widgets, its pictures' pixels, its texts) leaves free inside its heaps and
// hands it back only when asked; the client asks a moment after a page has gone and again
// once the start-up is over, when there is most to give back and nothing is drawing.
class HeapRelease : public QObject
{
    Q_OBJECT

public:
    static constexpr int quietMs = 1000;

    static HeapRelease &instance();

    // Asks for a release once the client has been quiet for a second (long enough for a
    // closed page to be deleted); requests close together make one release.
    void releaseSoon();
    bool isPending() const { return m_timer != nullptr; }
    // Releases made so far.
    int releases() const { return m_releases; }

private:
    explicit HeapRelease(QObject *parent);
    void release();

    QPointer<ClockTimer> m_timer;
    int m_releases = 0;
};

} // namespace korvath

#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <deque>
#include <optional>

namespace korvath {

// The memory every photo decoding in the process shares, whichever page or thread decodes.
// A decoding takes what its header says it will cost before the reader is given the bytes and
// gives it back when it ends. One that does not fit beside the decodings running waits its
// turn on its own thread, first come first served, and is woken only once its turn has come
// and it fits. One that would cost more than the whole budget is refused, unless it is the
// user's own file, which then waits until nothing else is decoding and runs alone. A
// decoding's large buffers, freed on whichever worker decoded, go back to the system as they
// are freed (the process maps them apart: setProcessHeapSettings), and after a large decoding
// the rest of what was freed goes back once no decoding is running.
//
// No decoding takes its share on a worker of Qt's shared pool (QThreadPool::globalInstance()):
// Qt hands a decoding's scaling and conversion to that pool's workers and waits for them, so
// a worker waiting here for that decoding would never be let go. Decodings run on the
// decoder's own pool (photoDecoderPool()).
class PhotoMemory
{
public:
    // What the decodings running at once take together, at most: beside the replies the photos
    // came in and the pictures kept, it keeps the client within 64 MiB of what it had however
    // many pages decode at once. A progressive photo of 12 megapixels sampled 4:2:0 fits.
    static constexpr qint64 defaultCapacity = 40 * 1024 * 1024;
    // A decoding of at least this much hands its freed memory back.
    static constexpr qint64 releaseAfter = 8 * 1024 * 1024;

    static PhotoMemory &instance();

    explicit PhotoMemory(qint64 capacity = defaultCapacity);
    PhotoMemory(const PhotoMemory &) = delete;
    PhotoMemory &operator=(const PhotoMemory &) = delete;

    // What one decoding holds; given back when it goes.
    class Share
    {
    public:
        Share(Share &&other) noexcept : m_memory(other.m_memory), m_bytes(other.m_bytes) { other.m_memory = nullptr; }
        Share &operator=(Share &&) = delete;
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;
        ~Share();
        qint64 bytes() const { return m_bytes; }

    private:
        friend class PhotoMemory;
        Share(PhotoMemory *memory, qint64 bytes) : m_memory(memory), m_bytes(bytes) {}
        PhotoMemory *m_memory;
        qint64 m_bytes;
    };

    // Takes `bytes`, waiting for its turn and for room; none when `bytes` is more than the
    // whole budget and `aloneWhenOver` is false, and none at once on a worker of Qt's shared
    // pool.
    std::optional<Share> take(qint64 bytes, bool aloneWhenOver = false);

    qint64 capacity() const { return m_capacity; }
    qint64 held() const;
    // The most held at once since the last reset.
    qint64 peakHeld() const;
    void resetPeak();
    // Decodings waiting for their turn now.
    int waiting() const;
    // Times the freed memory was handed back.
    int releases() const;
    // Times a waiting decoding was woken.
    int wakeups() const;

private:
    // A decoding waiting for its turn, on its own thread's stack.
    struct Waiter
    {
        qint64 bytes;
        bool over;
        QWaitCondition turn;
    };

    bool fits(qint64 bytes, bool over) const;
    // Wakes the first in line when it fits now, and no one else: the rest cannot go before it.
    void wakeNext();
    void give(qint64 bytes);

    const qint64 m_capacity;
    mutable QMutex m_mutex;
    std::deque<Waiter *> m_line;
    qint64 m_held = 0;
    qint64 m_peak = 0;
    int m_releases = 0;
    int m_wakeups = 0;
    bool m_largeSinceRelease = false;
};

} // namespace korvath

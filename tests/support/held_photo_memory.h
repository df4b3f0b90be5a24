#pragma once

#include "core/net/photo_memory.h"

#include <QSemaphore>
#include <QThread>

#include <memory>
#include <optional>

namespace korvath::test {

// A decoding on a thread of its own: takes its share of the memory (waiting its turn as a
// decoding does), then holds it until let go, or for `mostMs` at most, so that a test whose own
// thread ends up waiting behind it fails instead of hanging.
class HeldPhotoMemory
{
public:
    HeldPhotoMemory(PhotoMemory &memory, qint64 bytes, bool alone = false, int mostMs = 20000)
    {
        m_thread.reset(QThread::create([this, &memory, bytes, alone, mostMs] {
            std::optional<PhotoMemory::Share> share = memory.take(bytes, alone);
            m_took.release();
            m_done.tryAcquire(1, mostMs);
        }));
        m_thread->start();
    }
    ~HeldPhotoMemory()
    {
        letGo();
        m_thread->wait();
    }
    HeldPhotoMemory(const HeldPhotoMemory &) = delete;
    HeldPhotoMemory &operator=(const HeldPhotoMemory &) = delete;

    bool hasTaken() const { return m_took.available() > 0; }
    void letGo()
    {
        if (!m_let) {
            m_let = true;
            m_done.release();
        }
    }

private:
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_took;
    QSemaphore m_done;
    bool m_let = false;
};

} // namespace korvath::test

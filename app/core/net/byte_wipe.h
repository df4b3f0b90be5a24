#pragma once

#include <QByteArray>

#include <openssl/crypto.h>

namespace korvath {

// Sees each buffer wipeBytes zeroed, before it is freed (tests check the zeros through it).
using WipeWatch = void (*)(const char *data, qsizetype size);
inline WipeWatch &wipeWatch()
{
    static WipeWatch watch = nullptr;
    return watch;
}

// The room a QByteArray's bytes may fill from their start: its capacity counts from the
// allocation's start, which may lie before the bytes.
inline qsizetype roomFromStart(QByteArray &bytes)
{
    return bytes.capacity() - bytes.data_ptr().freeSpaceAtBegin();
}

// Overwrites bytes of a private file with zeros where they lie (its whole capacity, so bytes
// left past the end by a truncation go too) and empties the array. Copies
// of a QByteArray share one buffer: while another holder (a request in flight, a caller's own
// copy) still reads it, this holder only lets go of it, and the last holder to let go zeroes
// it; so every holder of private bytes lets go of them through here. (Detaching to zero a copy
// of its own would only make one more copy.) OPENSSL_cleanse is not removed by the optimiser
// as a store to memory about to be freed would be.
inline void wipeBytes(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached()) {
        OPENSSL_cleanse(bytes.data(), size_t(roomFromStart(bytes)));
        if (WipeWatch watch = wipeWatch())
            watch(bytes.constData(), bytes.size());
    }
    bytes.clear();
}

// Wipes the bytes when the scope ends, however it ends.
class WipedOnExit
{
public:
    explicit WipedOnExit(QByteArray &bytes) : m_bytes(bytes) {}
    ~WipedOnExit() { wipeBytes(m_bytes); }
    WipedOnExit(const WipedOnExit &) = delete;
    WipedOnExit &operator=(const WipedOnExit &) = delete;

private:
    QByteArray &m_bytes;
};

} // namespace korvath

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

// Overwrites the bytes of a private file with zeros and empties the array. The array is
// detached first: a copy still held elsewhere (a request in flight, a caller's own copy)
// belongs to its holder, who wipes it in turn. OPENSSL_cleanse is not removed by the
// optimiser as a store to memory about to be freed would be.
inline void wipeBytes(QByteArray &bytes)
{
    if (!bytes.isEmpty()) {
        bytes.detach();
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
        if (WipeWatch watch = wipeWatch())
            watch(bytes.constData(), bytes.size());
    }
    bytes.clear();
}

} // namespace korvath

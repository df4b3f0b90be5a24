#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace korvath::test {

// The number a field of /proc/self/status begins with ("VmRSS" in kB, "Threads"); -1 when it
// cannot be read.
inline double statusValue(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline double statusMiB(const char *field)
{
    const double kilobytes = statusValue(field);
    return kilobytes < 0 ? -1 : kilobytes / 1024.0;
}

// The threads the process has now; -1 when it cannot be read.
inline int processThreads()
{
    return int(statusValue("Threads"));
}

// Starts the resident high-water mark again from what is resident now.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Leaves `blocks` freed blocks of 3,000 bytes below one still in use, where the allocator keeps
// them (as a page's pictures are freed below what came after them); the block in use is freed
// when the returned pointer goes, however the test ends.
inline std::unique_ptr<char, decltype(&std::free)> strandFreedHeap(int blocks)
{
    std::vector<char *> freed;
    for (int i = 0; i < blocks; ++i) {
        auto *block = static_cast<char *>(std::malloc(3000));
        std::memset(block, 0x5a, 3000);
        freed.push_back(block);
    }
    std::unique_ptr<char, decltype(&std::free)> inUse(static_cast<char *>(std::malloc(3000)), &std::free);
    std::memset(inUse.get(), 0x5a, 3000);
    for (char *block : freed)
        std::free(block);
    return inUse;
}

} // namespace korvath::test

#include "core/state/heap_release.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace korvath;
using namespace korvath::test;

namespace {

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

class HeapReleaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freedMemoryGoesBackOnceTheClientIsQuiet();
    void aRequestOutlivesItsClock();
};

// What a closed page freed in the middle of the heap (below blocks still in use, where the
// allocator never gives it back by itself) goes back to the system a second after the last
// request; requests close together make one release.
void HeapReleaseTest::freedMemoryGoesBackOnceTheClientIsQuiet()
{
    FakeClock clock;
    FakeClock::Scope scope(clock);
    HeapRelease &release = HeapRelease::instance();
    const int before = release.releases();

    std::vector<char *> blocks;
    for (int i = 0; i < 16384; ++i) {
        auto *block = static_cast<char *>(std::malloc(3000));
        std::memset(block, 0x5a, 3000);
        blocks.push_back(block);
    }
    // Still held when the memory goes back; freed however the test ends.
    const std::unique_ptr<char, decltype(&std::free)> inUse(static_cast<char *>(std::malloc(3000)), &std::free);
    std::memset(inUse.get(), 0x5a, 3000);
    for (char *block : blocks)
        std::free(block);
    const double held = residentMiB();

    release.releaseSoon();
    clock.advance(std::chrono::milliseconds(600));
    release.releaseSoon();
    clock.advance(std::chrono::milliseconds(900));
    QVERIFY(release.isPending());
    QCOMPARE(release.releases(), before);
    clock.advance(std::chrono::milliseconds(200));
    QVERIFY(!release.isPending());
    QCOMPARE(release.releases(), before + 1);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator keeps what is freed in quarantine: only the C library's heap
    // gives memory back.
    QVERIFY2(residentMiB() < held - 30, qPrintable(QStringLiteral("%1 MiB before, %2 after").arg(held).arg(residentMiB())));
#else
    Q_UNUSED(held);
#endif
}

// The release is one object for the whole process, while clocks come and go (each test has its
// own): a request left pending under a clock that is gone is taken over by the current one.
void HeapReleaseTest::aRequestOutlivesItsClock()
{
    HeapRelease &release = HeapRelease::instance();
    const int before = release.releases();
    {
        FakeClock first;
        FakeClock::Scope scope(first);
        release.releaseSoon();
        QVERIFY(release.isPending());
    }
    FakeClock second;
    FakeClock::Scope scope(second);
    release.releaseSoon();
    second.advance(std::chrono::milliseconds(HeapRelease::quietMs + 1));
    QVERIFY(!release.isPending());
    QCOMPARE(release.releases(), before + 1);
}

KORVATH_TEST_GUILESS_MAIN(HeapReleaseTest)
#include "heap_release_test.moc"

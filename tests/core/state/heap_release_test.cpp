#include "core/state/heap_release.h"

#include "address_sanitizer.h"
#include "fake_clock.h"
#include "resident_memory.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;
using namespace korvath::test;

class HeapReleaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Memory is measured under the allocator's settings the client's start-up sets.
    void initTestCase() { setProcessHeapSettings(); }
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

    const auto inUse = strandFreedHeap(16384);
    const double held = statusMiB("VmRSS");

    release.releaseSoon();
    clock.advance(std::chrono::milliseconds(600));
    release.releaseSoon();
    clock.advance(std::chrono::milliseconds(900));
    QVERIFY(release.isPending());
    QCOMPARE(release.releases(), before);
    clock.advance(std::chrono::milliseconds(200));
    QVERIFY(!release.isPending());
    QCOMPARE(release.releases(), before + 1);
#if !KORVATH_ADDRESS_SANITIZER
    // AddressSanitizer's allocator keeps what is freed in quarantine: only the C library's heap
    // gives memory back.
    QVERIFY2(statusMiB("VmRSS") < held - 30, qPrintable(QStringLiteral("%1 MiB before, %2 after").arg(held).arg(statusMiB("VmRSS"))));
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

// The client's start-up as the host runs it (data/app.so's entry): the process is set up before
// anything is built, so what it sets holds however far the start-up then gets.
#include "address_sanitizer.h"
#include "core/state/app_config.h"
#include "core/state/heap_release.h"
#include "shell/root_view.h"

#include "test_main.h"

#include <QtTest>

#include <malloc.h>

#include <cstdlib>

using namespace korvath;

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

// Takes a block of `bytes` and frees it again; whether it was mapped apart from the allocator's
// heaps while it was held. The volatile pointer keeps the compiler from leaving the pair out.
bool takenMappedApart(std::size_t bytes)
{
    const std::size_t mapped = mallinfo2().hblks;
    void *volatile block = std::malloc(bytes);
    const bool apart = mallinfo2().hblks > mapped;
    std::free(block);
    return apart;
}

} // namespace

class StartUpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allocatorSettingsHoldFromTheStartUp();
};

// A start-up that stops at a server address that is not secure still leaves the allocator as the
// client runs it, whatever the process did before: after 16 MiB blocks are freed before and
// after it (each would raise the C library's bounds to its size), a block a little over the
// bound is still mapped apart, and freeing one a little under it, taken from the heap, gives
// the heap's end back.
void StartUpTest::allocatorSettingsHoldFromTheStartUp()
{
#if KORVATH_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer's allocator takes the C library's place: its settings say nothing here");
#endif
    // The host may have freed a large block before it loaded the client.
    static_cast<void>(takenMappedApart(16 * mebibyte));
    AppConfig config = AppConfig::current();
    config.apiOrigin = QStringLiteral("http://api.korvath.example");
    AppConfig::setCurrent(config);
    QCOMPARE(createRootView(QStringList(), nullptr), nullptr);

    QVERIFY(takenMappedApart(16 * mebibyte));
    QVERIFY(takenMappedApart(heapMappedApartBytes + mebibyte));
    QVERIFY(!takenMappedApart(heapMappedApartBytes - mebibyte));
    const std::size_t keptAtTheEnd = mallinfo2().keepcost;
    QVERIFY2(keptAtTheEnd < mebibyte, qPrintable(QStringLiteral("%1 bytes kept free at the heap's end").arg(keptAtTheEnd)));
}

KORVATH_TEST_MAIN(StartUpTest)
#include "start_up_test.moc"

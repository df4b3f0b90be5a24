// The memory every photo decoding shares: taken in turn, each waiting decoding woken only when
// it can go, refused or taken alone past the whole of it, never waited for on Qt's shared pool,
// and handed back after a large decoding.
#include "core/net/photo_memory.h"
#include "held_photo_memory.h"
#include "test_main.h"

#include <QtConcurrent>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

using namespace korvath;

using korvath::test::HeldPhotoMemory;

class PhotoMemoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodingsTakeTurns();
    void onlyTheNextInTurnWakes();
    void pastTheWholeOfIt();
    void theSharedPoolNeverWaits_data();
    void theSharedPoolNeverWaits();
    void aLargeDecodingHandsItsMemoryBack_data();
    void aLargeDecodingHandsItsMemoryBack();
};

// What does not fit beside the decodings running waits; those that come later wait behind it
// even when they would fit, so a large one is never passed over for ever.
void PhotoMemoryTest::decodingsTakeTurns()
{
    PhotoMemory memory(100);
    std::optional<PhotoMemory::Share> first = memory.take(60);
    QVERIFY(first);
    HeldPhotoMemory second(memory, 50);
    KORVATH_TRY_COMPARE(memory.waiting(), 1);
    HeldPhotoMemory third(memory, 10);
    KORVATH_TRY_COMPARE(memory.waiting(), 2);
    QVERIFY(!second.hasTaken() && !third.hasTaken());
    QCOMPARE(memory.held(), qint64(60));

    first.reset();
    KORVATH_TRY_VERIFY(second.hasTaken());
    KORVATH_TRY_VERIFY(third.hasTaken());
    QCOMPARE(memory.held(), qint64(60));
    QCOMPARE(memory.waiting(), 0);
    QVERIFY(memory.peakHeld() <= memory.capacity());
    second.letGo();
    third.letGo();
    KORVATH_TRY_COMPARE(memory.held(), qint64(0));
}

// Each waiting decoding is woken once, when its turn has come and it fits: not at every share
// given back or taken while others are ahead of it.
void PhotoMemoryTest::onlyTheNextInTurnWakes()
{
    constexpr int decodings = 20;
    PhotoMemory memory(100);
    std::optional<PhotoMemory::Share> first = memory.take(100);
    std::vector<std::unique_ptr<HeldPhotoMemory>> waiting;
    for (int index = 0; index < decodings; ++index) {
        waiting.push_back(std::make_unique<HeldPhotoMemory>(memory, 60));
        KORVATH_TRY_COMPARE(memory.waiting(), index + 1);
    }
    first.reset();
    for (const std::unique_ptr<HeldPhotoMemory> &decoding : waiting) {
        KORVATH_TRY_VERIFY(decoding->hasTaken());
        decoding->letGo();
    }
    KORVATH_TRY_COMPARE(memory.held(), qint64(0));
    QCOMPARE(memory.waiting(), 0);
    QCOMPARE(memory.wakeups(), decodings);
}

// More than the whole budget: a photo from outside is refused at once; the user's own file
// waits until nothing else decodes, runs alone, and what comes after waits for it.
void PhotoMemoryTest::pastTheWholeOfIt()
{
    PhotoMemory memory(100);
    QVERIFY(!memory.take(101));
    QCOMPARE(memory.held(), qint64(0));
    QCOMPARE(memory.waiting(), 0);

    std::optional<PhotoMemory::Share> running = memory.take(30);
    HeldPhotoMemory picked(memory, 150, true);
    KORVATH_TRY_COMPARE(memory.waiting(), 1);
    HeldPhotoMemory small(memory, 10);
    KORVATH_TRY_COMPARE(memory.waiting(), 2);
    running.reset();
    KORVATH_TRY_VERIFY(picked.hasTaken());
    QCOMPARE(memory.held(), qint64(150));
    QCOMPARE(memory.waiting(), 1);
    QVERIFY(!small.hasTaken());
    picked.letGo();
    KORVATH_TRY_VERIFY(small.hasTaken());
    KORVATH_TRY_COMPARE(memory.held(), qint64(10));
}

// No decoding waits on a worker of Qt's shared pool: a decoding holding the memory hands its
// scaling to that pool and waits for its workers. One asked for there is refused at once, with
// room for it or without, and nothing of it is held or waits.
void PhotoMemoryTest::theSharedPoolNeverWaits_data()
{
    QTest::addColumn<qint64>("held");
    QTest::newRow("room for it") << qint64(0);
    QTest::newRow("all of it held") << qint64(100);
}

void PhotoMemoryTest::theSharedPoolNeverWaits()
{
    QFETCH(qint64, held);
    PhotoMemory memory(100);
    std::optional<PhotoMemory::Share> running = memory.take(held);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("shared pool is refused")));
    QFuture<bool> taken = QtConcurrent::run([&memory] { return memory.take(10).has_value(); });
    const bool answered = test::waitUntil([&taken] { return taken.isFinished(); });
    running.reset();
    QVERIFY2(answered, "a worker of the shared pool waits for the memory");
    QVERIFY(!taken.result());
    QCOMPARE(memory.held(), qint64(0));
    QCOMPARE(memory.waiting(), 0);
}

void PhotoMemoryTest::aLargeDecodingHandsItsMemoryBack_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("releases");
    QTest::newRow("large") << PhotoMemory::releaseAfter << 1;
    QTest::newRow("small") << PhotoMemory::releaseAfter - 1 << 0;
}

// The freed memory goes back once the last decoding running ends, not while one still runs.
void PhotoMemoryTest::aLargeDecodingHandsItsMemoryBack()
{
    QFETCH(qint64, bytes);
    QFETCH(int, releases);
    PhotoMemory memory(4 * PhotoMemory::releaseAfter);
    std::optional<PhotoMemory::Share> large = memory.take(bytes);
    std::optional<PhotoMemory::Share> other = memory.take(1024);
    QVERIFY(large && other);
    large.reset();
    QCOMPARE(memory.releases(), 0);
    other.reset();
    QCOMPARE(memory.releases(), releases);
    // Nothing large since: the next end hands nothing back.
    memory.take(1024).reset();
    QCOMPARE(memory.releases(), releases);
}

KORVATH_TEST_GUILESS_MAIN(PhotoMemoryTest)
#include "photo_memory_test.moc"

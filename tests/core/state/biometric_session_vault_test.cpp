#include "core/state/biometric_session_vault.h"

#include "await_task.h"
#include "settings_test_doubles.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

namespace {

// A vault over logging stand-ins; the native vault and the token store share one log.
struct Fixture
{
    QStringList log;
    FakeSessionVault native{&log};
    FakeTokenStore tokens{&log};
    BiometricSessionVault vault{&native, &tokens};
};

QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class BiometricSessionVaultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clearQueuedBehindSlowReadRunsAfterIt();
    void failingWriteDoesNotBlockTheClearBehindIt();
    void mixedOperationsRunInCallOrder();
    void operationsNobodyAwaitsStillRunInOrder();
    void readFailureReachesItsCallerOnly();
    void clearings_data();
    void clearings();
    void clearsLockAtOnceEvenWhileQueued();
    void readWithoutTextAnswersNone();
    void writeDoesNotNotify();
    void initialize_data();
    void initialize();
    void quickUnlockIsNeverOffered();
};

void BiometricSessionVaultTest::clearQueuedBehindSlowReadRunsAfterIt()
{
    Fixture f;
    Gate readGate;
    f.native.text = QStringLiteral("remembered");
    f.native.readGate = &readGate;

    auto read = f.vault.read();
    auto clear = f.vault.clear();
    QVERIFY(waitUntil([&] { return readGate.waiting() == 1; }));
    spinEventLoop();
    QCOMPARE(f.log, QStringList{QStringLiteral("read>")});

    readGate.open();
    await(std::move(clear));
    QCOMPARE(await(std::move(read)), std::optional<QString>(QStringLiteral("remembered")));
    const QStringList expected{QStringLiteral("read>"), QStringLiteral("read<"), QStringLiteral("tokens>"),
                               QStringLiteral("tokens<"), QStringLiteral("clear>"), QStringLiteral("clear<")};
    QCOMPARE(f.log, expected);
    QVERIFY(!f.native.text);
}

void BiometricSessionVaultTest::failingWriteDoesNotBlockTheClearBehindIt()
{
    Fixture f;
    f.native.text = QStringLiteral("old");
    f.native.failWriteOf = QStringLiteral("new");

    auto write = f.vault.write(QStringLiteral("new"));
    auto clearSession = f.vault.clearSession();
    await(std::move(clearSession));
    QCOMPARE(errorOf([&] { await(std::move(write)); }), QStringLiteral("vault write failed"));
    const QStringList expected{QStringLiteral("write>"), QStringLiteral("write<"), QStringLiteral("clear>"),
                               QStringLiteral("clear<")};
    QCOMPARE(f.log, expected);
    QVERIFY(!f.native.text);
}

void BiometricSessionVaultTest::mixedOperationsRunInCallOrder()
{
    Fixture f;
    f.native.failWriteOf = QStringLiteral("refused");

    // All five asked for at once; each waits inside, none may overlap another.
    auto write = f.vault.write(QStringLiteral("first"));
    auto readBack = f.vault.read();
    auto refused = f.vault.write(QStringLiteral("refused"));
    auto clearSession = f.vault.clearSession();
    auto readAfterClear = f.vault.read();

    // Awaited out of order: each caller still gets its own outcome.
    QCOMPARE(await(std::move(readAfterClear)), std::nullopt);
    QCOMPARE(errorOf([&] { await(std::move(refused)); }), QStringLiteral("vault write failed"));
    QCOMPARE(await(std::move(readBack)), std::optional<QString>(QStringLiteral("first")));
    await(std::move(write));
    await(std::move(clearSession));

    const QStringList expected{QStringLiteral("write>"), QStringLiteral("write<"), QStringLiteral("read>"),
                               QStringLiteral("read<"),  QStringLiteral("write>"), QStringLiteral("write<"),
                               QStringLiteral("clear>"), QStringLiteral("clear<"), QStringLiteral("read>"),
                               QStringLiteral("read<")};
    QCOMPARE(f.log, expected);

    // The chain is idle again: a new operation runs straight away.
    await(f.vault.write(QStringLiteral("again")));
    QCOMPARE(f.native.text, std::optional<QString>(QStringLiteral("again")));
}

void BiometricSessionVaultTest::operationsNobodyAwaitsStillRunInOrder()
{
    Fixture f;
    f.native.text = QStringLiteral("old");
    f.native.failWriteOf = QStringLiteral("refused");
    // Started and dropped at once, the way sign-in and sign-out fire them.
    f.vault.write(QStringLiteral("refused"));
    f.vault.clearSession();
    f.vault.write(QStringLiteral("new"));
    QCOMPARE(await(f.vault.read()), std::optional<QString>(QStringLiteral("new")));
    const QStringList expected{QStringLiteral("write>"), QStringLiteral("write<"), QStringLiteral("clear>"),
                               QStringLiteral("clear<"), QStringLiteral("write>"), QStringLiteral("write<"),
                               QStringLiteral("read>"),  QStringLiteral("read<")};
    QCOMPARE(f.log, expected);
}

void BiometricSessionVaultTest::readFailureReachesItsCallerOnly()
{
    Fixture f;
    f.native.failRead = true;
    auto read = f.vault.read();
    auto write = f.vault.write(QStringLiteral("after"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(read)));
    await(std::move(write));
    QCOMPARE(f.native.text, std::optional<QString>(QStringLiteral("after")));
}

void BiometricSessionVaultTest::clearings_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("tokensFail");
    QTest::addColumn<bool>("nativeFails");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<bool>("unlockableAfter");
    QTest::addColumn<int>("notifications");

    const QStringList nativeOnly{QStringLiteral("clear>"), QStringLiteral("clear<")};
    const QStringList both{QStringLiteral("tokens>"), QStringLiteral("tokens<"), QStringLiteral("clear>"),
                           QStringLiteral("clear<")};
    QTest::newRow("session only") << false << false << false << nativeOnly << true << 1;
    QTest::newRow("session only, host fails") << false << false << true << nativeOnly << true << 0;
    QTest::newRow("full") << true << false << false << both << false << 1;
    QTest::newRow("full, records fail") << true << true << false << both << false << 1;
    QTest::newRow("full, host fails") << true << false << true << both << false << 1;
}

void BiometricSessionVaultTest::clearings()
{
    QFETCH(bool, full);
    QFETCH(bool, tokensFail);
    QFETCH(bool, nativeFails);
    QFETCH(QStringList, expectedLog);
    QFETCH(bool, unlockableAfter);
    QFETCH(int, notifications);

    Fixture f;
    f.tokens.isAvailable = true;
    await(f.vault.initialize());
    QVERIFY(f.vault.unlockable());
    f.native.text = QStringLiteral("remembered");
    f.tokens.failClear = tokensFail;
    f.native.failClear = nativeFails;

    QSignalSpy changed(&f.vault, &BiometricSessionVault::changed);
    auto clearing = full ? f.vault.clear() : f.vault.clearSession();
    if (nativeFails)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(clearing)));
    else
        await(std::move(clearing));

    QCOMPARE(f.log, expectedLog);
    QCOMPARE(f.native.text.has_value(), nativeFails);
    QCOMPARE(f.vault.unlockable(), unlockableAfter);
    QCOMPARE(changed.count(), notifications);
    QCOMPARE(f.vault.lockCount(), 1);
}

void BiometricSessionVaultTest::clearsLockAtOnceEvenWhileQueued()
{
    Fixture f;
    Gate readGate;
    f.native.readGate = &readGate;
    f.vault.lock();
    f.vault.lock();
    QCOMPARE(f.vault.lockCount(), 2);

    auto read = f.vault.read();
    auto clearSession = f.vault.clearSession();
    QCOMPARE(f.vault.lockCount(), 3);
    auto clear = f.vault.clear();
    QCOMPARE(f.vault.lockCount(), 4);
    QVERIFY(!f.log.contains(QStringLiteral("clear>")));

    readGate.open();
    await(std::move(clear));
    await(std::move(clearSession));
    await(std::move(read));
    QCOMPARE(f.vault.lockCount(), 4);
}

void BiometricSessionVaultTest::readWithoutTextAnswersNone()
{
    Fixture f;
    QCOMPARE(await(f.vault.read()), std::nullopt);
    f.native.text = QString();
    QCOMPARE(await(f.vault.read()), std::optional<QString>(QString()));
}

void BiometricSessionVaultTest::writeDoesNotNotify()
{
    Fixture f;
    QSignalSpy changed(&f.vault, &BiometricSessionVault::changed);
    await(f.vault.write(QStringLiteral("remembered")));
    QCOMPARE(f.native.text, std::optional<QString>(QStringLiteral("remembered")));
    QCOMPARE(changed.count(), 0);
}

void BiometricSessionVaultTest::initialize_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("fails");
    QTest::newRow("available") << true << false;
    QTest::newRow("unavailable") << false << false;
    QTest::newRow("probe fails") << true << true;
}

void BiometricSessionVaultTest::initialize()
{
    QFETCH(bool, available);
    QFETCH(bool, fails);
    Fixture f;
    f.tokens.isAvailable = available;
    f.tokens.failAvailable = fails;
    QSignalSpy changed(&f.vault, &BiometricSessionVault::changed);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(f.vault.initialize()));
        QVERIFY(!f.vault.unlockable());
        QCOMPARE(changed.count(), 0);
    } else {
        await(f.vault.initialize());
        QCOMPARE(f.vault.unlockable(), available);
        QCOMPARE(changed.count(), 1);
    }
}

void BiometricSessionVaultTest::quickUnlockIsNeverOffered()
{
    Fixture f;
    f.native.text = QStringLiteral("remembered");
    auto enable = f.vault.enable(QStringLiteral("account"), QStringLiteral("device"));
    auto unlock = f.vault.unlock();
    auto read = f.vault.read();
    QCOMPARE(errorOf([&] { await(std::move(enable)); }), QStringLiteral("Biometric unavailable"));
    QCOMPARE(await(std::move(unlock)), false);
    QCOMPARE(await(std::move(read)), std::optional<QString>(QStringLiteral("remembered")));
    QVERIFY(!f.vault.unlockable());
}

KORVATH_TEST_GUILESS_MAIN(BiometricSessionVaultTest)
#include "biometric_session_vault_test.moc"

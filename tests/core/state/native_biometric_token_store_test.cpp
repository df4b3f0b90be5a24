/*
 * Checks a token store against a keyring reached through QtKeychain: an absent entry reads as no
 * value, a stored text comes back unchanged, and clear() leaves the entry where it is. The tests
 * write and delete the entry through their own QtKeychain jobs, under the store's service and key,
 * and use the store for reading. The entry is deleted before the first test and after each one, so
 * every test starts without it.
 */
#include "core/state/native_biometric_token_store.h"

#include "await_task.h"
#include "throwaway_keyring.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QtTest>
#include <qt6keychain/keychain.h>

#include <stdexcept>

using namespace korvath;

namespace {

// Runs a job to its end and returns its error code; a job that never finishes becomes an exception
// instead of a hang.
QKeychain::Error finish(QKeychain::Job *job)
{
    // The callers keep their jobs on the stack, and a job that deleted itself after finishing
    // would free memory it does not own.
    job->setAutoDelete(false);
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!test::waitUntil([&done] { return done; }))
        throw std::runtime_error("the secure store did not answer");
    return job->error();
}

QKeychain::Error writeEntry(const QString &text)
{
    QKeychain::WritePasswordJob job(QString::fromLatin1(NativeBiometricTokenStore::service));
    job.setKey(QString::fromLatin1(NativeBiometricTokenStore::entry));
    job.setTextData(text);
    return finish(&job);
}

QKeychain::Error deleteEntry()
{
    QKeychain::DeletePasswordJob job(QString::fromLatin1(NativeBiometricTokenStore::service));
    job.setKey(QString::fromLatin1(NativeBiometricTokenStore::entry));
    return finish(&job);
}

} // namespace

// Runs against the throw-away Secret Service of scripts/test; it refuses to touch a keyring of
// a real home folder.
class NativeBiometricTokenStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void neverAvailable();
    void absentEntryReadsAsNone();
    void readsTheStoredEntry();
    void clearingStepLeavesTheEntry();
};

void NativeBiometricTokenStoreTest::initTestCase()
{
    // QFAIL leaves the function here, before the first delete, and QtTest then runs none of the
    // tests. This check must stay ahead of anything that touches the keyring.
    if (!test::insideThrowawayKeyring())
        QFAIL("needs the private D-Bus session and keyring of scripts/test");
    const auto error = deleteEntry();
    // Nothing to delete is as good as deleted; any other error means the keyring does not work.
    QVERIFY(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
}

void NativeBiometricTokenStoreTest::cleanup()
{
    const auto error = deleteEntry();
    QVERIFY(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
}

void NativeBiometricTokenStoreTest::neverAvailable()
{
    NativeBiometricTokenStore store;
    QCOMPARE(test::await(store.available()), false);
    QCOMPARE(writeEntry(QStringLiteral("record")), QKeychain::NoError);
    // Asked again with an entry in place: the answer is false either way.
    QCOMPARE(test::await(store.available()), false);
}

void NativeBiometricTokenStoreTest::absentEntryReadsAsNone()
{
    NativeBiometricTokenStore store;
    QVERIFY(!test::await(store.read()).has_value());
}

void NativeBiometricTokenStoreTest::readsTheStoredEntry()
{
    // Quotes and Persian letters show that the text survives the way through the keyring and back.
    const QString record = QStringLiteral("{\"account\":\"کاربر\",\"device\":\"d-1\"}");
    QCOMPARE(writeEntry(record), QKeychain::NoError);
    NativeBiometricTokenStore store;
    const auto read = test::await(store.read());
    QVERIFY(read.has_value());
    // Compared without printing: records never reach a log.
    QVERIFY(*read == record);

    // Another entry of the same service is not this store's.
    QVERIFY(deleteEntry() == QKeychain::NoError);
    QKeychain::WritePasswordJob other(QString::fromLatin1(NativeBiometricTokenStore::service));
    other.setKey(QStringLiteral("account-v2"));
    other.setTextData(record);
    QCOMPARE(finish(&other), QKeychain::NoError);
    QVERIFY(!test::await(store.read()).has_value());
    // cleanup() deletes only the store's own key, so this second entry has to be removed here or
    // it would stay for later tests.
    QKeychain::DeletePasswordJob dropOther(QString::fromLatin1(NativeBiometricTokenStore::service));
    dropOther.setKey(QStringLiteral("account-v2"));
    QCOMPARE(finish(&dropOther), QKeychain::NoError);
}

void NativeBiometricTokenStoreTest::clearingStepLeavesTheEntry()
{
    QCOMPARE(writeEntry(QStringLiteral("record")), QKeychain::NoError);
    NativeBiometricTokenStore store;
    test::await(store.clear());
    QVERIFY(test::await(store.read()).has_value());
}

KORVATH_TEST_GUILESS_MAIN(NativeBiometricTokenStoreTest)
#include "native_biometric_token_store_test.moc"

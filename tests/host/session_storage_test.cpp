#include "channel_rig.h"

#include "host/platform/sealed_box.h"
#include "test_main.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

namespace {

const QRegularExpression newIdentityForm(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));

constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QFileDevice::Permissions modeOf(const QString &path)
{
    // Only the Unix owner/group/other bits; Qt mirrors the owner bits into "user" ones.
    const auto all = QFileInfo(path).permissions();
    return all & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                  | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                  | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

QString textOfBytes(int bytes, QChar fill)
{
    const int width = QString(fill).toUtf8().size();
    return QString(bytes / width, fill) + QString(bytes % width, QLatin1Char('a'));
}

constexpr char childMarker[] = "KORVATH_STORAGE_TEST_WITHOUT_KEY_STORE";

} // namespace

// The four storage methods against the real Secret Service of scripts/test.
class SessionStorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void readWithoutSessionIsNullAndCreatesNothing();
    void writeThenReadGivesTheSameText_data();
    void writeThenReadGivesTheSameText();
    void writeKeepsFilesPrivate();
    void refusedWriteKeepsThePreviousSession_data();
    void refusedWriteKeepsThePreviousSession();
    void failedWriteKeepsThePreviousSession_data();
    void failedWriteKeepsThePreviousSession();
    void writeThatHitsTheDiskLimitKeepsThePreviousSession();
    void sizeLimitIsCheckedBeforeOpening_data();
    void sizeLimitIsCheckedBeforeOpening();
    void unreadableSessionIsAnErrorAndStays_data();
    void unreadableSessionIsAnErrorAndStays();
    void lostKeyMakesTheSessionUnreadableUntilTheNextWrite();
    void clearTwiceAnswersNullAndLeavesOtherFiles();
    void calledInOrderEvenWhileTheKeyStoreAnswers();
    void writeFinishesWhenTheChannelGoesMeanwhile();
    void withoutKeyStoreNothingIsStored();

    void newIdentityIsMadeOnceAndKept();
    void identityFileIsKeptOrRepaired_data();
    void identityFileIsKeptOrRepaired();
    void deletedIdentityIsRenewed();
    void identityFailuresAreStorageErrors_data();
    void identityFailuresAreStorageErrors();
};

void SessionStorageTest::initTestCase()
{
    if (qEnvironmentVariableIsSet(childMarker))
        return; // the child of withoutKeyStoreNothingIsStored has no key store by design
    if (!insideThrowawayKeyring())
        QFAIL("needs the private D-Bus session and keyring of scripts/test");
    QVERIFY(removeTestKey());
}

void SessionStorageTest::cleanup()
{
    if (!qEnvironmentVariableIsSet(childMarker))
        QVERIFY(removeTestKey());
}

void SessionStorageTest::readWithoutSessionIsNullAndCreatesNothing()
{
    ChannelRig rig;
    const Outcome read = rig.call(QStringLiteral("read"));
    QVERIFY(read.kind == Outcome::Kind::Success);
    QVERIFY(read.value.isNull());
    QVERIFY(!QFileInfo::exists(rig.dataHome()));
    QCOMPARE(rig.platform().unprotectCalls, 0);
}

void SessionStorageTest::writeThenReadGivesTheSameText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("session record") << QStringLiteral("{\"token\":\"t\",\"user\":7}");
    QTest::newRow("persian with half-space") << QStringLiteral("نشست کاربر ‌ذخیره‌شده ۱۴۰۳");
    QTest::newRow("emoji and nul") << QStringLiteral("a\u0000b \U0001F600");
    QTest::newRow("8192 ascii bytes") << textOfBytes(8192, QLatin1Char('x'));
    QTest::newRow("8192 bytes of persian") << textOfBytes(8192, QChar(0x06A9));
}

void SessionStorageTest::writeThenReadGivesTheSameText()
{
    QFETCH(QString, text);
    ChannelRig rig;
    const Outcome write = rig.call(QStringLiteral("write"), text);
    QVERIFY(write.kind == Outcome::Kind::Success);
    QVERIFY(write.value.isNull());

    // Sealed, never plain: the file is the format byte, nonce, ciphertext and tag.
    const QByteArray stored = readAll(rig.file(QStringLiteral("session.bin")));
    QCOMPARE(stored.size(), text.toUtf8().size() + SealedBox::overhead);
    if (text.size() > 4)
        QVERIFY(!stored.contains(text.toUtf8()));
    QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("session.tmp"))));

    const Outcome read = rig.call(QStringLiteral("read"));
    QVERIFY(read.kind == Outcome::Kind::Success);
    QCOMPARE(read.value.typeId(), int(QMetaType::QString));
    QCOMPARE(read.value.toString().toUtf8(), text.toUtf8());
}

void SessionStorageTest::writeKeepsFilesPrivate()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("record")).kind == Outcome::Kind::Success);
    // Every folder the write made is the user's alone, from the data folder down.
    QCOMPARE(modeOf(rig.dataHome()), ownerOnlyFolder);
    QCOMPARE(modeOf(rig.dataHome() + QStringLiteral("/Korvath")), ownerOnlyFolder);
    QCOMPARE(modeOf(rig.folder()), ownerOnlyFolder);
    QCOMPARE(modeOf(rig.file(QStringLiteral("session.bin"))), ownerOnlyFile);
}

void SessionStorageTest::refusedWriteKeepsThePreviousSession_data()
{
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("8193 ascii bytes") << QVariant(textOfBytes(8193, QLatin1Char('x')));
    QTest::newRow("8193 bytes with persian") << QVariant(textOfBytes(8193, QChar(0x06A9)));
    QTest::newRow("null") << QVariant();
    QTest::newRow("number") << QVariant(7);
    QTest::newRow("bytes") << QVariant(QByteArray("record"));
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("text"), QStringLiteral("record")}});
}

void SessionStorageTest::refusedWriteKeepsThePreviousSession()
{
    QFETCH(QVariant, argument);
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("old session")).kind == Outcome::Kind::Success);
    const int sealedBefore = rig.platform().protectCalls;

    const Outcome refused = rig.call(QStringLiteral("write"), argument);
    QVERIFY(refused.isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(refused.message, QStringLiteral("Secure session storage unavailable"));
    QCOMPARE(rig.platform().protectCalls, sealedBefore);
    QCOMPARE(rig.call(QStringLiteral("read")).value.toString(), QStringLiteral("old session"));
}

void SessionStorageTest::failedWriteKeepsThePreviousSession_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("folder cannot be made") << QStringLiteral("folder");
    QTest::newRow("key store unavailable") << QStringLiteral("key store");
    QTest::newRow("bytes do not reach the disk") << QStringLiteral("sync");
    QTest::newRow("move onto session.bin fails") << QStringLiteral("replace");
}

void SessionStorageTest::failedWriteKeepsThePreviousSession()
{
    QFETCH(QString, failure);
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("old session")).kind == Outcome::Kind::Success);
    const QByteArray before = readAll(rig.file(QStringLiteral("session.bin")));

    TestHostPlatform &platform = rig.platform();
    platform.failCreateFolder = failure == QLatin1String("folder");
    platform.keyStoreUnavailable = failure == QLatin1String("key store");
    platform.failSync = failure == QLatin1String("sync");
    platform.failReplace = failure == QLatin1String("replace");
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("new session")).isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(readAll(rig.file(QStringLiteral("session.bin"))), before);
    QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("session.tmp"))));

    platform.keyStoreUnavailable = false;
    QCOMPARE(rig.call(QStringLiteral("read")).value.toString(), QStringLiteral("old session"));
}

void SessionStorageTest::writeThatHitsTheDiskLimitKeepsThePreviousSession()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("old session")).kind == Outcome::Kind::Success);
    {
        const FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        const Outcome write = rig.call(QStringLiteral("write"), textOfBytes(8192, QLatin1Char('n')));
        QVERIFY(write.isError("SECURE_STORAGE_UNAVAILABLE"));
    }
    QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("session.tmp"))));
    QCOMPARE(rig.call(QStringLiteral("read")).value.toString(), QStringLiteral("old session"));
}

void SessionStorageTest::sizeLimitIsCheckedBeforeOpening_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expectedOpenings");
    QTest::newRow("32768 bytes are tried") << 32768 << 1;
    QTest::newRow("32769 bytes are refused unopened") << 32769 << 0;
}

void SessionStorageTest::sizeLimitIsCheckedBeforeOpening()
{
    QFETCH(int, size);
    QFETCH(int, expectedOpenings);
    ChannelRig rig;
    // A real key exists, so a refusal comes from the blob, not from a missing key.
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("record")).kind == Outcome::Kind::Success);
    QByteArray blob = QByteArray(size, '\x5a');
    blob[0] = SealedBox::format;
    QVERIFY(writeAll(rig.file(QStringLiteral("session.bin")), blob));

    QVERIFY(rig.call(QStringLiteral("read")).isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(rig.platform().unprotectCalls, expectedOpenings);
    QCOMPARE(readAll(rig.file(QStringLiteral("session.bin"))), blob);
}

void SessionStorageTest::unreadableSessionIsAnErrorAndStays_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("ciphertext byte flipped") << QStringLiteral("cipher");
    QTest::newRow("tag byte flipped") << QStringLiteral("tag");
    QTest::newRow("nonce byte flipped") << QStringLiteral("nonce");
    QTest::newRow("unknown format byte") << QStringLiteral("format");
    QTest::newRow("last byte cut off") << QStringLiteral("truncated");
    QTest::newRow("shorter than the envelope") << QStringLiteral("stub");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("plain text") << QStringLiteral("plain");
    QTest::newRow("sealed with another key") << QStringLiteral("foreign");
}

void SessionStorageTest::unreadableSessionIsAnErrorAndStays()
{
    QFETCH(QString, damage);
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("a remembered session")).kind == Outcome::Kind::Success);
    QByteArray blob = readAll(rig.file(QStringLiteral("session.bin")));
    const int cipherAt = 1 + SealedBox::nonceSize;
    if (damage == QLatin1String("cipher"))
        blob[cipherAt + 3] = char(blob[cipherAt + 3] ^ 0x01);
    else if (damage == QLatin1String("tag"))
        blob[blob.size() - 1] = char(blob[blob.size() - 1] ^ 0x80);
    else if (damage == QLatin1String("nonce"))
        blob[1] = char(blob[1] ^ 0x10);
    else if (damage == QLatin1String("format"))
        blob[0] = 2;
    else if (damage == QLatin1String("truncated"))
        blob.chop(1);
    else if (damage == QLatin1String("stub"))
        blob.truncate(SealedBox::overhead - 1);
    else if (damage == QLatin1String("empty"))
        blob.clear();
    else if (damage == QLatin1String("plain"))
        blob = QByteArrayLiteral("a remembered session");
    else if (damage == QLatin1String("foreign"))
        blob = *SealedBox::seal(*SealedBox::randomBytes(SealedBox::keySize), QByteArrayLiteral("a remembered session"));
    QVERIFY(writeAll(rig.file(QStringLiteral("session.bin")), blob));

    QVERIFY(rig.call(QStringLiteral("read")).isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(readAll(rig.file(QStringLiteral("session.bin"))), blob);
}

void SessionStorageTest::lostKeyMakesTheSessionUnreadableUntilTheNextWrite()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("first")).kind == Outcome::Kind::Success);
    QVERIFY(removeTestKey());

    // Reading never makes a key: the old blob stays unreadable and in place.
    const QByteArray blob = readAll(rig.file(QStringLiteral("session.bin")));
    QVERIFY(rig.call(QStringLiteral("read")).isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(readAll(rig.file(QStringLiteral("session.bin"))), blob);
    const auto lookup = test::await(SessionKeyStore::read(testKeyService()));
    QVERIFY(lookup.status == SessionKeyStore::Lookup::Status::Missing);

    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("second")).kind == Outcome::Kind::Success);
    QCOMPARE(rig.call(QStringLiteral("read")).value.toString(), QStringLiteral("second"));
}

void SessionStorageTest::clearTwiceAnswersNullAndLeavesOtherFiles()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("record")).kind == Outcome::Kind::Success);
    QVERIFY(writeAll(rig.file(QStringLiteral("session.tmp")), "stale"));
    const QString identity = rig.call(QStringLiteral("predictionIdentity")).value.toString();

    for (int round = 0; round < 2; ++round) {
        const Outcome clear = rig.call(QStringLiteral("clear"));
        QVERIFY(clear.kind == Outcome::Kind::Success);
        QVERIFY(clear.value.isNull());
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("session.bin"))));
    }
    QVERIFY(rig.call(QStringLiteral("read")).value.isNull());
    QCOMPARE(readAll(rig.file(QStringLiteral("session.tmp"))), QByteArray("stale"));
    QCOMPARE(rig.call(QStringLiteral("predictionIdentity")).value.toString(), identity);
}

void SessionStorageTest::calledInOrderEvenWhileTheKeyStoreAnswers()
{
    ChannelRig rig;
    // Sent back to back: "write" waits for the key store, the others wait behind it.
    auto write = test::start(rig.app().invokeMethod(QStringLiteral("write"), QStringLiteral("queued")));
    auto readAfterWrite = test::start(rig.app().invokeMethod(QStringLiteral("read")));
    auto clear = test::start(rig.app().invokeMethod(QStringLiteral("clear")));
    auto readAfterClear = test::start(rig.app().invokeMethod(QStringLiteral("read")));
    QVERIFY(write.result().isNull());
    QCOMPARE(readAfterWrite.result().toString(), QStringLiteral("queued"));
    QVERIFY(clear.result().isNull());
    QVERIFY(readAfterClear.result().isNull());
}

void SessionStorageTest::writeFinishesWhenTheChannelGoesMeanwhile()
{
    ChannelRig rig;
    auto write = test::start(rig.app().invokeMethod(QStringLiteral("write"), QStringLiteral("last words")));
    auto queued = test::start(rig.app().invokeMethod(QStringLiteral("read")));
    // The write is waiting for the key store when the window's content goes.
    QVERIFY(waitUntil([&rig] { return rig.platform().protectCalls == 1; }));
    const QString folder = rig.folder();
    rig.dropChannel();

    // The call in progress still finishes and is answered; the one behind it is answered too.
    QVERIFY(write.result().isNull());
    bool queuedRefused = false;
    try {
        queued.result();
    } catch (const PlatformException &) {
        queuedRefused = true; // taken by the handler, dropped with it
    } catch (const MissingPluginException &) {
        queuedRefused = true; // arrived after the handler had gone
    }
    QVERIFY(queuedRefused);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/session.bin")));
}

void SessionStorageTest::withoutKeyStoreNothingIsStored()
{
    if (qEnvironmentVariableIsSet(childMarker)) {
        // The child: no Secret Service on its bus, and no plain fallback either.
        ChannelRig rig;
        QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("record")).isError("SECURE_STORAGE_UNAVAILABLE"));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("session.bin"))));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral("session.tmp"))));
        QVERIFY(QDir(rig.folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(writeAll(rig.file(QStringLiteral("session.bin")), QByteArray(64, '\x01')));
        QVERIFY(rig.call(QStringLiteral("read")).isError("SECURE_STORAGE_UNAVAILABLE"));
        return;
    }
    QTemporaryDir bus;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus.filePath(QStringLiteral("none")));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                korvath::test::testClassArguments() << QStringLiteral("withoutKeyStoreNothingIsStored"));
    QVERIFY(child.waitForFinished(korvath::test::waitCapMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void SessionStorageTest::newIdentityIsMadeOnceAndKept()
{
    ChannelRig rig;
    const Outcome first = rig.call(QStringLiteral("predictionIdentity"));
    QVERIFY(first.kind == Outcome::Kind::Success);
    const QString identity = first.value.toString();
    QVERIFY2(newIdentityForm.match(identity).hasMatch(), qPrintable(identity));
    QCOMPARE(readAll(rig.file(QStringLiteral("prediction-id.txt"))), identity.toLatin1());
    QCOMPARE(modeOf(rig.file(QStringLiteral("prediction-id.txt"))), ownerOnlyFile);
    QCOMPARE(modeOf(rig.folder()), ownerOnlyFolder);
    QCOMPARE(rig.call(QStringLiteral("predictionIdentity")).value.toString(), identity);
}

void SessionStorageTest::identityFileIsKeptOrRepaired_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kept"); // empty: replaced by a new identity

    const QByteArray lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const QByteArray upper = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
    QTest::newRow("upper case") << upper << QString::fromLatin1(upper);
    QTest::newRow("lower case") << lower << QString::fromLatin1(lower);
    QTest::newRow("trailing line end") << QByteArray(upper + "\n") << QString::fromLatin1(upper);
    QTest::newRow("windows line end") << QByteArray(upper + "\r\n") << QString::fromLatin1(upper);
    QTest::newRow("leading white space") << QByteArray(" \t\n" + upper) << QString::fromLatin1(upper);
    QTest::newRow("second word ignored") << QByteArray(upper + " extra") << QString::fromLatin1(upper);
    QTest::newRow("35 characters") << upper.left(35) << QString();
    QTest::newRow("37 characters") << QByteArray(upper + "0") << QString();
    QTest::newRow("letter outside hexadecimal") << QByteArray(upper.left(35) + "G") << QString();
    QTest::newRow("braces") << QByteArray("{" + upper.mid(1, 34) + "}") << QString();
    QTest::newRow("36 bytes of persian") << QStringLiteral("کوروات").repeated(3).toUtf8() << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only white space") << QByteArray(" \n ") << QString();
}

void SessionStorageTest::identityFileIsKeptOrRepaired()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kept);
    ChannelRig rig;
    QVERIFY(writeAll(rig.file(QStringLiteral("prediction-id.txt")), content));

    const Outcome answer = rig.call(QStringLiteral("predictionIdentity"));
    QVERIFY(answer.kind == Outcome::Kind::Success);
    const QString identity = answer.value.toString();
    if (!kept.isEmpty()) {
        QCOMPARE(identity, kept);
        QCOMPARE(readAll(rig.file(QStringLiteral("prediction-id.txt"))), content);
    } else {
        QVERIFY2(newIdentityForm.match(identity).hasMatch(), qPrintable(identity));
        QCOMPARE(readAll(rig.file(QStringLiteral("prediction-id.txt"))), identity.toLatin1());
    }
    QCOMPARE(rig.call(QStringLiteral("predictionIdentity")).value.toString(), identity);
}

void SessionStorageTest::deletedIdentityIsRenewed()
{
    ChannelRig rig;
    const QString first = rig.call(QStringLiteral("predictionIdentity")).value.toString();
    QVERIFY(QFile::remove(rig.file(QStringLiteral("prediction-id.txt"))));
    const QString second = rig.call(QStringLiteral("predictionIdentity")).value.toString();
    QVERIFY(newIdentityForm.match(second).hasMatch());
    QVERIFY(second != first);
    QCOMPARE(rig.call(QStringLiteral("predictionIdentity")).value.toString(), second);
}

void SessionStorageTest::identityFailuresAreStorageErrors_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("no random identity") << QStringLiteral("identity");
    QTest::newRow("file not written") << QStringLiteral("sync");
    QTest::newRow("folder missing") << QStringLiteral("folder");
}

void SessionStorageTest::identityFailuresAreStorageErrors()
{
    QFETCH(QString, failure);
    ChannelRig rig;
    rig.platform().failIdentity = failure == QLatin1String("identity");
    rig.platform().failSync = failure == QLatin1String("sync");
    rig.platform().failCreateFolder = failure == QLatin1String("folder");
    QVERIFY(rig.call(QStringLiteral("predictionIdentity")).isError("SECURE_STORAGE_UNAVAILABLE"));

    rig.platform().failIdentity = rig.platform().failSync = rig.platform().failCreateFolder = false;
    const QString identity = rig.call(QStringLiteral("predictionIdentity")).value.toString();
    QVERIFY(newIdentityForm.match(identity).hasMatch());
}

KORVATH_TEST_MAIN(SessionStorageTest)
#include "session_storage_test.moc"

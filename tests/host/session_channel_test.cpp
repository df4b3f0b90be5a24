#include "channel_rig.h"
#include "test_main.h"

#include <QFileInfo>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

// The channel as a whole: which names it serves, in which order it tries them, and that every
// call gets its one answer.
class SessionChannelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void unknownNamesDependOnTheFolderLookup_data();
    void unknownNamesDependOnTheFolderLookup();
    void storageNamesFailWithoutTheFolder_data();
    void storageNamesFailWithoutTheFolder();
    void folderIsLookedUpForEveryStorageCall();
    void servicesAreTriedBeforeTheFolderLookup();
    void callsAreAnsweredInArrivalOrder();
    void anOpenDialogHoldsTheCallsBehindIt();
    void theChannelIsGoneWithItsOwner();
};

void SessionChannelTest::initTestCase()
{
    if (!insideThrowawayKeyring())
        QFAIL("needs the private D-Bus session and keyring of scripts/test");
}

void SessionChannelTest::cleanup()
{
    QVERIFY(removeTestKey());
}

void SessionChannelTest::unknownNamesDependOnTheFolderLookup_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("installationDeviceKey") << QStringLiteral("installationDeviceKey");
    QTest::newRow("read in upper case") << QStringLiteral("Read");
    QTest::newRow("write with a space") << QStringLiteral("write ");
    QTest::newRow("appinfo in lower case") << QStringLiteral("appinfo");
    QTest::newRow("a prefix of share") << QStringLiteral("shar");
}

void SessionChannelTest::unknownNamesDependOnTheFolderLookup()
{
    QFETCH(QString, method);
    ChannelRig rig;
    QVERIFY(rig.call(method).kind == Outcome::Kind::NotImplemented);
    QCOMPARE(rig.platform().folderLookups, 1);

    rig.platform().failFolderLookup = true;
    const Outcome failed = rig.call(method);
    QVERIFY(failed.isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(failed.message, QStringLiteral("Secure session storage unavailable"));
}

void SessionChannelTest::storageNamesFailWithoutTheFolder_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("predictionIdentity") << QStringLiteral("predictionIdentity") << QVariant();
    QTest::newRow("clear") << QStringLiteral("clear") << QVariant();
    QTest::newRow("read") << QStringLiteral("read") << QVariant();
    QTest::newRow("write") << QStringLiteral("write") << QVariant(QStringLiteral("record"));
}

void SessionChannelTest::storageNamesFailWithoutTheFolder()
{
    QFETCH(QString, method);
    QFETCH(QVariant, argument);
    ChannelRig rig;
    rig.platform().failFolderLookup = true;
    QVERIFY(rig.call(method, argument).isError("SECURE_STORAGE_UNAVAILABLE"));
    QCOMPARE(rig.platform().protectCalls + rig.platform().unprotectCalls, 0);
    QVERIFY(!QFileInfo::exists(rig.dataHome()));
}

void SessionChannelTest::folderIsLookedUpForEveryStorageCall()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("write"), QStringLiteral("one")).kind == Outcome::Kind::Success);
    // A lookup that starts failing afterwards fails the very next call: nothing was cached.
    rig.platform().failFolderLookup = true;
    QVERIFY(rig.call(QStringLiteral("read")).isError("SECURE_STORAGE_UNAVAILABLE"));
    rig.platform().failFolderLookup = false;
    QCOMPARE(rig.call(QStringLiteral("read")).value.toString(), QStringLiteral("one"));
    QCOMPARE(rig.platform().folderLookups, 3);
}

void SessionChannelTest::servicesAreTriedBeforeTheFolderLookup()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("appInfo")).kind == Outcome::Kind::Success);
    QVERIFY(rig.call(QStringLiteral("share"), QStringLiteral("https://example.org/")).isError("SHARE_UNAVAILABLE"));
    QCOMPARE(rig.platform().folderLookups, 0);
    QVERIFY(rig.call(QStringLiteral("clear")).kind == Outcome::Kind::Success);
    QCOMPARE(rig.platform().folderLookups, 1);
}

void SessionChannelTest::callsAreAnsweredInArrivalOrder()
{
    ChannelRig rig;
    // Storage calls that wait for the key store and services that answer at once, all sent
    // before any answer came back.
    QList<Started<QVariant>> calls;
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("write"), QStringLiteral("first"))));
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("read"))));
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("write"), QStringLiteral("second"))));
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("appInfo"))));
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("read"))));
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("clear"))));
    calls.append(test::start(rig.app().invokeMethod(QStringLiteral("read"))));

    QVERIFY(calls[0].result().isNull());
    QCOMPARE(calls[1].result().toString(), QStringLiteral("first"));
    QVERIFY(calls[2].result().isNull());
    QCOMPARE(calls[3].result().toMap().size(), 4);
    QCOMPARE(calls[4].result().toString(), QStringLiteral("second"));
    QVERIFY(calls[5].result().isNull());
    QVERIFY(calls[6].result().isNull());
}

void SessionChannelTest::anOpenDialogHoldsTheCallsBehindIt()
{
    ChannelRig rig;
    std::optional<Started<QVariant>> behind;
    bool answeredWhileOpen = true;
    rig.platform().dialogs.nextOpen = QStringLiteral("/tmp/photo.png");
    rig.platform().dialogs.whileOpen = [&] {
        // A modal dialog runs its own loop: calls keep arriving, and must wait for it.
        behind.emplace(test::start(rig.app().invokeMethod(QStringLiteral("appInfo"))));
        for (int pass = 0; pass < 50; ++pass)
            QCoreApplication::processEvents();
        answeredWhileOpen = behind->done();
    };
    QCOMPARE(rig.call(QStringLiteral("pickImage")).value, QVariant(QStringLiteral("/tmp/photo.png")));
    QVERIFY(behind);
    QVERIFY(!answeredWhileOpen);
    QCOMPARE(behind->result().toMap().value(QStringLiteral("build")), QVariant(59));
}

void SessionChannelTest::theChannelIsGoneWithItsOwner()
{
    ChannelRig rig;
    QVERIFY(rig.call(QStringLiteral("appInfo")).kind == Outcome::Kind::Success);
    rig.dropChannel();
    // Nobody serves the name any more: the messenger answers "not implemented" at once.
    QVERIFY(rig.call(QStringLiteral("appInfo")).kind == Outcome::Kind::NotImplemented);
}

KORVATH_TEST_MAIN(SessionChannelTest)
#include "session_channel_test.moc"

// The stand-in's one-shot corporate faults as the demo arms them (--fault <action>:<fault>): only
// for an action its routes have and a fault it plays. Anything else is refused at start with the
// known names, so a tester never believes the client met a fault that never fired. The same
// switch makes every picture trickle in (pictures:trickle) or come as a gzip bomb
// (pictures:gzip-bomb).
#include "sample_api.h"
#include "sample_corporate.h"
#include "test_main.h"
#include "test_paths.h"

#include <QtTest>

using namespace korvath::devserver;

class CorporateFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void armsOnlyWhatFires_data();
    void armsOnlyWhatFires();
    void switchArmsPicturesToo_data();
    void switchArmsPicturesToo();

private:
    std::unique_ptr<SampleApi> m_api;
};

void CorporateFaultsTest::initTestCase()
{
    // Loaded as the stand-in's main loads it before it reads --fault.
    m_api = std::make_unique<SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(m_api->load(&error), qPrintable(error));
}

void CorporateFaultsTest::armsOnlyWhatFires_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("action"); // whose faults are looked at
    QTest::addColumn<QString>("wrong");  // what the refusal names; empty: armed
    QTest::newRow("a save of an asset") << QStringLiteral("CorporateAssets/Save:500-before-apply")
                                        << QStringLiteral("CorporateAssets/Save") << QString();
    QTest::newRow("a photo list") << QStringLiteral("CorporateMember/AssetPhotos:tall-photos")
                                  << QStringLiteral("CorporateMember/AssetPhotos") << QString();
    QTest::newRow("an action the stand-in does not have")
        << QStringLiteral("CorporateAssets/SaveAsset:500-before-apply") << QStringLiteral("CorporateAssets/SaveAsset")
        << QStringLiteral("no corporate action is named CorporateAssets/SaveAsset");
    QTest::newRow("a fault it does not play") << QStringLiteral("CorporateAssets/Save:500") << QStringLiteral("CorporateAssets/Save")
                                              << QStringLiteral("no fault is named 500");
    QTest::newRow("no fault at all") << QStringLiteral("CorporateAssets/Save") << QStringLiteral("CorporateAssets/Save")
                                     << QStringLiteral("not of the shape <action>:<fault>");
}

void CorporateFaultsTest::armsOnlyWhatFires()
{
    QFETCH(QString, shape);
    QFETCH(QString, action);
    QFETCH(QString, wrong);
    CorporateStore &store = *m_api->corporate();
    const int before = store.pendingFaults(action);
    QString error;
    const bool armed = store.armFault(shape, &error);
    QCOMPARE(armed, wrong.isEmpty());
    QCOMPARE(store.pendingFaults(action), before + (armed ? 1 : 0));
    if (armed) {
        QVERIFY(error.isEmpty());
        return;
    }
    // What is wrong, then every name that would have fired.
    QVERIFY2(error.contains(wrong), qPrintable(error));
    const QStringList known = store.knownActions();
    QVERIFY(known.contains(QStringLiteral("CorporateAssets/Save")));
    QVERIFY(known.contains(QStringLiteral("Corporate/Challenge")));
    QVERIFY(!known.contains(QStringLiteral("CorporateAssets/SaveAsset")));
    QVERIFY2(error.contains(QStringLiteral("known actions: ") + known.join(QStringLiteral(", "))), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("known faults: ") + corporateFaultList().join(QStringLiteral(", "))), qPrintable(error));
    QCOMPARE(corporateFaultList().first(), QStringLiteral("500-before-apply"));
    QCOMPARE(corporateFaultList().size(), 14);
}

void CorporateFaultsTest::switchArmsPicturesToo_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("trickle");      // the pictures' pace afterwards
    QTest::addColumn<qint64>("inflateTo"); // what every picture inflates to afterwards; 0: plain
    QTest::addColumn<int>("corporate");    // faults armed for CorporateAssets/Save
    QTest::addColumn<QString>("wrong");    // what the refusal names; empty: armed
    QTest::newRow("pictures trickle") << QStringLiteral("pictures:trickle") << 1000 << qint64(0) << 0 << QString();
    QTest::newRow("pictures as gzip bombs")
        << QStringLiteral("pictures:gzip-bomb") << 0 << qint64(200) * 1024 * 1024 << 0 << QString();
    QTest::newRow("a corporate fault")
        << QStringLiteral("CorporateAssets/Save:500-before-apply") << 0 << qint64(0) << 1 << QString();
    QTest::newRow("a picture fault it does not play")
        << QStringLiteral("pictures:slow") << 0 << qint64(0) << 0 << QStringLiteral("no corporate action is named pictures");
}

void CorporateFaultsTest::switchArmsPicturesToo()
{
    QFETCH(QString, shape);
    QFETCH(int, trickle);
    QFETCH(qint64, inflateTo);
    QFETCH(int, corporate);
    QFETCH(QString, wrong);
    // A stand-in of its own: nothing armed before.
    SampleApi api(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(api.load(&error), qPrintable(error));
    QCOMPARE(api.armFault(shape, &error), wrong.isEmpty());
    QCOMPARE(api.picturesTrickle(), trickle);
    QCOMPARE(api.picturesInflateTo(), inflateTo);
    QCOMPARE(api.corporate()->pendingFaults(QStringLiteral("CorporateAssets/Save")), corporate);
    if (wrong.isEmpty()) {
        QVERIFY(error.isEmpty());
        return;
    }
    QVERIFY2(error.contains(wrong), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("known faults: ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("picture faults: pictures:trickle, pictures:gzip-bomb")), qPrintable(error));
}

KORVATH_TEST_GUILESS_MAIN(CorporateFaultsTest)
#include "corporate_faults_test.moc"

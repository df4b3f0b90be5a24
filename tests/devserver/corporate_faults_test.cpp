// The stand-in's one-shot corporate faults as the demo arms them (--fault <action>:<fault>): only
// for an action its routes have and a fault it plays. Anything else is refused at start with the
// known names, so a tester never believes the client met a fault that never fired.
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

KORVATH_TEST_GUILESS_MAIN(CorporateFaultsTest)
#include "corporate_faults_test.moc"

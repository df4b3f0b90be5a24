// Private files leaving the client: saving through the host under the fixed name. (The
// picker's checks are the kit's, tested with it.)
#include "core/channel/method_channel.h"
#include "core/net/portal_failure.h"
#include "corporate/corporate_private_files.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QtTest>

#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

// Every case gets its own PortalFixture, built in init and dropped in cleanup, so a host method
// registered by one test is gone before the next. saveNames calls the naming rule directly, while
// savingThroughTheHost follows whole saves through a scripted host and reads back the arguments it
// received.
class CorporateFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<PortalFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void saveNames_data();
    void saveNames();
    void savingThroughTheHost();

private:
    std::unique_ptr<PortalFixture> m_fixture;
};

void CorporateFilesTest::saveNames_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("name"); // empty: refused
    const QString pdf = u"application/pdf"_s;
    const QString sheet = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
    QTest::newRow("pdf of a document") << qint64(10) << u"d-1"_s << pdf << u"korvath-corporate-d-1.pdf"_s;
    QTest::newRow("png") << qint64(10) << u"A9"_s << u"image/png"_s << u"korvath-corporate-A9.png"_s;
    QTest::newRow("jpeg as jpg") << qint64(10) << u"p"_s << u"image/jpeg"_s << u"korvath-corporate-p.jpg"_s;
    // 32 * 1024 * 1024 is 33554432 bytes, so the limit is inclusive: this size gets a name and the
    // next row, one byte larger, is refused.
    QTest::newRow("spreadsheet at 32 MiB") << qint64(33554432) << u"finance"_s << sheet << u"korvath-corporate-finance.xlsx"_s;
    QTest::newRow("over 32 MiB") << qint64(33554433) << u"finance"_s << sheet << QString();
    QTest::newRow("empty") << qint64(0) << u"d-1"_s << pdf << QString();
    QTest::newRow("webp is not saved") << qint64(10) << u"d-1"_s << u"image/webp"_s << QString();
    QTest::newRow("type with parameters") << qint64(10) << u"d-1"_s << u"application/pdf; x=1"_s << QString();
    QTest::newRow("underscore") << qint64(10) << u"d_1"_s << pdf << QString();
    QTest::newRow("slash") << qint64(10) << u"../d"_s << pdf << QString();
    // Catches a pattern whose end anchor also matches before a final line break: "d-1" is accepted
    // above, so "d-1\n" must still be refused.
    QTest::newRow("final line break") << qint64(10) << u"d-1\n"_s << pdf << QString();
    QTest::newRow("empty id") << qint64(10) << QString() << pdf << QString();
    QTest::newRow("Persian digits") << qint64(10) << u"۱۲"_s << pdf << QString();
}

void CorporateFilesTest::saveNames()
{
    QFETCH(qint64, size);
    QFETCH(QString, id);
    QFETCH(QString, mime);
    QFETCH(QString, name);
    const std::optional<QString> given = corporateSaveName(size, id, mime);
    // A refusal is compared as an empty string, so an absent name and an empty one look alike
    // here.
    QCOMPARE(given.value_or(QString()), name);
}

void CorporateFilesTest::savingThroughTheHost()
{
    QVariantMap asked;
    QVariant answer = true;
    bool refuse = false;
    // The handler captures the locals by reference. Changing answer or refuse later therefore
    // steers the next call without registering again, and asked holds the arguments of the latest
    // call.
    m_fixture->hostMethods.insert(u"saveFile"_s, [&](const MethodCall &call, const MethodResult &result) {
        asked = call.arguments.toMap();
        if (refuse)
            result.error(u"SAVE_UNAVAILABLE"_s, u"Save unavailable"_s);
        else
            result.success(answer);
    });
    const QByteArray pdf("%PDF-1.7 body");
    QCOMPARE(await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s)), true);
    QCOMPARE(asked.value(u"filename"_s).toString(), u"korvath-corporate-d-1.pdf"_s);
    QCOMPARE(asked.value(u"mime"_s).toString(), u"application/pdf"_s);
    QCOMPARE(asked.value(u"bytes"_s).toByteArray(), pdf);

    // A cancelled dialog, and a host that answers nothing, are no saved file.
    answer = false;
    QCOMPARE(await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s)), false);
    answer = QVariant();
    QCOMPARE(await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s)), false);

    // The host's own failure reaches the caller unchanged.
    refuse = true;
    // Stays empty when nothing is thrown, so the comparison after the try also catches a failure
    // that was swallowed.
    QString code;
    try {
        await(saveCorporateFile(pdf, u"d-1"_s, u"application/pdf"_s));
    } catch (const PlatformException &failure) {
        code = failure.code;
    }
    QCOMPARE(code, u"SAVE_UNAVAILABLE"_s);

    // Refused before the host is asked.
    asked.clear();
    QString refused;
    try {
        await(saveCorporateFile(pdf, u"d_1"_s, u"application/pdf"_s));
    } catch (const PortalFailure &failure) {
        refused = failure.userMessage();
        // The id is rejected before anything is sent, so the failure must not claim that the save
        // may have happened.
        QVERIFY(!failure.outcomeUnknown());
    }
    QCOMPARE(refused, u"فایل دریافتی معتبر نیست."_s);
    QVERIFY(asked.isEmpty());
}

KORVATH_TEST_MAIN(CorporateFilesTest)
#include "corporate_files_test.moc"

// A row whose wait runs out fails alone: the rows after it and the functions after its function
// still run and report. CTest runs this class with a cap of half a second and expects each of
// the five rows of rowsFailAlone to fail at its wait, with its message. The limit Qt Test puts
// on a test function is checked against the cap for the limits CTest gives.
#include "test_main.h"
#include "wait_until.h"

#include <QtTest>

using korvath::test::functionTimeoutMs;
using korvath::test::waitCapMs;
using namespace Qt::StringLiterals;

namespace {

// The rows of a table whose waits all run out; five reached Qt Test's own five minutes.
constexpr int failingRows = 5;

} // namespace

class WaitCapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFailAlone_data()
    {
        QTest::addColumn<QString>("answer");
        const char *rows[failingRows] = {"first", "second", "third", "fourth", "fifth"};
        for (const char *row : rows)
            QTest::newRow(row) << QString::fromLatin1(row);
    }

    void rowsFailAlone()
    {
        QFETCH(QString, answer);
        ++m_rowsRun;
        // Nothing ever gives this row its answer.
        const QString given;
        KORVATH_TRY_VERIFY2(given == answer, qPrintable(u"the %1 row's answer never came"_s.arg(answer)));
    }

    void everyRowRan() { QCOMPARE(m_rowsRun, failingRows); }

    // Above the rows of a table that fail one after another, up to what CTest allows the program,
    // and below that limit, so that a hang still meets Qt's watchdog with its stack trace.
    void functionTimeoutAgreesWithTheCap_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("capMs");
        QTest::newRow("a test of CTest's") << 600'000 << 60'000;
        QTest::newRow("a sanitised tree's") << 4 * 600'000 << 60'000;
        QTest::newRow("this test's") << 600'000 << 500;
    }

    void functionTimeoutAgreesWithTheCap()
    {
        QFETCH(int, limitMs);
        QFETCH(int, capMs);
        const int timeout = functionTimeoutMs(limitMs, capMs);
        QCOMPARE_GE(timeout, failingRows * capMs + capMs);
        QCOMPARE_LT(timeout, limitMs);
        // Room for the stack trace before CTest's limit ends the program.
        QCOMPARE_GE(limitMs - timeout, capMs);
    }

    // What Qt Test reads in this very run: set by the program from the limit CTest gave it.
    void functionTimeoutIsSet()
    {
        bool set = false;
        const int timeout = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &set);
        QVERIFY2(set, "Qt Test keeps its own five minutes, which five waits that run out use up");
        bool given = false;
        const int limitSeconds = qEnvironmentVariableIntValue("KORVATH_TEST_TIME_LIMIT_S", &given);
        QVERIFY2(given, "run by CTest, which gives the program its limit");
        QCOMPARE(timeout, functionTimeoutMs(limitSeconds * 1000, waitCapMs));
    }

private:
    int m_rowsRun = 0;
};

KORVATH_TEST_GUILESS_MAIN(WaitCapTest)
#include "wait_cap_test.moc"

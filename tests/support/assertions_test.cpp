// A tree built to find faults runs with Q_ASSERT compiled in. A failed assertion is a fatal
// message; here its handler says so and ends the program quietly (an abort would read as a
// crash). The CTest entry expects the assertion's report; a build type or flag that compiles
// assertions out (NDEBUG, QT_NO_DEBUG) reaches the test's own failure instead.
#include "test_main.h"

#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

void endAtTheAssertion(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace

class AssertionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedAssertionIsFatal()
    {
        // Read at run time, so that no compiler folds the check away with its branch.
        const bool holds = qEnvironmentVariableIsSet("KORVATH_ASSERTIONS_HOLD");
        const QtMessageHandler previous = qInstallMessageHandler(endAtTheAssertion);
        Q_ASSERT_X(holds, "assertions", "compiled in");
        qInstallMessageHandler(previous);
        QFAIL("assertions are compiled out of this tree");
    }
};

KORVATH_TEST_MAIN(AssertionsTest)
#include "assertions_test.moc"

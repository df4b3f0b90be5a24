#pragma once

// A test program holds the test classes of one folder, each compiled from its own file; a class
// runs by its file's name: <program> <name> [Qt Test's arguments], and <program> <name>
// -functions lists its test functions. A program of one class runs it without the name. Run by
// hand, a program gives itself what CTest gives every test (offscreen, motion reduced) where its
// environment does not say otherwise; however started, it runs in a home of its own (own_home.h). KORVATH_TEST_MAIN and KORVATH_TEST_GUILESS_MAIN stand where
// Qt's QTEST_MAIN and QTEST_GUILESS_MAIN would, and set the application up the same way. An
// exception a test function or an event handler throws fails that function, and the next one
// runs (escape_guard.h).

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <vector>

#include "escape_guard.h"
// The capped KORVATH_TRY_* of every test class.
#include "wait_until.h"

namespace korvath::test {

using TestClassRun = int (*)(int argc, char **argv);

// Adds the class of `file` (a path; its name without ".cpp" names the class) to the program.
bool registerTestClass(const char *file, TestClassRun run);

// Given to the program before a test function's name, this runs the same test class again (as a
// child process started from applicationFilePath()).
QStringList testClassArguments();

// Each class keeps the application name a program of its own would have, so classes of one
// program running side by side keep their settings and data apart.
void nameTestApplication();

// Qt Test ends the program when its watchdog finds a test function running past
// QTEST_FUNCTION_TIMEOUT (five minutes unless set), and so hides every row and function after it.
// Qt 6.4's watchdog misses the end of a row, or of a function, that the next one follows at once,
// so one count may run across many rows and functions, up to the class's whole run: five rows
// whose waits each ran out used its five minutes. The limit is therefore the one CTest gives the
// program (`limitMs`) less one cap, above any number of rows that fail alone within it; a hang
// still meets the watchdog, whose stack trace comes before CTest ends the program.
// Every program sets QTEST_FUNCTION_TIMEOUT so unless the environment sets it, for the limit that
// CTest passes in KORVATH_TEST_TIME_LIMIT_S, or CTest's usual ten caps when run by hand.
int functionTimeoutMs(int limitMs, int capMs);

// The arguments as Qt Test sees them: a class named on the command line follows the program's
// name in the first, so that Qt Test's usage and hints ("<program> -functions lists all
// available test functions") name what runs the class. Ends with a null, as argv does.
std::vector<char *> qtTestArguments(int argc, char **argv);

template<typename TestObject, typename Application>
int runTestClass(int argc, char **argv, const char *file)
{
    QTest::Internal::callInitMain<TestObject>();
    GuardedApplication<Application> app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    nameTestApplication();
    GuardedTest<TestObject> test;
    QTest::setMainSourcePath(file, QT_TESTCASE_BUILDDIR);
    std::vector<char *> arguments = qtTestArguments(argc, argv);
    return QTest::qExec(&test, argc, arguments.data());
}

} // namespace korvath::test

#define KORVATH_TEST_CLASS_WITH(TestObject, Application)                                                               \
    [[maybe_unused]] static const bool korvath_test_class_##TestObject = ::korvath::test::registerTestClass(           \
        __FILE__, [](int argc, char **argv) { return ::korvath::test::runTestClass<TestObject, Application>(argc, argv, __FILE__); });

#define KORVATH_TEST_MAIN(TestObject) KORVATH_TEST_CLASS_WITH(TestObject, QApplication)
#define KORVATH_TEST_GUILESS_MAIN(TestObject) KORVATH_TEST_CLASS_WITH(TestObject, QCoreApplication)

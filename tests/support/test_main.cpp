#include "test_main.h"

#include "own_home.h"
#include "wait_until.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace korvath::test {

namespace {

struct TestClass
{
    std::string name;
    TestClassRun run;
};

std::vector<TestClass> &testClasses()
{
    static std::vector<TestClass> classes;
    return classes;
}

// The class running, and whether it was named on the command line.
const TestClass *running = nullptr;
bool named = false;

std::string nameOfFile(const char *file)
{
    std::string name(file);
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool registerTestClass(const char *file, TestClassRun run)
{
    testClasses().push_back(TestClass{nameOfFile(file), run});
    return true;
}

QStringList testClassArguments()
{
    if (!running || !named)
        return {};
    return {QString::fromStdString(running->name)};
}

void nameTestApplication()
{
    if (running && testClasses().size() > 1)
        QCoreApplication::setApplicationName(QCoreApplication::applicationName() + u'_'
                                             + QString::fromStdString(running->name));
}

int functionTimeoutMs(int limitMs, int capMs)
{
    return limitMs - capMs;
}

namespace {

void agreeFunctionTimeoutWithWaits()
{
    if (qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        return;
    bool given = false;
    const qint64 limitSeconds = qEnvironmentVariableIntValue("KORVATH_TEST_TIME_LIMIT_S", &given);
    const qint64 limitMs = given && limitSeconds > 0 ? limitSeconds * 1000 : qint64(10) * waitCapMs;
    const int timeout = functionTimeoutMs(int(qMin<qint64>(limitMs, std::numeric_limits<int>::max())), waitCapMs);
    if (timeout > 0)
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(timeout));
}

// What CTest gives every test (tests/CMakeLists.txt), for a program run by hand: without it the
// shell's start-up cover, which waits for its motion to end, never lifts offscreen.
void giveTheEnvironmentOfCTest()
{
    const QList<QByteArray> settings = QByteArray(KORVATH_TEST_ENVIRONMENT).split(' ');
    for (const QByteArray &setting : settings) {
        const qsizetype equals = setting.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray name = setting.left(equals);
        if (!qEnvironmentVariableIsSet(name.constData()))
            qputenv(name.constData(), setting.mid(equals + 1));
    }
}

} // namespace

std::vector<char *> qtTestArguments(int argc, char **argv)
{
    std::vector<char *> arguments(argv, argv + argc);
    if (running && named && !arguments.empty()) {
        static std::string invocation;
        invocation = std::string(arguments.front()) + ' ' + running->name;
        arguments.front() = invocation.data();
    }
    arguments.push_back(nullptr);
    return arguments;
}

} // namespace korvath::test

int main(int argc, char **argv)
{
    using namespace korvath::test;
    const OwnHome home;
    if (!home.made())
        return 1;
    giveTheEnvironmentOfCTest();
    agreeFunctionTimeoutWithWaits();
    const std::vector<TestClass> &classes = testClasses();
    if (argc > 1) {
        for (const TestClass &candidate : classes) {
            if (candidate.name == argv[1]) {
                running = &candidate;
                named = true;
                break;
            }
        }
    }
    if (!running && classes.size() == 1)
        running = &classes.front();
    if (!running) {
        std::fprintf(stderr,
                     "Usage: %s <test class> [Qt Test arguments]\n"
                     "       %s <test class> -functions lists the class's test functions\n"
                     "Test classes:\n",
                     argv[0], argv[0]);
        for (const TestClass &candidate : classes)
            std::fprintf(stderr, "  %s\n", candidate.name.c_str());
        return 2;
    }
    if (named) {
        // Qt Test sees the program's name and what follows the class's.
        argv[1] = argv[0];
        return running->run(argc - 1, argv + 1);
    }
    return running->run(argc, argv);
}

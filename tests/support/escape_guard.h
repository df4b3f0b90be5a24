#pragma once

// Qt Test reports an exception that leaves a test function and then ends the whole program
// (std::terminate), and one thrown from an event handler unwinds through the event loop into
// whatever waited. Here either fails the running test function, saying what was thrown, and the
// program goes on with the next function: the test object's slots are called through a guard
// (GuardedTest), and so is every event the main thread delivers (GuardedApplication).

#include <QEvent>
#include <QObject>
#include <QMetaObject>

#include <exception>

namespace korvath::test {

// Where a wait was written, taken at the caller as std::source_location would be; clang 14 has
// no std::source_location.
struct CallSite
{
    const char *file;
    int line;

    static CallSite here(const char *file = __builtin_FILE(), int line = __builtin_LINE()) { return {file, line}; }
};

// Rethrows what a waited-for task threw, noting the wait: should the test function not catch it,
// it fails at that line.
[[noreturn]] void rethrowFromWait(const std::exception_ptr &error, const CallSite &where);

// Inside a catch: fails the running test function with what was caught, `how` saying how it got
// there ("thrown past the test function"). Returns false where no test function runs: the caller
// rethrows.
bool failRunningTest(const char *how);

// Inside a catch in QCoreApplication::notify: fails the running test function, naming the event
// and its receiver. Returns false off the main thread or outside a test function: the caller
// rethrows.
bool failRunningTestFromEvent(const QObject *receiver, const QEvent *event);

// The test object as Qt Test sees it: the class's own meta-object, but for the function every
// slot is called through, which catches what a slot throws. (Qt Test calls each slot through the
// meta-object its object names; it is the class's own but for that function.)
template<typename TestObject>
class GuardedTest : public TestObject
{
public:
    using TestObject::TestObject;

    const QMetaObject *metaObject() const override { return &guardedMetaObject; }

private:
    static void guardedCall(QObject *object, QMetaObject::Call call, int index, void **arguments)
    {
        try {
            TestObject::staticMetaObject.d.static_metacall(object, call, index, arguments);
        } catch (...) {
            if (!failRunningTest("thrown past the test function"))
                throw;
        }
    }

    static inline const QMetaObject guardedMetaObject = [] {
        QMetaObject copy = TestObject::staticMetaObject;
        copy.d.static_metacall = &GuardedTest::guardedCall;
        return copy;
    }();
};

// The application of a test program: an exception an event handler throws on the main thread
// fails the running test function there, and the loop goes on.
template<typename Application>
class GuardedApplication : public Application
{
public:
    using Application::Application;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return Application::notify(receiver, event);
        } catch (...) {
            if (!failRunningTestFromEvent(receiver, event))
                throw;
            return false;
        }
    }
};

} // namespace korvath::test

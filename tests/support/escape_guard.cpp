#include "escape_guard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaEnum>
#include <QThread>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

namespace korvath::test {

namespace {

// The last task's exception a wait handed on, and where that wait was written.
struct Rethrown
{
    std::exception_ptr error;
    CallSite where{nullptr, 0};
};

Rethrown &lastRethrown()
{
    static Rethrown rethrown;
    return rethrown;
}

// The caught exception's type and message: "std::runtime_error: refused".
QByteArray describeCaught()
{
    QByteArray type = "an exception of unknown type";
    if (const std::type_info *info = abi::__cxa_current_exception_type()) {
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), &std::free);
        type = status == 0 && demangled ? QByteArray(demangled.get()) : QByteArray(info->name());
    }
    try {
        throw;
    } catch (const std::exception &error) {
        return type + ": " + error.what();
    } catch (...) {
        return type;
    }
}

// Fails the running test function, saying `how` the caught exception got there and what it is,
// at the wait that handed it on when one did; false where no test function runs.
bool fail(const QByteArray &how)
{
    const Rethrown &rethrown = lastRethrown();
    const bool fromWait = rethrown.error && rethrown.error == std::current_exception();
    const QByteArray message = (fromWait ? QByteArray("thrown by the task awaited here, past the test function") : how)
                               + ": " + describeCaught();
    if (!QTest::currentTestFunction()) {
        std::fprintf(stderr, "%s, outside any test function\n", message.constData());
        return false;
    }
    if (fromWait)
        QTest::qFail(message.constData(), rethrown.where.file, rethrown.where.line);
    else
        QTest::qFail(message.constData(), nullptr, 0);
    return true;
}

} // namespace

void rethrowFromWait(const std::exception_ptr &error, const CallSite &where)
{
    lastRethrown() = Rethrown{error, where};
    std::rethrow_exception(error);
}

bool failRunningTest(const char *how)
{
    return fail(how);
}

bool failRunningTestFromEvent(const QObject *receiver, const QEvent *event)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    const char *eventType = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    QByteArray how = QByteArray("thrown from the handling of ") + (eventType ? eventType : "an event") + " by "
                     + receiver->metaObject()->className();
    if (!receiver->objectName().isEmpty())
        how += " \"" + receiver->objectName().toUtf8() + '"';
    return fail(how);
}

} // namespace korvath::test

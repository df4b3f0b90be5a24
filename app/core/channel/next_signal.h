#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace korvath {

// Waits for the next emission of a signal (or the sender's destruction) and resumes the
// coroutine from the event loop, never inside the emission. QCoro's own signal awaiter
// misbehaves when the signal fires again before the waiter has resumed.
//
// Use it as a named local (g++ 12 mishandles braced temporaries in co_await):
//     NextSignal wake(object, &Object::changed);
//     co_await wake;
template<typename Sender, typename Signal>
class NextSignal
{
public:
    NextSignal(Sender *sender, Signal signal) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const noexcept { return !m_sender; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto state = std::make_shared<State>();
        state->handle = handle;
        auto wake = [state] {
            if (state->woken)
                return;
            state->woken = true;
            QObject::disconnect(state->emitted);
            QObject::disconnect(state->destroyed);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [state] { state->handle.resume(); }, Qt::QueuedConnection);
        };
        state->emitted = QObject::connect(m_sender, m_signal, QCoreApplication::instance(), wake, Qt::DirectConnection);
        state->destroyed = QObject::connect(m_sender, &QObject::destroyed, QCoreApplication::instance(), wake, Qt::DirectConnection);
    }

    void await_resume() const noexcept {}

private:
    struct State
    {
        std::coroutine_handle<> handle;
        QMetaObject::Connection emitted;
        QMetaObject::Connection destroyed;
        bool woken = false;
    };

    QPointer<Sender> m_sender;
    Signal m_signal;
};

} // namespace korvath

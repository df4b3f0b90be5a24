/*
 * Carries method calls in both directions as byte messages over a BinaryMessenger. An outgoing
 * call is encoded by invokeMethod, suspends on ReplyAwaiter until the reply bytes arrive, and ends
 * as a value or an exception. An incoming message is queued in the CallInbox of its handler,
 * drained one at a time by handOverWaiting, and answered through MethodResult. Both directions
 * turn a dropped reply callback into the same NO_REPLY error, so neither side is left waiting
 * because a callback was discarded.
 */
#include "core/channel/method_channel.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QtConcurrent>

#include <coroutine>
#include <deque>
#include <optional>
#include <utility>

namespace korvath {

// The message is built from this->code because the parameter of the same name has already been
// moved from. That relies on code being declared before m_what in the class.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : code(std::move(code)), message(std::move(message)), details(std::move(details)),
      m_what("platform error " + this->code.toUtf8())
{
}

const char *PlatformException::what() const noexcept
{
    return m_what.constData();
}

MissingPluginException::MissingPluginException(QString method)
    : method(std::move(method)), m_what("no implementation for " + this->method.toUtf8())
{
}

const char *MissingPluginException::what() const noexcept
{
    return m_what.constData();
}

namespace {

// An encoded error, not empty bytes: an empty reply means "not implemented", so the caller would
// see the wrong exception.
QByteArray noReply()
{
    return MethodCodec::encodeError({QStringLiteral("NO_REPLY"), QStringLiteral("The call was not answered."), {}});
}

} // namespace

// Shared by every copy of one MethodResult, so its destructor marks the moment when nobody can
// answer any more.
struct MethodResult::State
{
    BinaryReply reply;
    bool answered = false;

    void send(const QByteArray &bytes)
    {
        if (answered)
            return;
        // The flag is set and the callback moved out before it runs, so a second answer given from
        // inside the callback is ignored. The callback's captures are also released when send()
        // returns rather than with the last copy.
        answered = true;
        BinaryReply target = std::exchange(reply, nullptr);
        target(bytes);
    }

    ~State()
    {
        if (!answered)
            send(noReply());
    }
};

MethodResult::MethodResult(BinaryReply reply) : m_state(std::make_shared<State>())
{
    m_state->reply = std::move(reply);
}

void MethodResult::success(const QVariant &value) const
{
    QByteArray bytes;
    try {
        // A value of an unsupported type, such as a double, makes the encoder throw. The caller
        // then receives INVALID_REPLY and the exception does not escape into the handler.
        bytes = MethodCodec::encodeSuccess(value);
    } catch (const std::invalid_argument &) {
        bytes = MethodCodec::encodeError({QStringLiteral("INVALID_REPLY"), QStringLiteral("The reply cannot cross the channel."), {}});
    }
    m_state->send(bytes);
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details) const
{
    QByteArray bytes;
    try {
        bytes = MethodCodec::encodeError({code, message, details});
    } catch (const std::invalid_argument &) {
        // Only the details can be refused by the encoder, so they are replaced by null and the
        // code and message still get through.
        bytes = MethodCodec::encodeError({code, message, {}});
    }
    m_state->send(bytes);
}

void MethodResult::notImplemented() const
{
    m_state->send(MethodCodec::encodeNotImplemented());
}

bool MethodResult::answered() const
{
    return m_state->answered;
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : m_name(std::move(name)), m_messenger(messenger)
{
}

namespace {

// Suspends until the messenger delivers the reply. A reply given synchronously inside send()
// does not suspend at all.
struct ReplyAwaiter
{
    // Held by shared pointer because the messenger may keep its callback longer than the coroutine
    // frame that contains the awaiter.
    struct State
    {
        // Optional because an empty byte array is a real reply, "not implemented", and must differ
        // from no reply yet.
        std::optional<QByteArray> reply;
        std::coroutine_handle<> waiter;
        // True while the messenger's send() is on the stack. A reply arriving then is only stored,
        // since the coroutine has not finished suspending.
        bool inSend = false;
    };

    // Shared by the copies of the reply the messenger keeps. A messenger that goes before it
    // answers drops them all: the call then ends unanswered, a turn later (not inside whatever
    // dropped it), rather than waiting for ever with its frame and its buffers.
    struct Delivery
    {
        explicit Delivery(std::shared_ptr<State> state) : state(std::move(state)) {}

        std::shared_ptr<State> state;

        void deliver(const QByteArray &bytes) const
        {
            if (state->reply)
                return;
            state->reply = bytes;
            // The handle is cleared before resuming: the resumed coroutine may run to its end and
            // destroy its frame, after which the handle must not be used again.
            if (!state->inSend && state->waiter)
                std::exchange(state->waiter, {}).resume();
        }

        ~Delivery()
        {
            if (state->reply)
                return;
            // Stored before the early return, so that await_suspend finds it when the messenger
            // drops the callback during send(), and await_resume finds it otherwise.
            state->reply = noReply();
            QCoreApplication *application = QCoreApplication::instance();
            if (state->inSend || !state->waiter || !application)
                return;
            // The lambda captures the state and not this Delivery, which is gone by the time the
            // event loop runs it.
            QMetaObject::invokeMethod(
                application,
                [state = state] {
                    if (state->waiter)
                        std::exchange(state->waiter, {}).resume();
                },
                Qt::QueuedConnection);
        }
    };

    BinaryMessenger *messenger;
    QString channel;
    QByteArray message;
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return false; }

    // Returning false lets the coroutine carry on at once with the stored reply; returning true
    // leaves it suspended until deliver() or the destructor of Delivery resumes it.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        state->waiter = handle;
        state->inSend = true;
        // std::function copies its target, so the Delivery sits behind a shared pointer: its
        // destructor must run once, after the last copy, and not for each copy.
        messenger->send(channel, message, [delivery = std::make_shared<const Delivery>(state)](const QByteArray &bytes) {
            delivery->deliver(bytes);
        });
        state->inSend = false;
        if (state->reply) {
            state->waiter = {};
            return false;
        }
        return true;
    }

    QByteArray await_resume() const { return *state->reply; }
};

// The calls that reached one handler, handed to it one after another in arrival order.
struct CallInbox
{
    struct Incoming
    {
        QByteArray message;
        MethodResult result;
    };

    explicit CallInbox(MethodCallHandler handler) : handler(std::move(handler)) {}

    MethodCallHandler handler;
    std::deque<Incoming> waiting;
    // True from the start of a drain until it finds the queue empty, including while it is
    // suspended on a worker decode. This keeps a second drain from overtaking the first.
    bool handing = false;
};

// Harmless after a handler that answered and then threw, because only the first answer is sent.
void answerFailure(const MethodResult &result)
{
    result.error(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("The call failed."));
}

// Nothing keeps the inbox while a bulk message is decoded: a handler removed meanwhile is never
// called, and the calls left to it are answered "NO_REPLY" as their results go.
QCoro::Task<> handOverWaiting(std::weak_ptr<CallInbox> weakInbox)
{
    while (std::shared_ptr<CallInbox> inbox = weakInbox.lock()) {
        if (inbox->waiting.empty()) {
            inbox->handing = false;
            co_return;
        }
        // Taken out of the queue before the handler runs, since the handler may cause new messages
        // to be pushed onto the same queue.
        CallInbox::Incoming next = std::move(inbox->waiting.front());
        inbox->waiting.pop_front();
        std::optional<MethodCall> call;
        // With a limit of 1,048,576 bytes, a message of exactly that size is decoded here and one
        // of 1,048,577 goes to a worker.
        if (next.message.size() > MethodChannel::bulkBytes) {
            inbox.reset();
            // The message goes with the work, so it is freed on the worker too.
            QFuture<std::optional<MethodCall>> decoding = QtConcurrent::run(MethodCodec::decodeCall, std::move(next.message));
            bool decoded = true;
            // An exception that escaped here would end the drain with handing still true, and
            // later calls would be queued but never handed over.
            try {
                call = co_await decoding;
            } catch (...) {
                decoded = false;
            }
            inbox = weakInbox.lock();
            if (!inbox)
                co_return;
            if (!decoded) {
                answerFailure(next.result);
                continue;
            }
        } else {
            call = MethodCodec::decodeCall(next.message);
        }
        if (!call) {
            next.result.error(QStringLiteral("MALFORMED_MESSAGE"), QStringLiteral("The call could not be decoded."));
            continue;
        }
        // The loop waits for the handler to return, not for its answer. A handler may keep a copy
        // of the result and answer later while the next calls proceed.
        try {
            inbox->handler(*call, next.result);
        } catch (...) {
            // Whatever it was, the calls behind it still go on.
            answerFailure(next.result);
        }
    }
}

} // namespace

// The parameters are taken by value so that the coroutine frame owns them across its suspensions.
QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    QByteArray message;
    // Calls the encoder would refuse stay on the direct path and throw from there. Text counts two
    // bytes per character: a string of 600,000 characters is 1,200,000 bytes and goes to a worker,
    // while a byte array of 600,000 does not.
    if (!method.isEmpty() && MethodCodec::isChannelValue(arguments) && MethodCodec::bulkOf(arguments) > bulkBytes) {
        QFuture<QByteArray> encoding = QtConcurrent::run(MethodCodec::encodeCall, MethodCall{method, arguments});
        message = co_await encoding;
    } else {
        message = MethodCodec::encodeCall({method, arguments});
    }
    // Checked after encoding, so invalid arguments raise std::invalid_argument even when there is
    // no messenger.
    if (!m_messenger)
        throw MissingPluginException(method);
    // A named awaiter: g++ 12 mishandles temporaries with destructors inside co_await.
    ReplyAwaiter awaiter{m_messenger, m_name, message};
    const QByteArray bytes = co_await awaiter;
    const auto reply = MethodCodec::decodeReply(bytes);
    if (!reply)
        throw PlatformException(QStringLiteral("MALFORMED_REPLY"), QStringLiteral("The reply could not be decoded."));
    switch (reply->kind) {
    case MethodReply::Kind::Success:
        co_return reply->value;
    case MethodReply::Kind::Error:
        throw PlatformException(reply->error.code, reply->error.message, reply->error.details);
    case MethodReply::Kind::NotImplemented:
        break;
    }
    throw MissingPluginException(method);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!m_messenger)
        return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, nullptr);
        return;
    }
    // The callback given to the messenger owns the inbox. Each handler gets a new one, so calls
    // waiting for an old handler do not pass to its successor.
    auto inbox = std::make_shared<CallInbox>(std::move(handler));
    m_messenger->setMessageHandler(m_name, [inbox](const QByteArray &message, BinaryReply reply) {
        inbox->waiting.push_back({message, MethodResult(std::move(reply))});
        if (!inbox->handing) {
            // Set before the drain starts, because a QCoro task runs at once up to its first
            // suspension and may call the handler inside this callback. The discarded task keeps
            // running by itself.
            inbox->handing = true;
            handOverWaiting(inbox);
        }
    });
}

} // namespace korvath

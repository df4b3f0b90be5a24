#include "core/channel/method_channel.h"

#include <coroutine>
#include <optional>
#include <utility>

namespace korvath {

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

struct MethodResult::State
{
    BinaryReply reply;
    bool answered = false;

    void send(const QByteArray &bytes)
    {
        if (answered)
            return;
        answered = true;
        BinaryReply target = std::exchange(reply, nullptr);
        target(bytes);
    }

    ~State()
    {
        if (!answered)
            send(MethodCodec::encodeError({QStringLiteral("NO_REPLY"), QStringLiteral("The call was not answered."), {}}));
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
    struct State
    {
        std::optional<QByteArray> reply;
        std::coroutine_handle<> waiter;
        bool inSend = false;
    };

    BinaryMessenger *messenger;
    QString channel;
    QByteArray message;
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        state->waiter = handle;
        state->inSend = true;
        messenger->send(channel, message, [state = state](const QByteArray &bytes) {
            if (state->reply)
                return;
            state->reply = bytes;
            if (!state->inSend && state->waiter)
                std::exchange(state->waiter, {}).resume();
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

} // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    const QByteArray message = MethodCodec::encodeCall({method, arguments});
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
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
        const MethodResult result(std::move(reply));
        const auto call = MethodCodec::decodeCall(message);
        if (!call) {
            result.error(QStringLiteral("MALFORMED_MESSAGE"), QStringLiteral("The call could not be decoded."));
            return;
        }
        try {
            handler(*call, result);
        } catch (const std::exception &) {
            result.error(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("The call failed."));
        }
    });
}

} // namespace korvath

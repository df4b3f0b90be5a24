#include "host/session_channel_handler.h"

#include "host/channel_errors.h"
#include "host/platform/host_platform.h"

#include <QPointer>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// The answer for a call whose handling broke off without one.
const ChannelError &failureOf(const QString &method)
{
    if (method == "share"_L1)
        return shareUnavailable;
    if (method == "saveFile"_L1)
        return saveUnavailable;
    if (method == "openLink"_L1)
        return linkUnavailable;
    return storageUnavailable;
}

} // namespace

SessionChannelHandler::SessionChannelHandler(std::unique_ptr<HostPlatform> platform, QWidget *window, QObject *parent)
    : QObject(parent), m_platform(std::move(platform)), m_services(m_platform, window), m_storage(m_platform)
{
}

SessionChannelHandler::~SessionChannelHandler() = default;

void SessionChannelHandler::handle(const MethodCall &call, const MethodResult &result)
{
    m_queue.push_back(Pending{call, result});
    if (!m_serving)
        serveQueue();
}

QCoro::Task<> SessionChannelHandler::serveQueue()
{
    QPointer<SessionChannelHandler> self(this);
    m_serving = true;
    while (!m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        const QString method = next.call.method;
        const MethodResult result = next.result;
        try {
            auto serving = serve(std::move(next.call), std::move(next.result));
            co_await serving;
        } catch (const std::exception &) {
            // Answered below.
        }
        if (!result.answered())
            answerError(result, failureOf(method));
        if (!self)
            co_return; // the channel went while the call waited; the queue went with it
    }
    m_serving = false;
}

QCoro::Task<> SessionChannelHandler::serve(MethodCall call, MethodResult result)
{
    // A save's write may end after this object is gone: nothing of it is touched once it has.
    auto servicing = m_services.serve(call, result);
    const bool served = co_await servicing;
    if (served)
        co_return;

    // Looked up again for every call: nothing is cached between calls.
    const std::optional<QString> folder = m_platform->storageFolder();
    if (!folder) {
        answerError(result, storageUnavailable);
        co_return;
    }
    const QString &method = call.method;
    if (method == "predictionIdentity"_L1) {
        m_storage.predictionIdentity(*folder, result);
    } else if (method == "clear"_L1) {
        m_storage.clear(*folder, result);
    } else if (method == "read"_L1) {
        auto reading = m_storage.read(*folder, result);
        co_await reading;
    } else if (method == "write"_L1) {
        auto writing = m_storage.write(*folder, call.arguments, result);
        co_await writing;
    } else {
        result.notImplemented();
    }
}

} // namespace korvath

/*
 * Ties one handler to the session channel for this object's lifetime: the shorter constructor
 * supplies the system's platform, the other registers the handler.
 */
#include "host/secure_session.h"

#include "host/platform/host_platform.h"
#include "host/session_channel_handler.h"

namespace korvath {

SecureSessionChannel::SecureSessionChannel(BinaryMessenger *messenger, QWidget *window, QObject *parent)
    : SecureSessionChannel(messenger, window, createHostPlatform(), parent)
{
}

SecureSessionChannel::SecureSessionChannel(BinaryMessenger *messenger, QWidget *window,
                                           std::unique_ptr<HostPlatform> platform, QObject *parent)
    : QObject(parent), m_channel(QString::fromLatin1(sessionChannelName), messenger),
      m_handler(new SessionChannelHandler(std::move(platform), window, this))
{
    m_channel.setMethodCallHandler(
        [handler = m_handler](const MethodCall &call, const MethodResult &result) { handler->handle(call, result); });
}

SecureSessionChannel::~SecureSessionChannel()
{
    // The registered callback holds a bare pointer to the handler, a child that QObject's
    // destructor deletes, so it is taken out first.
    m_channel.setMethodCallHandler(nullptr);
}

} // namespace korvath

#include "host/secure_session.h"

namespace korvath {

SecureSessionChannel::SecureSessionChannel(BinaryMessenger *messenger, QWidget *window, QObject *parent)
    : QObject(parent), m_channel(QString::fromLatin1(sessionChannelName), messenger), m_window(window)
{
    m_channel.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) { handle(call, result); });
}

SecureSessionChannel::~SecureSessionChannel()
{
    m_channel.setMethodCallHandler(nullptr);
}

void SecureSessionChannel::handle(const MethodCall &, const MethodResult &result)
{
    result.notImplemented();
}

} // namespace korvath

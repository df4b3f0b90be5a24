#pragma once

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"

#include <QObject>

#include <memory>

class QWidget;

namespace korvath {

class HostPlatform;
class SessionChannelHandler;

// The host's end of the session channel "lumeno/session": the channel on the messenger with
// its one handler. It lives as long as the window's content and goes before the view.
class SecureSessionChannel : public QObject
{
    Q_OBJECT

public:
    // On this system's own platform layer.
    SecureSessionChannel(BinaryMessenger *messenger, QWidget *window, QObject *parent = nullptr);
    SecureSessionChannel(BinaryMessenger *messenger, QWidget *window, std::unique_ptr<HostPlatform> platform,
                         QObject *parent = nullptr);
    ~SecureSessionChannel() override;

private:
    MethodChannel m_channel;
    SessionChannelHandler *m_handler;
};

} // namespace korvath

#pragma once

#include "core/channel_names.h"
#include "core/method_channel.h"

#include <QObject>

class QWidget;

namespace korvath {

// The host's end of the session channel "lumeno/session".
class SecureSessionChannel : public QObject
{
    Q_OBJECT

public:
    SecureSessionChannel(BinaryMessenger *messenger, QWidget *window, QObject *parent = nullptr);
    ~SecureSessionChannel() override;

private:
    void handle(const MethodCall &call, const MethodResult &result);

    MethodChannel m_channel;
    QWidget *m_window;
};

} // namespace korvath

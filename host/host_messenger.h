#pragma once

#include "core/channel/binary_messenger.h"

#include <QHash>
#include <QObject>

namespace korvath {

// The host's side of the byte pipe. Messages and replies are delivered on the event loop of
// the thread that owns the messenger, never inside send(), and each reply exactly once.
class HostMessenger : public QObject, public BinaryMessenger
{
    Q_OBJECT

public:
    explicit HostMessenger(QObject *parent = nullptr);

    void send(const QString &channel, const QByteArray &message, BinaryReply reply) override;
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override;

private:
    void deliver(const QString &channel, const QByteArray &message, BinaryReply reply);

    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace korvath {

// Called exactly once with the encoded reply; an empty reply means "not implemented".
using BinaryReply = std::function<void(const QByteArray &reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

// The byte pipe between the application and the host program. Messages are copied across;
// neither side keeps references into the other's memory.
class BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;

    // Delivers the message to the handler registered for the channel. The reply always
    // arrives later on the event loop, never inside this call.
    virtual void send(const QString &channel, const QByteArray &message, BinaryReply reply) = 0;
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
};

} // namespace korvath

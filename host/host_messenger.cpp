/*
 * Carries each message to its channel's handler and the answer back to the sender, with one queued
 * call on the messenger's thread for each direction.
 */
#include "host/host_messenger.h"

#include <QPointer>

#include <memory>

namespace korvath {

HostMessenger::HostMessenger(QObject *parent) : QObject(parent) {}

void HostMessenger::send(const QString &channel, const QByteArray &message, BinaryReply reply)
{
    // If the messenger is destroyed before this queued call runs, Qt discards it and the reply is
    // never called.
    QMetaObject::invokeMethod(
        this, [this, channel, message, reply = std::move(reply)]() mutable { deliver(channel, message, std::move(reply)); },
        Qt::QueuedConnection);
}

void HostMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void HostMessenger::deliver(const QString &channel, const QByteArray &message, BinaryReply reply)
{
    // The reply crosses back as a copy, later on the loop, and only once.
    auto pending = std::make_shared<BinaryReply>(std::move(reply));
    QPointer<HostMessenger> self(this);
    BinaryReply once = [self, pending](const QByteArray &bytes) {
        // Empty after the first answer, or from the start if the sender passed no reply.
        if (!*pending)
            return;
        BinaryReply target = std::exchange(*pending, nullptr);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [target = std::move(target), bytes] { target(bytes); }, Qt::QueuedConnection);
    };
    // Looked up at delivery, so a handler set after send() still gets the message; the copy lets a
    // handler replace itself while running.
    const auto handler = m_handlers.value(channel);
    if (!handler) {
        once(QByteArray());
        return;
    }
    handler(message, std::move(once));
}

} // namespace korvath

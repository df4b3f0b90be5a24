/*
 * Forwards each vault operation to the host as one method call on the session channel and waits
 * for the reply; only read() looks at the answer.
 */
#include "core/state/native_session_vault.h"

#include "core/channel/session_channel.h"

namespace korvath {

QCoro::Task<std::optional<QString>> NativeSessionVault::read()
{
    // Named tasks keep temporaries out of the co_await expressions (g++ 12).
    auto call = sessionChannel().invokeMethod(QStringLiteral("read"));
    const QVariant answer = co_await call;
    // An invalid or null answer means no session is remembered; an empty string still goes back to
    // the caller as text.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    if (answer.typeId() != QMetaType::QString)
        throw PlatformException(QStringLiteral("MALFORMED_REPLY"),
                                QStringLiteral("The remembered session is not text."));
    co_return answer.toString();
}

QCoro::Task<> NativeSessionVault::write(QString text)
{
    auto call = sessionChannel().invokeMethod(QStringLiteral("write"), QVariant(std::move(text)));
    co_await call;
}

QCoro::Task<> NativeSessionVault::clear()
{
    auto call = sessionChannel().invokeMethod(QStringLiteral("clear"));
    co_await call;
}

} // namespace korvath

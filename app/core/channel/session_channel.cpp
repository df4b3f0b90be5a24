/*
 * Keeps one MethodChannel in a function-local static, created on first use without a messenger.
 * setSessionMessenger assigns over that object, so references handed out earlier use the new
 * messenger.
 */
#include "core/channel/session_channel.h"

namespace korvath {

namespace {
MethodChannel &channelInstance()
{
    static MethodChannel channel(QString::fromLatin1(sessionChannelName), nullptr);
    return channel;
}
} // namespace

const MethodChannel &sessionChannel()
{
    return channelInstance();
}

void setSessionMessenger(BinaryMessenger *messenger)
{
    channelInstance() = MethodChannel(QString::fromLatin1(sessionChannelName), messenger);
}

} // namespace korvath

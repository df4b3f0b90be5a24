#pragma once

#include "core/channel/method_channel.h"

#include <QString>

namespace korvath {

// The error replies of the session channel. Codes and messages are part of the protocol with
// the application: keep them word for word.
struct ChannelError
{
    const char *code;
    const char *message;
};

inline constexpr ChannelError storageUnavailable{"SECURE_STORAGE_UNAVAILABLE", "Secure session storage unavailable"};
inline constexpr ChannelError invalidLink{"INVALID_LINK", "Invalid link"};
inline constexpr ChannelError shareUnavailable{"SHARE_UNAVAILABLE", "Windows share UI unavailable"};
inline constexpr ChannelError invalidExport{"INVALID_EXPORT", "Invalid export"};
inline constexpr ChannelError saveUnavailable{"SAVE_UNAVAILABLE", "Save unavailable"};
inline constexpr ChannelError linkUnavailable{"LINK_UNAVAILABLE", "Link unavailable"};

inline void answerError(const MethodResult &result, const ChannelError &error)
{
    result.error(QString::fromLatin1(error.code), QString::fromLatin1(error.message));
}

} // namespace korvath

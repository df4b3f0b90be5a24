#pragma once

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"

namespace korvath {

// The application's end of the host's session channel. Null messenger (tests that never set
// one) makes every call fail as not implemented.
const MethodChannel &sessionChannel();
void setSessionMessenger(BinaryMessenger *messenger);

} // namespace korvath

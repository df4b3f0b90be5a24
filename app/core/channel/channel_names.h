#pragma once

namespace korvath {

// The one method channel between the application and the host program.
inline constexpr char sessionChannelName[] = "lumeno/session";

} // namespace korvath

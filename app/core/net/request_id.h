#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace korvath {

// A random version-4 UUID as 32 lower-case hexadecimal digits in groups 8-4-4-4-12, sent as
// "requestId" so that a repeated write is applied once. The 16 bytes come from the system's
// cryptographically secure generator.
QString newRequestId();

// The request id of 16 bytes: byte 6 takes the version (its high half becomes 4), byte 8 the
// RFC 4122 variant (its top bits become 10); then every byte as two lower-case hexadecimal
// digits, "-" after the 8th, 12th, 16th and 20th digit.
QString requestIdFromBytes(const std::array<std::uint8_t, 16> &bytes);

} // namespace korvath

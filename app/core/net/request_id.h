#pragma once

#include <QString>

namespace korvath {

// A random version-4 UUID as 32 lower-case hexadecimal digits in groups 8-4-4-4-12, sent as
// "requestId" so that a repeated write is applied once.
QString newRequestId();

} // namespace korvath

#pragma once

namespace korvath {

// Thrown where the markup needs more of the parser than the quick stream knows: the stream
// gives no result and the fragment is read with the parser.
struct StreamNeedsParser
{
};

[[noreturn]] inline void needParser()
{
    throw StreamNeedsParser{};
}

} // namespace korvath

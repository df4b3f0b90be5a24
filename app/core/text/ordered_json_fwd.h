#pragma once

// The JSON type's name alone, for headers: the full JSON header costs each file that reads it
// about two seconds to compile, so only the sources that build or read such a value include
// core/text/ordered_json.h.
#include <nlohmann/json_fwd.hpp>

namespace korvath {

// JSON whose object members keep the order they were added in, for the few request bodies
// whose member order is part of the agreement with the server.
using OrderedJson = nlohmann::ordered_json;

} // namespace korvath

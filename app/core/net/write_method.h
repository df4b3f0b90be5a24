#pragma once

namespace korvath {

// The method of a write that carries a body.
enum class WriteMethod { Post, Put };

} // namespace korvath

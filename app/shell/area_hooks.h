#pragma once

namespace korvath {

// Hands the areas what they embed from areas above them (the home page's short-news strip, the
// article tiles' opener, and later the administration routes and form plugs). The composition
// root calls it once at start; tests of the assembled client call it too. Calling it again
// changes nothing.
void installAreaHooks();

} // namespace korvath

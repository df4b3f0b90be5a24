#pragma once

namespace korvath {

// Registers this area with the console: the corporate record picker as the form kit's
// "corporate:" plug (the console's "not in this version" sheet stays the fallback without
// it), and the corporate pages on their routes as they arrive. Called once by the
// composition root; calling it again changes nothing.
void registerCorporatePages();

} // namespace korvath

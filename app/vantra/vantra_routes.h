#pragma once

namespace korvath {

// Registers the short-news administration page with the administration route table. The
// composition root calls it.
void registerVantraPages();

} // namespace korvath

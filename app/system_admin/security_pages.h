#pragma once

namespace korvath {

// Registers the five security routes with the console's route table: the account, role,
// session and system-log lists and permission activation.
void registerSecurityPages();

} // namespace korvath

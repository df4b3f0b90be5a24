#pragma once

namespace korvath {

// Registers this area's administration pages with the console's route table: the security
// sections, the site settings sections, app releases and installations. Called once by the
// composition root.
void registerSystemAdminPages();

} // namespace korvath

#pragma once

namespace korvath {

// Registers the site settings sections (one route each), app releases and installation
// statistics with the console's route table.
void registerSettingsPages();

} // namespace korvath

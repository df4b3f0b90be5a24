#include "sports/squad_stats_page.h"

namespace korvath {

SquadStatsPage::SquadStatsPage(PortalClient *, int, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath

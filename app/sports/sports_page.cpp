#include "sports/sports_page.h"

namespace korvath {

SportsPage::SportsPage(PortalClient *, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath

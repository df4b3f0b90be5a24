#include "sports/squad_stats_page.h"

#include <QtGlobal>

namespace korvath {

SquadStatsPage::SquadStatsPage(PortalClient *, int initialCategory, QWidget *parent)
    : UnavailablePage(parent), m_initialCategory(qBound(0, initialCategory, 3))
{
}

} // namespace korvath

#pragma once

#include "core/unavailable_page.h"

namespace korvath {

class PortalClient;

// The sports area arrives in a later version; until then the page says so.
class SquadStatsPage : public UnavailablePage
{
    Q_OBJECT

public:
    explicit SquadStatsPage(PortalClient *client, int initialCategory, QWidget *parent = nullptr);
};

} // namespace korvath

#pragma once

#include "core/kit/unavailable_page.h"

namespace korvath {

class PortalClient;

// The squad statistics page, opened on one of the four categories of SquadStatCategory (the
// index is clamped to 0..3). The sports area arrives in a later version; until then the page
// says so.
class SquadStatsPage : public UnavailablePage
{
    Q_OBJECT

public:
    explicit SquadStatsPage(PortalClient *client, int initialCategory, QWidget *parent = nullptr);

    // The category shown first.
    int initialCategory() const { return m_initialCategory; }

private:
    int m_initialCategory;
};

} // namespace korvath

#pragma once

#include "core/kit/unavailable_page.h"

namespace korvath {

class PortalClient;

// The shareholders' area arrives in a later version; until then the page says so.
class HoldingsPage : public UnavailablePage
{
    Q_OBJECT

public:
    explicit HoldingsPage(PortalClient *client, QWidget *parent = nullptr);
};

} // namespace korvath

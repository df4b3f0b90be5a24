/*
 * Builds the unavailable page under its parent, without using the client.
 */
#include "corporate/holdings_page.h"

namespace korvath {

HoldingsPage::HoldingsPage(PortalClient *, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath

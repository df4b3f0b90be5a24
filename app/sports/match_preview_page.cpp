#include "sports/match_preview_page.h"

namespace korvath {

MatchPreviewPage::MatchPreviewPage(PortalClient *, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath

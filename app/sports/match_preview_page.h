#pragma once

#include "core/kit/unavailable_page.h"

namespace korvath {

class PortalClient;

// The sports area arrives in a later version; until then the page says so.
class MatchPreviewPage : public UnavailablePage
{
    Q_OBJECT

public:
    explicit MatchPreviewPage(PortalClient *client, QWidget *parent = nullptr);
};

} // namespace korvath

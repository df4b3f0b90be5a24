#pragma once

#include <QWidget>

namespace korvath {

class PortalClient;

// the home page's best-player invitation. Its area arrives in a later version; until then it takes no space
// and sends nothing, as it does whenever it has nothing to show.
class PlayerInvitation : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerInvitation(PortalClient *client, QWidget *parent = nullptr);
};

} // namespace korvath

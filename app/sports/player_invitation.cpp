#include "sports/player_invitation.h"

namespace korvath {

PlayerInvitation::PlayerInvitation(PortalClient *, QWidget *parent) : QWidget(parent)
{
    setVisible(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(0);
}

} // namespace korvath

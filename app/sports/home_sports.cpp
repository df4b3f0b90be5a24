#include "sports/home_sports.h"

namespace korvath {

HomeSports::HomeSports(PortalClient *, QWidget *parent) : QWidget(parent)
{
    setVisible(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(0);
}

} // namespace korvath

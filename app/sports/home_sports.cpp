#include "sports/home_sports.h"

namespace korvath {

HomeSports::HomeSports(PortalClient *, Pending<QJsonValue> fixtures, LiveFixtures onLive, QString key, QWidget *parent)
    : QWidget(parent), m_fixtures(std::move(fixtures)), m_onLive(std::move(onLive))
{
    setObjectName(QStringLiteral("home-sports-") + key);
    setVisible(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(0);
}

} // namespace korvath

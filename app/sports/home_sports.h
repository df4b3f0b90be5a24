#pragma once

#include "core/state/pending_result.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QWidget>

#include <functional>

namespace korvath {

class PortalClient;

// The home page's sports section, built with the prefetched reply of
// "Fixture/GetFootballFixtures" (it feeds the section until live data arrives), a handler of
// every live fixture list and the home page's key. Its area arrives in a later version; until
// then it takes no space and sends nothing, as it does whenever it has nothing to show.
class HomeSports : public QWidget
{
    Q_OBJECT

public:
    using LiveFixtures = std::function<void(const QJsonArray &fixtures)>;

    HomeSports(PortalClient *client, Pending<QJsonValue> fixtures, LiveFixtures onLive, QString key,
               QWidget *parent = nullptr);

    Pending<QJsonValue> fixtures() const { return m_fixtures; }

private:
    Pending<QJsonValue> m_fixtures;
    LiveFixtures m_onLive;
};

} // namespace korvath

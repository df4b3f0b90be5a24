#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

#include <functional>

namespace korvath {

// One fixture as "Fixture/GetFootballFixtures" answers it, shown with the clock the caller
// gives and a stale flag. The sports area arrives in a later version; until then the card
// shows the plain notice of UnavailablePage and makes no request.
class FixtureCard : public QWidget
{
    Q_OBJECT

public:
    FixtureCard(QJsonObject fixture, std::function<QDateTime()> clock, bool stale, QWidget *parent = nullptr);

    QJsonObject fixture() const { return m_fixture; }
    bool isStale() const { return m_stale; }

private:
    QJsonObject m_fixture;
    std::function<QDateTime()> m_clock;
    bool m_stale;
};

} // namespace korvath

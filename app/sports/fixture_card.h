#pragma once

#include "core/kit/rounded_surface.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace korvath {

class LiveMatchClock;
class MatchCountdown;
class MatchLogistics;
class TeamEmblem;
class TextBlock;

// One fixture record as a card: the live-minute badge while in play, the competition, both
// teams with their emblems and the score, the Solar date, the kickoff time and stadium, and a
// countdown to kickoff. The clock gives the current local time (the client's now()); the stale
// flag greys the live badge when the live data as a whole is not current. It only reads.
class FixtureCard : public RoundedSurface
{
    Q_OBJECT

public:
    FixtureCard(QJsonObject fixture, std::function<QDateTime()> clock, bool stale, QWidget *parent = nullptr);

    // Shows a newer state of the fixture in place: the live badge and the countdown keep
    // running, pictures are asked for again only when their address changed.
    void setFixture(const QJsonObject &fixture, bool stale);

    QJsonObject fixture() const { return m_fixture; }
    bool isStale() const { return m_stale; }

    // The parts shown now (null when absent).
    LiveMatchClock *liveClock() const;
    MatchCountdown *countdown() const;
    MatchLogistics *logistics() const { return m_logistics; }
    TeamEmblem *homeEmblem() const;
    TeamEmblem *awayEmblem() const;
    QWidget *leagueLogo() const { return m_leagueLogo; }
    QString competitionText() const;
    QString homeName() const { return m_homeName; }
    QString awayName() const { return m_awayName; }
    // The score as laid out from the home side: "۲ : ۱", "۰ : —" or a single "—".
    QString scoreText() const;
    QString dateText() const;

    // The score parts from the home side; a single "—" when neither home key is there.
    static QStringList scoreParts(const QJsonObject &fixture);

private:
    void buildFrame();
    void refresh();
    void refreshTeam(bool home);

    QJsonObject m_fixture;
    std::function<QDateTime()> m_clock;
    bool m_stale;

    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_liveSlot = nullptr;
    QVBoxLayout *m_logoSlot = nullptr;
    QVBoxLayout *m_countdownSlot = nullptr;
    QVBoxLayout *m_homeSlot = nullptr;
    QVBoxLayout *m_awaySlot = nullptr;
    QPointer<LiveMatchClock> m_live;
    QPointer<QWidget> m_leagueLogo;
    QString m_leagueLogoAddress;
    TextBlock *m_competition = nullptr;
    QPointer<TeamEmblem> m_homeEmblem;
    QPointer<TeamEmblem> m_awayEmblem;
    QPointer<QWidget> m_homeNameView;
    QPointer<QWidget> m_awayNameView;
    QString m_homeName;
    QString m_awayName;
    QString m_homeLogo;
    QString m_awayLogo;
    QLabel *m_scoreHome = nullptr;
    QLabel *m_scoreColon = nullptr;
    QLabel *m_scoreAway = nullptr;
    TextBlock *m_date = nullptr;
    MatchLogistics *m_logistics = nullptr;
    QPointer<MatchCountdown> m_countdown;
};

} // namespace korvath

#pragma once

#include <QPointer>
#include <QWidget>

namespace korvath {

class DataSection;
class PortalClient;

// Opens the match centre of a club match (competition and match id) on the page navigator
// that encloses the context, under the route "/match-center/<league>/<match>"; nothing when
// there is none.
void openMatchCenter(QWidget *context, PortalClient *client, qint64 leagueId, qint64 matchId);

// The page of the match centre: "جزئیات مسابقه" over the details of the match, loaded
// from sports::endpoints::clubMatch and shown standalone.
class MatchCenterPage : public QWidget
{
    Q_OBJECT

public:
    MatchCenterPage(PortalClient *client, qint64 leagueId, qint64 matchId, QWidget *parent = nullptr);

    qint64 leagueId() const { return m_leagueId; }
    qint64 matchId() const { return m_matchId; }
    DataSection *section() const { return m_section; }

private:
    QPointer<PortalClient> m_client;
    qint64 m_leagueId;
    qint64 m_matchId;
    DataSection *m_section;
};

} // namespace korvath

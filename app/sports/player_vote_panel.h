#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvath {

class PortalClient;

// The best-player vote of one match: its players with their counts and the reader's vote.
// The sports area arrives in a later version; until then the panel shows the plain notice of
// UnavailablePage and sends nothing.
class PlayerVotePanel : public QWidget
{
    Q_OBJECT

public:
    PlayerVotePanel(PortalClient *client, qint64 leagueId, qint64 matchId, QList<QJsonObject> players,
                    std::optional<QDateTime> closesAt, bool headerHidden, std::function<void()> afterVote = {},
                    QWidget *parent = nullptr);

    qint64 leagueId() const { return m_leagueId; }
    qint64 matchId() const { return m_matchId; }
    QList<QJsonObject> players() const { return m_players; }
    std::optional<QDateTime> closesAt() const { return m_closesAt; }
    bool isHeaderHidden() const { return m_headerHidden; }

private:
    QPointer<PortalClient> m_client;
    qint64 m_leagueId;
    qint64 m_matchId;
    QList<QJsonObject> m_players;
    std::optional<QDateTime> m_closesAt;
    bool m_headerHidden;
    std::function<void()> m_afterVote;
};

} // namespace korvath

#include "sports/player_vote_panel.h"

#include "core/net/portal_client.h"
#include "core/kit/portal_notice.h"
#include "core/kit/unavailable_page.h"

#include <QVBoxLayout>

namespace korvath {

PlayerVotePanel::PlayerVotePanel(PortalClient *client, qint64 leagueId, qint64 matchId, QList<QJsonObject> players,
                                 std::optional<QDateTime> closesAt, bool headerHidden, std::function<void()> afterVote,
                                 QWidget *parent)
    : QWidget(parent), m_client(client), m_leagueId(leagueId), m_matchId(matchId), m_players(std::move(players)),
      m_closesAt(std::move(closesAt)), m_headerHidden(headerHidden), m_afterVote(std::move(afterVote))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PortalNotice(QStringLiteral("round/info"), UnavailablePage::text()));
}

} // namespace korvath

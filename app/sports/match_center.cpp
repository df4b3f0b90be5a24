#include "sports/match_center.h"

#include "core/kit/data_section.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/net/portal_failure.h"
#include "sports/match_center_content.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QJsonObject> loadClubMatch(QPointer<PortalClient> client, qint64 leagueId, qint64 matchId)
{
    const QJsonObject body{{u"leagueId"_s, leagueId}, {u"matchId"_s, matchId}};
    const QJsonValue answer = co_await sportsRead(client, sports::endpoints::clubMatch, body);
    if (!answer.isObject())
        throw PortalFailure(RequestState::generalFailureText());
    co_return answer.toObject();
}

} // namespace

void openMatchCenter(QWidget *context, PortalClient *client, qint64 leagueId, qint64 matchId)
{
    if (PageNavigator *navigator = PageNavigator::of(context))
        navigator->push(new MatchCenterPage(client, leagueId, matchId),
                        u"/match-center/"_s + QString::number(leagueId) + u'/' + QString::number(matchId));
}

MatchCenterPage::MatchCenterPage(PortalClient *client, qint64 leagueId, qint64 matchId, QWidget *parent)
    : QWidget(parent), m_client(client), m_leagueId(leagueId), m_matchId(matchId)
{
    DataSection::Options<QJsonObject> options;
    const QPointer<PortalClient> guard(client);
    options.loader = [guard, leagueId, matchId] { return loadClubMatch(guard, leagueId, matchId); };
    options.builder = [guard, leagueId](const QJsonObject &details) -> QWidget * {
        return new MatchCenterContent(guard, leagueId, details, 0, true);
    };
    m_section = new DataSection(std::move(options));
    m_section->setObjectName(u"match-centre-section"_s);
    PortalPageChrome::pageFrame(this, u"جزئیات مسابقه"_s, m_section);
}

} // namespace korvath

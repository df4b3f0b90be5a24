#include "sports/match_center.h"

#include "core/kit/page_navigator.h"
#include "core/kit/unavailable_page.h"

namespace korvath {

using namespace Qt::StringLiterals;

// The match centre itself comes with the next part of the sports area; until then its route
// shows the plain notice of a page this version does not include.
void openMatchCenter(QWidget *context, PortalClient *, qint64 leagueId, qint64 matchId)
{
    if (PageNavigator *navigator = PageNavigator::of(context))
        navigator->push(new UnavailablePage, u"/match-center/"_s + QString::number(leagueId) + u'/' + QString::number(matchId));
}

} // namespace korvath

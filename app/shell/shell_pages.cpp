/*
 * Builds the page widget for a tab and derives a key from the client state tied to that page. Both
 * switches work from the same client, and the sync tab uses one label for its screen and its key,
 * so a changed label also changes the key. The pages get no parent here, which leaves placing and
 * owning them to the caller.
 */
#include "shell/shell_pages.h"

#include "account/account_page.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"
#include "core/kit/account_boundary.h"
#include "core/net/portal_client.h"
#include "core/kit/unavailable_page.h"
#include "corporate/members/holdings_page.h"
#include "news/about_page.h"
#include "news/category_page.h"
#include "news/news_page.h"
#include "news/survey_page.h"
#include "news/video_page.h"
#include "sports/sports_page.h"
#include "sports/squad_stats_page.h"

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// The first non-empty value wins: an empty displayName with userName "sara" gives "sara".
QString userLabel(const PortalClient *client)
{
    if (!client->profile())
        return {};
    for (const char *key : {"displayName", "userName"}) {
        const QString name = client->profile()->value(QLatin1String(key)).toString();
        if (!name.isEmpty())
            return name;
    }
    return {};
}

} // namespace

QWidget *buildTabPage(PortalTab tab, PortalClient *client, AppSettings *settings)
{
    switch (tab) {
    case PortalTab::Home:
        return new NewsPage(client);
    case PortalTab::Sports:
        return new SportsPage(client);
    case PortalTab::Shareholding: {
        // A renewed token of the same owner keeps the loaded holdings.
        auto *boundary = new AccountBoundary(client, [client] { return new HoldingsPage(client); }, true);
        boundary->setKeepsContentForOwner(true);
        return boundary;
    }
    case PortalTab::Sync:
        return new SyncScreen(SyncClient::of(client->channelSync()), userLabel(client), false);
    case PortalTab::Account:
        return new AccountPage(client, false, settings);
    case PortalTab::Statistics:
        return new SquadStatsPage(client, 0);
    case PortalTab::Surveys:
        return new SurveyListPage(client);
    case PortalTab::Categories:
        return new CategoryPage(client);
    case PortalTab::Videos:
        return new VideoPage(client);
    case PortalTab::About:
        return new AboutPage;
    }
    // Only a value outside the enumeration gets here, so the caller still receives a widget.
    return new UnavailablePage;
}

QVariant tabPageKey(PortalTab tab, const PortalClient *client)
{
    switch (tab) {
    case PortalTab::Home:
        return u"home"_s;
    case PortalTab::Account:
        return client->signedIn();
    case PortalTab::Surveys:
        // The session object's address serves as a plain number: another session object gives
        // another key, even for the same user, and the key does not keep the session alive.
        return QVariant::fromValue(quintptr(client->currentSession().get()));
    case PortalTab::Sync:
        return userLabel(client);
    default:
        // An invalid variant compares equal to another, so the key of these tabs stays the same
        // whatever the client's state.
        return {};
    }
}

} // namespace korvath

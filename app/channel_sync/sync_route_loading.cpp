/*
 * Awaits the server's route list once and writes the outcome through references into the owner's
 * fields.
 */
#include "channel_sync/sync_route_loading.h"

#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"

#include <QPointer>

namespace korvath {

QCoro::Task<> loadSyncRoutes(QObject *owner, SyncClient *client, SyncRoutesInto into)
{
    // Those references dangle if the owner is destroyed during the await, so both paths test it
    // before writing.
    QPointer<QObject> self(owner);
    QPointer<SyncClient> alive(client);
    if (!alive)
        co_return;
    try {
        const QList<QJsonObject> routes = co_await alive->routes();
        if (!self || !alive)
            co_return;
        into.routes = routes;
        into.chosen = alive->settleRoute(into.chosen, routes);
    } catch (...) {
        if (!self)
            co_return;
        into.error = message(std::current_exception());
    }
    into.refresh();
}

} // namespace korvath

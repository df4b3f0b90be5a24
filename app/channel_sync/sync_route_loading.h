#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace korvath {

class SyncClient;

// Where a widget keeps the server's routes: the list, the key of the chosen route, the
// failure's sentence, and how it shows them again.
struct SyncRoutesInto
{
    QList<QJsonObject> &routes;
    std::optional<QString> &chosen;
    std::optional<QString> &error;
    std::function<void()> refresh;
};

// Reads the server's routes for a widget: keeps them and settles the chosen route among them
// (see SyncClient::settleRoute), or keeps the failure's sentence; then the widget refreshes.
// Nothing happens without a client, nothing is touched once the owner has gone, and the routes
// are not kept once the client has.
QCoro::Task<> loadSyncRoutes(QObject *owner, SyncClient *client, SyncRoutesInto into);

} // namespace korvath

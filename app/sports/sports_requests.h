#pragma once

#include "core/net/portal_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

// A sports read of the endpoint through the client the view borrowed; fails with the general
// text when the client is gone. The body goes with an endpoint that takes one.
QCoro::Task<QJsonValue> sportsRead(QPointer<PortalClient> client, Endpoint endpoint, std::optional<QJsonObject> body = std::nullopt,
                                   std::optional<QueryItems> query = std::nullopt);

// A whole number read leniently from a JSON number: its fraction dropped, bounded to what a
// double holds exactly; none for anything that is not a finite number.
std::optional<qint64> sportsTruncated(const QJsonValue &value);

} // namespace korvath

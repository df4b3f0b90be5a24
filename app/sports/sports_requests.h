#pragma once

#include "core/net/portal_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

// The general failure text of the sports views for anything that is not a PortalFailure.
QString sportsGeneralFailure();

// A sports read through the client the view borrowed; fails with the general text when the
// client is gone. A body makes it a POST.
QCoro::Task<QJsonValue> sportsRead(QPointer<PortalClient> client, QString action, std::optional<QJsonObject> body = std::nullopt,
                                   std::optional<QueryItems> query = std::nullopt, bool authenticated = false);

// A whole number read leniently from a JSON number: its fraction dropped, bounded to what a
// double holds exactly; none for anything that is not a finite number.
std::optional<qint64> sportsTruncated(const QJsonValue &value);

} // namespace korvath

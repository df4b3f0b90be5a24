// The shareholders' named operations.
#include "core/net/portal_client.h"

#include <QJsonArray>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

// Reads the shareholder list as the signed-in user. One entry that is not an object fails the
// whole call, so a caller gets the complete list or an exception, and an empty array gives an
// empty list.
QCoro::Task<QList<QJsonObject>> PortalClient::holdings()
{
    const QJsonValue data = co_await read(u"Shareholder/Mine"_s, true);
    if (!data.isArray())
        throw std::runtime_error("holdings are not a list");
    QList<QJsonObject> result;
    for (const QJsonValue &item : data.toArray()) {
        if (!item.isObject())
            throw std::runtime_error("holding is not an object");
        result.append(item.toObject());
    }
    co_return result;
}

} // namespace korvath

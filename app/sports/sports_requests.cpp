/*
 * Passes sports reads on to the borrowed portal client and narrows loose JSON numbers to bounded
 * whole numbers.
 */
#include "sports/sports_requests.h"

#include "core/kit/request_state.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"


namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<QJsonValue> sportsRead(QPointer<PortalClient> client, Endpoint endpoint, std::optional<QJsonObject> body,
                                   std::optional<QueryItems> query)
{
    // This is a coroutine, so the throw reaches the caller when the task is awaited, not at the
    // call.
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    if (body)
        co_return co_await client->read(endpoint, std::move(*body), std::move(query));
    co_return co_await client->read(endpoint, std::move(query));
}

std::optional<qint64> sportsTruncated(const QJsonValue &value)
{
    return jsonClampedInteger(value, -jsonExactLimit, jsonExactLimit);
}

} // namespace korvath

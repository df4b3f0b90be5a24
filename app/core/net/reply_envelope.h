#pragma once

#include "core/net/endpoint.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace korvath {

// The body of a JSON reply answered 200 to 299 to the endpoint's request, as the request core
// reads it: strict UTF-8, then a JSON object. For an endpoint that replies whole the whole
// object; for every other its "data" when "success" is the boolean true. Anything else throws
// the PortalFailure the user sees: the server's first error message (not blank, 250 characters
// at most), or the fixed texts, with `outcomeUnknown` only for a body that could not be read
// after a request that is not a read, and `sessionEnded` only for the message the endpoint
// says ends the session.
QJsonValue readReplyEnvelope(const QByteArray &body, const Endpoint &endpoint);

// "ارتباط با سایت برقرار نشد؛ اتصال شبکه را بررسی کنید.": the failure of a connection or of a
// reply that cannot be read.
const QString &unreachableReplyText();

// The longest server message shown as it is.
inline constexpr int longestServerMessage = 250;

} // namespace korvath

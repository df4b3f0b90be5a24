#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace korvath {

// The body of a JSON reply answered 200 to 299, as the request core reads it: strict UTF-8,
// then a JSON object. For the video catalog's two actions (core::endpoints::videoCatalog and
// videoDetail) the whole object; for every other action its "data" when "success" is the
// boolean true. Anything else throws the PortalFailure the user sees: the server's first error
// message (not blank, 250 characters at most), or the fixed texts, with `outcomeUnknown` only for
// a body that could not be read after a request that is not a read, and `sessionEnded` only for the
// renewal's invalid-token message.
QJsonValue readReplyEnvelope(const QByteArray &body, const QString &action, bool reads);

// "ارتباط با سایت برقرار نشد؛ اتصال شبکه را بررسی کنید.": the failure of a connection or of a
// reply that cannot be read.
const QString &unreachableReplyText();

// The longest server message shown as it is.
inline constexpr int longestServerMessage = 250;

} // namespace korvath

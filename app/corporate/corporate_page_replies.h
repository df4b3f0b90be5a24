#pragma once

#include "core/text/ordered_json_fwd.h"
#include "corporate/corporate_private_files.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvath {

// Query parameters in order, as the client sends them.
using CorporateQuery = QList<QPair<QString, QString>>;

// The pure readers and checks of the documents, reports, rules and messages pages: what a
// reply must hold, what a request carries. Nothing here touches the network or a widget;
// every malformed reply is a PortalFailure with the text named.

// Documents. Lower-case hexadecimal SHA-256 of the bytes.
QString documentDigest(const QByteArray &bytes);
// A downloaded document is the row's: as many bytes as its "data"."sizeBytes" and the digest
// of its "data"."sha256", letter case aside.
bool documentDownloadMatches(const QByteArray &bytes, const QJsonObject &row);
// The upload metadata in the order the server reads it. `values` is the form's payload
// ("title", "occurredOn", "documentKind", "internalOnly", "published"); a document of kind 1
// is always internal and never published.
OrderedJson documentUploadMetadata(int ownerKind, const QString &ownerId, const OrderedJson &values,
                                   const QString &requestId, const QString &token, const PickedPrivateFile &file,
                                   const QString &digest);
// The receipt of an upload: an object whose "id" is the request id and whose "version" is a
// text (empty allowed).
bool documentReceiptComplete(const QJsonValue &reply, const QString &requestId);

// Reports. A fixed report: an object whose "row" is an object with the requested "id" (as text).
// Anything else: "جزئیات گزارش دریافت نشد.".
QJsonObject reportDetailReply(const QJsonValue &reply, const QString &id);
// The range of a summary request: "from" and "to" when not empty, cut before their "T".
CorporateQuery reportRangeQuery(const QJsonObject &values);
// An export is a ZIP container, whole: a workbook cut short is none.
bool reportExportAccepted(const QByteArray &bytes);

// Rules. The policy record: an object with text "id" and "version" and an object "data";
// anything else: "نسخهٔ معتبر دریافت نشد.".
QJsonObject policyRecordReply(const QJsonValue &reply);
// The fiscal start of the rules' payload: month 1 to 12 and a day that month holds in the
// Solar Hijri calendar (31 for months 1 to 6, 30 for 7 to 11, 29 for 12).
bool policyFiscalStartValid(const OrderedJson &data);
// Whether two attachment rules share owner kind, stage and document kind (a missing value
// counts as null).
bool policyRulesDuplicated(const OrderedJson &data);

// Messages. The opened message: an object with the requested whole-number "id" and a text "body";
// anything else: "پیام معتبر دریافت نشد.".
QJsonObject messageDetailReply(const QJsonValue &reply, qint64 id);
// The list query: "page", "pageSize" "20", "search" when not blank (trimmed), "isRead" when a
// filter is chosen.
CorporateQuery messagesQuery(int page, const QString &search, std::optional<bool> readFilter);

} // namespace korvath

#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/net/endpoint.h"
#include "core/text/ordered_json_fwd.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace korvath {

// The pure side of the corporate writes: request ids, bodies built from a form, and what a
// reply says about a request. Nothing here touches the network or a widget.

// A new request id: a version-4 UUID from 16 secure random bytes (the client's one maker of
// request ids). Used as "requestId" of a change and as the id of a record made on the client.
QString corporateRequestId();

// The body of a corporate form: settingPayload of the fields (only the form's own keys, in
// field order), then at every depth a "dateOnly" text cut before its first "T" (an empty text
// becomes null, a text without "T" stays). An "object" that is not a map or a "collection"
// item that is not a map raises the PortalFailure "پاسخ سرور معتبر نیست." (nothing is sent).
OrderedJson governancePayload(const QList<ContentField> &fields, const ValueMap &values);

// The save of a draft record from its editor: {"record": {"id", "version", "requestId",
// "altchaToken", "editConfirmed", "data"}}, in that order. editConfirmed says the record was
// confirmed before, so the save takes it back to a draft.
OrderedJson corporateDraftSave(const OrderedJson &id, const OrderedJson &version, const QString &requestId,
                               const QString &token, bool editConfirmed, const OrderedJson &data);

// What a reply says about a change.
enum class CorporateReplyOutcome {
    Confirmed, // the server applied it
    Refused,   // a reply of false: the server did not apply it
    Unknown,   // a receipt save answered without a complete receipt
};

// The reply to a change sent to `endpoint` with the body `sent` (the frozen body text). False
// is a refusal. From a save that gives a receipt (Endpoint::givesReceipt) the reply must be an object whose "id" equals
// the id of the record sent ("record"."id" when the body has a "record" object with an id,
// else the body's "id") and whose "version" is a text of at least one character; anything
// else leaves the outcome unknown. Any other change is confirmed by any reply other than false.
CorporateReplyOutcome corporateReplyOutcome(const Endpoint &endpoint, const QByteArray &sent, const QJsonValue &reply);

// The rows of a command's result: for each (key, label) in order whose value in the receipt
// is present and not null, the label and the value ("بله"/"خیر" for a boolean; an id or a
// version that is code, such as "reports-3", as written in a left-to-right isolate; else its
// text through persianNumber). Nothing when the receipt is not an object.
QList<QPair<QString, QString>> corporateCommandRows(const QList<QPair<QString, QString>> &labels,
                                                    const QJsonValue &receipt);

} // namespace korvath

#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/text/ordered_json_fwd.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvath {

// The pure side of the people and shareholders register: its form, what a row shows and the
// body a person file saves. Nothing here touches the network or a widget.

// The person file's form: name, kind (natural by default), shares (0 by default), Telegram
// handle and e-mail.
QList<ContentField> corporatePeopleFields();

// The facts a row's card shows, label and value in order: the kind, the shares, the linked
// account ("—" when none), then the e-mail and the Telegram handle only when the row has a
// value for them that is not null ("—" when it is empty).
QList<QPair<QString, QString>> corporatePersonFacts(const QJsonObject &row);

// The body of a person file's save: the form's fields over `data`, then "id" (the record's,
// 0 for a new file), "userId" (of `data`), "expectedShares", "expectedUserId" and
// "expectedVersion" (the record's as the page received it, null for a new file), "requestId"
// and "altchaToken". Raises PortalFailure as the form's body does.
OrderedJson corporatePersonPayload(const ValueMap &data, const std::optional<QJsonObject> &record, const QString &requestId,
                                   const QString &token);

} // namespace korvath

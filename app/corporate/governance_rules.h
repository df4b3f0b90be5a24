#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/net/endpoint.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_resource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// The pure side of the register pages: what an election source reply gives,
// the checks a draft passes before it is sent, and which actions a record's row offers.
// Nothing here touches the network or a widget.

// What an election source gives the election's draft.
struct ElectionSourceImport
{
    QJsonValue title;
    QJsonValue surveyId;
    // The part of "startsAt" before its first "T", when "startsAt" is a text.
    std::optional<QString> heldOn;
    // One candidate per option, in order: {"shareholderId" (the only matching person, else
    // null), "surveyOptionId", "weightedVotes": null, "voteCount", "selected": false, "role": 4,
    // "_label"}.
    QList<QJsonObject> candidates;
};

// Reads the reply of the election source: an object whose "options" is a list of
// objects (absent or null: none); anything else raises the PortalFailure "پاسخ سرور معتبر نیست.".
ElectionSourceImport readElectionSource(const QJsonValue &reply);

// A date or a date-time text as the register forms write it ("2024-03-20", with an optional
// time of day and zone after "T"); none for anything else, a trailing line break included.
std::optional<QDateTime> governanceDateTime(const QJsonValue &value);

// A draft that a check refused: its text, and the key of the field the user is sent to.
struct GovernanceDraftRefusal
{
    QString text;
    QString key;
};
// The checks of a draft's payload data before any request, by the register's kind: a
// transfer between one account and itself (payments), the fiscal year and month (budgets)
// and, for every register, an end date before its start. The refusal, or none.
std::optional<GovernanceDraftRefusal> governanceDraftError(int kind, const OrderedJson &data);

// The row actions a record may offer, in display order.
enum class GovernanceRowAction {
    Details,    // "جزئیات": the editor
    Confirm,    // "تأیید"
    Publish,    // "انتشار"
    Change,     // "اصلاح وضعیت"
    Disclosure, // "نمایش در سایت"
    History,    // "تاریخچه"
};

// What the viewer holds that the actions ask for.
struct GovernanceGrants
{
    bool confirm = false; // the register's confirm permission
    bool publish = false; // recordsPublish
    bool history = false; // recordHistory
};

// The actions of a record in a state (none when its state is not a whole number).
QList<GovernanceRowAction> governanceRowActions(const QJsonValue &state, GovernanceGrants grants);
QString governanceRowActionLabel(GovernanceRowAction action);

// The form of a state action: none for "confirm" and "publish"; the reason and the
// disclosure for "disclosure"; the reason, the operation and what it needs for "change".
QList<ContentField> governanceActionFields(const GovernanceSection &section, const QString &action);

// Where a state action on a register's record goes; none for an unknown action.
std::optional<Endpoint> governanceActionEndpoint(const GovernanceSection &section, const QString &action);

// The body of a state action on a record (sent to governanceActionEndpoint's), or none when the
// value map cannot make one (an unknown action, a disclosure that is not an object). Pure: the
// page sends what it gives.
std::optional<OrderedJson> governanceActionBody(const GovernanceSection &section, const QString &action,
                                                const QJsonObject &record, const ValueMap &values,
                                                const QString &requestId, const QString &token);
// The action token's name of a page action ("governance.confirm", "finance.change", …).
QString governanceActionToken(const GovernanceSection &section, const QString &action);

} // namespace korvath

// The state actions of the eleven registers on the stand-in: confirm, publish, change
// (archive, end, follow-up) and disclosure, the change history they leave, and the election
// source a draft imports its candidates from.
#include "sample_corporate.h"

#include <QDate>
#include <QDateTime>

namespace korvath::devserver {

namespace {

// Ties a kind number to the store list that holds its records and to the permission needed to
// confirm one.
struct GovernanceSampleKind
{
    int kind;
    const char *key;
    qint64 confirm;
};

const QList<GovernanceSampleKind> &governanceSampleKinds()
{
    // Built once and kept for the life of the program, which is why the lookup below may hand out
    // references to its rows. Kinds 6 and 7 have no row and are refused as unknown.
    static const QList<GovernanceSampleKind> kinds{
        {1, "terms", 1108},     {2, "appointments", 1108}, {3, "elections", 1108}, {4, "meetings", 1108},
        {5, "resolutions", 1108}, {8, "accounts", 1111},   {9, "finance", 1111},   {10, "payments", 1111},
        {11, "projects", 1111}, {12, "engagements", 1111}, {13, "budgets", 1111},
    };
    return kinds;
}

// The register of a body's "kind" within a group (governance 1–5, finance 8–13); 400 else.
const GovernanceSampleKind &governanceSampleKind(const QJsonObject &body, bool finance)
{
    // The kind must be a JSON number equal to a row's: "3" in quotes or 3.5 matches nothing. The
    // group must agree too, so kind 9 sent to a governance route gets 400 although the row exists.
    const QJsonValue kind = body.value(QStringLiteral("kind"));
    for (const GovernanceSampleKind &row : governanceSampleKinds()) {
        if (kind.isDouble() && kind.toDouble() == row.kind && (row.kind >= 8) == finance)
            return row;
    }
    refuseCorporate(400, QStringLiteral("نوع رکورد معتبر نیست."));
}

// Reads the state as a whole number. A missing, textual or fractional state (2.5, say) becomes 0,
// which is none of the states 1 to 4 used here, so such a record can be neither confirmed nor
// published.
qint64 governanceSampleState(const QJsonObject &record)
{
    const QJsonValue state = record.value(QStringLiteral("state"));
    return state.isDouble() && state.toDouble() == qint64(state.toDouble()) ? qint64(state.toDouble()) : 0;
}

// The stored record the body's "record" names at its current version; none for a stale
// version (the change is refused), 404 for an unknown id.
QJsonObject *governanceSampleRecord(CorporateStore &store, const GovernanceSampleKind &row, const QJsonObject &body)
{
    const QJsonObject named = body.value(QStringLiteral("record")).toObject();
    QJsonObject *stored = store.record(QLatin1String(row.key), named.value(QStringLiteral("id")));
    // The pointer is used right after this test, so the code depends on refuseCorporate not
    // returning.
    if (!stored)
        refuseCorporate(404, QStringLiteral("رکورد پیدا نشد."));
    // The versions are compared as JSON values, type included: a version sent as a number does not
    // match one stored as text. Callers must test for null before they touch the record.
    if (stored->value(QStringLiteral("version")) != named.value(QStringLiteral("version")))
        return nullptr;
    return stored;
}

// Moves the record to a new version and notes the change in its history.
QJsonValue governanceSampleApplied(CorporateStore &store, const GovernanceSampleKind &row, QJsonObject *stored,
                                   const CorporateCall &call, const QString &change, const QString &reason)
{
    // Callers write the new state or data before they come here, because the history entry below
    // copies the state from the record as it now stands.
    const QString version = store.nextVersion();
    stored->insert(QStringLiteral("version"), version);
    store.records(QStringLiteral("history"))
        .append({{QStringLiteral("kind"), row.kind},
                 {QStringLiteral("recordId"), stored->value(QStringLiteral("id"))},
                 {QStringLiteral("change"), change},
                 {QStringLiteral("state"), stored->value(QStringLiteral("state"))},
                 {QStringLiteral("version"), version},
                 {QStringLiteral("userName"), call.claims.userName},
                 {QStringLiteral("reason"), reason},
                 {QStringLiteral("changedUtc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    // Success is a plain true, and the new version is not part of the result. The callers return
    // false when they leave the record as it was.
    return true;
}

QJsonValue governanceSampleTransition(CorporateStore &store, CorporateCall &call, bool finance)
{
    const GovernanceSampleKind &row = governanceSampleKind(call.body, finance);
    // Only a JSON true publishes; 1 or "true" counts as a confirmation. The route's challenge
    // makes the same comparison, and the two must stay alike so that the token fits the action.
    const bool publish = call.body.value(QStringLiteral("publish")) == QJsonValue(true);
    // The permission to confirm comes from the kind's row, so the kind has to be resolved first.
    // The record is looked up afterwards, and a user without the permission gets 403 whether or
    // not the record exists.
    if (!call.holds(publish ? 1124 : row.confirm))
        throw CorporateRefusal{DevReply::raw(403, "{}", "application/json")};
    QJsonObject *stored = governanceSampleRecord(store, row, call.body);
    // Confirming goes from state 1 to 2 and publishing from 2 to 3, with no step skipped:
    // publishing a record in state 1 gives false.
    if (!stored || governanceSampleState(*stored) != (publish ? 2 : 1))
        return false;
    stored->insert(QStringLiteral("state"), publish ? 3 : 2);
    return governanceSampleApplied(store, row, stored, call, publish ? QStringLiteral("انتشار") : QStringLiteral("تأیید"), QString());
}

QJsonValue governanceSampleChange(CorporateStore &store, CorporateCall &call, bool finance)
{
    const GovernanceSampleKind &row = governanceSampleKind(call.body, finance);
    QJsonObject *stored = governanceSampleRecord(store, row, call.body);
    const QString reason = call.body.value(QStringLiteral("reason")).toString().trimmed();
    // A missing expectedState reads as -1, so it cannot pass for the 0 that an unreadable state
    // gives. A reason of blanks alone counts as none, and state 4 is final.
    if (!stored || reason.isEmpty() || call.body.value(QStringLiteral("expectedState")).toDouble(-1) != governanceSampleState(*stored)
        || governanceSampleState(*stored) == 4)
        return false;
    const QString operation = call.body.value(QStringLiteral("operation")).toString();
    // This is a copy, so the edits below reach the record only when it is written back after the
    // branches. A refused operation therefore leaves the record untouched.
    QJsonObject data = stored->value(QStringLiteral("data")).toObject();
    if (operation == QStringLiteral("archive")) {
        stored->insert(QStringLiteral("state"), 4);
    } else if (operation == QStringLiteral("end") && (row.kind == 2 || row.kind == 12)) {
        // Only kinds 2 and 12 can be ended. A date sent as text is kept as it came; without one,
        // the server's local date of today is used.
        const QJsonValue endsOn = call.body.value(QStringLiteral("endsOn"));
        data.insert(QStringLiteral("endsOn"), endsOn.isString() ? endsOn : QJsonValue(QDate::currentDate().toString(Qt::ISODate)));
    } else if (operation == QStringLiteral("progress") && row.kind == 5) {
        // Only kind 5 has progress, a whole number from 1 to 4. A missing value reads as 0 and is
        // refused, as is 2.5. The range is tested before the cast, so the cast sees only small
        // numbers.
        const double progress = call.body.value(QStringLiteral("progress")).toDouble(0);
        if (progress < 1 || progress > 4 || progress != qint64(progress))
            return false;
        data.insert(QStringLiteral("progress"), qint64(progress));
    } else {
        // Reached for an unknown operation and also for a known one on the wrong kind, such as
        // "end" on a meeting.
        return false;
    }
    stored->insert(QStringLiteral("data"), data);
    return governanceSampleApplied(store, row, stored, call, QStringLiteral("اصلاح: ") + operation, reason);
}

QJsonValue governanceSampleDisclosure(CorporateStore &store, CorporateCall &call)
{
    const QJsonValue kind = call.body.value(QStringLiteral("kind"));
    // The group is derived from the kind itself, since one route serves both groups. A kind that
    // is not a number falls to the governance side and is refused there with 400.
    const GovernanceSampleKind &row = governanceSampleKind(call.body, kind.isDouble() && kind.toDouble() >= 8);
    QJsonObject *stored = governanceSampleRecord(store, row, call.body);
    const QString reason = call.body.value(QStringLiteral("reason")).toString().trimmed();
    const QJsonValue disclosure = call.body.value(QStringLiteral("disclosure"));
    if (!stored || reason.isEmpty() || !disclosure.isObject()
        || call.body.value(QStringLiteral("expectedState")).toDouble(-1) != governanceSampleState(*stored))
        return false;
    // Only records in state 2 or 3 can have their disclosure changed. The state stays as it is,
    // but the version still moves on.
    const qint64 state = governanceSampleState(*stored);
    if (state != 2 && state != 3)
        return false;
    QJsonObject data = stored->value(QStringLiteral("data")).toObject();
    // The object sent replaces the earlier disclosure as a whole; nothing is merged, and its
    // fields are not checked here.
    data.insert(QStringLiteral("disclosure"), disclosure);
    stored->insert(QStringLiteral("data"), data);
    return governanceSampleApplied(store, row, stored, call, QStringLiteral("نمایش در سایت"), reason);
}

} // namespace

bool installCorporateGovernanceSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store, QString *)
{
    for (const bool finance : {false, true}) {
        const QString group = finance ? QStringLiteral("finance") : QStringLiteral("governance");
        // Has to equal the confirm value of the group's rows in the table: 1108 for kinds 1 to 5,
        // 1111 for kinds 8 to 13.
        const qint64 confirm = finance ? 1111 : 1108;
        CorporateChangeRule transition;
        transition.permissions = {confirm, 1124};
        // The handlers outlive this loop, so group and finance are captured by value. The action
        // asked for is "governance.confirm", "finance.confirm" or, when publishing,
        // "reports.publish" for both groups.
        transition.challenge = [group](const QJsonObject &body) -> std::optional<QString> {
            return body.value(QStringLiteral("publish")) == QJsonValue(true) ? QStringLiteral("reports.publish") : group + QStringLiteral(".confirm");
        };
        transition.apply = [store, finance](CorporateCall &call) -> QJsonValue { return governanceSampleTransition(*store, call, finance); };
        addCorporateChange(api, store, finance ? QStringLiteral("Corporate/FinanceTransition") : QStringLiteral("Corporate/Transition"), transition);

        CorporateChangeRule change;
        change.permissions = {confirm};
        change.challenge = [group](const QJsonObject &) -> std::optional<QString> { return group + QStringLiteral(".change"); };
        change.apply = [store, finance](CorporateCall &call) -> QJsonValue { return governanceSampleChange(*store, call, finance); };
        addCorporateChange(api, store, finance ? QStringLiteral("Corporate/ChangeFinance") : QStringLiteral("Corporate/ChangeGovernance"), change);
    }
    CorporateChangeRule disclosure;
    disclosure.permissions = {1124};
    disclosure.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("disclosure.change"); };
    disclosure.apply = [store](CorporateCall &call) -> QJsonValue { return governanceSampleDisclosure(*store, call); };
    addCorporateChange(api, store, QStringLiteral("Corporate/ChangeDisclosure"), disclosure);

    // A record's changes, newest first.
    addCorporateRead(api, store, QStringLiteral("Corporate/History"), {1129}, [store](CorporateCall &call) -> QJsonValue {
        QList<QJsonObject> rows;
        for (const QJsonObject &entry : std::as_const(store->records(QStringLiteral("history")))) {
            // Query values are text, so both sides are compared as text: a record id of 205
            // matches "205" whether it was stored as a number or a string.
            if (QString::number(entry.value(QStringLiteral("kind")).toInt()) == call.query(QStringLiteral("kind"))
                && entry.value(QStringLiteral("recordId")).toVariant().toString() == call.query(QStringLiteral("id")))
                rows.prepend(entry);
        }
        return corporatePage(rows, call.request);
    });

    // The survey an election imports: its options and the people whose names match each.
    addCorporateRead(api, store, QStringLiteral("Corporate/ElectionSource"), {1106, 1107, 1108}, [store](CorporateCall &call) -> QJsonValue {
        for (const QJsonValue &survey : store->surveys()) {
            const QJsonObject found = survey.toObject();
            if (found.value(QStringLiteral("id")).toVariant().toString() != call.query(QStringLiteral("surveyId")))
                continue;
            QJsonObject source{{QStringLiteral("title"), found.value(QStringLiteral("title"))},
                               {QStringLiteral("surveyId"), found.value(QStringLiteral("id"))},
                               {QStringLiteral("options"), found.value(QStringLiteral("options")).toArray()}};
            // Copied only when the survey has it, so a survey without a start gives a reply
            // without the field, not one with null.
            if (found.contains(QStringLiteral("startsAt")))
                source.insert(QStringLiteral("startsAt"), found.value(QStringLiteral("startsAt")));
            return source;
        }
        refuseCorporate(404, QStringLiteral("پرسش‌نامه پیدا نشد."));
    });
    return true;
}

} // namespace korvath::devserver

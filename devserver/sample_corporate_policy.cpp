// The company's rules as one versioned record: read by 1128, saved by 1127 with a token for
// "policies.save".
#include "sample_corporate.h"

namespace korvath::devserver {

namespace {

// The store keeps its records in lists by key; this code puts one record in the policy list and
// works on the first.
const QString policyKey = QStringLiteral("policy");

// Returns the policy record, creating it on first use. The reference points into the store's own
// list, so the save handler edits the stored record through it. It takes no lock itself.
QJsonObject &policyRecord(CorporateStore &store)
{
    QList<QJsonObject> &records = store.records(policyKey);
    if (records.isEmpty()) {
        const QJsonObject rule{{QStringLiteral("ownerKind"), 4}, {QStringLiteral("stage"), 2},
                               {QStringLiteral("documentKind"), 2}, {QStringLiteral("minimumCount"), 1}};
        records.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("policy-1")},
                                   {QStringLiteral("version"), store.nextVersion()},
                                   {QStringLiteral("data"), QJsonObject{{QStringLiteral("fiscalCalendarConfirmed"), true},
                                                                        {QStringLiteral("fiscalStartMonth"), 1},
                                                                        {QStringLiteral("fiscalStartDay"), 1},
                                                                        {QStringLiteral("attachmentRules"), QJsonArray{rule}}}}});
    }
    return records.first();
}

} // namespace

void installCorporatePolicySamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store)
{
    {
        // Creating the record here gives it its version at install time; the inner block releases
        // the lock before the handlers are registered.
        QMutexLocker lock(&store->mutex());
        policyRecord(*store);
    }
    addCorporateRead(api, store, QStringLiteral("Corporate/GetPolicy"), {1128, 1127},
                     [store](CorporateCall &) -> QJsonValue { return policyRecord(*store); });

    CorporateChangeRule save;
    save.permissions = {1127};
    // The action is the same whatever the body holds. It must match the name in the registers'
    // token table, which also asks for 1127.
    save.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("policies.save"); };
    save.apply = [store](CorporateCall &call) -> QJsonValue {
        const QJsonObject named = call.body.value(QStringLiteral("record")).toObject();
        const QJsonObject data = named.value(QStringLiteral("data")).toObject();
        // toInt gives 0 for a missing or non-numeric value, which the range check below refuses.
        const int month = data.value(QStringLiteral("fiscalStartMonth")).toInt();
        const int day = data.value(QStringLiteral("fiscalStartDay")).toInt();
        // Month lengths of the Persian solar calendar: 31 days for months 1 to 6, 30 for 7 to 11,
        // 29 for 12. So 6/31 passes, while 7/31 and 12/30 are refused.
        const int length = month <= 6 ? 31 : month <= 11 ? 30 : 29;
        if (!named.value(QStringLiteral("data")).isObject() || month < 1 || month > 12 || day < 1 || day > length)
            refuseCorporate(400, QStringLiteral("قواعد معتبر نیست."));
        QJsonObject &record = policyRecord(*store);
        // A save must name the stored id and version; a stale copy gets false, before anything is
        // written.
        if (named.value(QStringLiteral("id")) != record.value(QStringLiteral("id"))
            || named.value(QStringLiteral("version")) != record.value(QStringLiteral("version")))
            return false;
        const QString version = store->nextVersion();
        // The data is replaced whole, not merged, so a save has to send back the parts it leaves
        // unchanged, such as attachmentRules.
        record.insert(QStringLiteral("data"), data);
        record.insert(QStringLiteral("version"), version);
        return QJsonObject{{QStringLiteral("id"), record.value(QStringLiteral("id"))}, {QStringLiteral("version"), version}};
    };
    addCorporateChange(api, store, QStringLiteral("Corporate/SavePolicy"), save);
}

} // namespace korvath::devserver

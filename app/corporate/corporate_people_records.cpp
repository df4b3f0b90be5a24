#include "corporate/corporate_people_records.h"

#include "admin_console/reply_values.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_payload.h"
#include "core/text/persian_format.h"

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

bool peopleRecordHasValue(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    return !value.isUndefined() && !value.isNull();
}

QString peopleRecordShares(const QJsonValue &shares)
{
    if (shares.isUndefined() || shares.isNull())
        return u"—"_s;
    if (shares.isDouble())
        return persianNumber(shares.toDouble());
    return persianNumber(replyValueText(shares));
}

} // namespace

QList<ContentField> corporatePeopleFields()
{
    ContentField kind{.key = u"recordKind"_s, .label = u"نوع پرونده"_s, .kind = u"choice"_s,
                      .choices = {{1, u"شخص حقیقی"_s}, {2, u"شخص حقوقی"_s}}};
    kind.defaultValue = 1;
    ContentField shares{.key = u"shares"_s, .label = u"تعداد سهام"_s, .kind = u"number"_s, .required = true, .maxLength = 9};
    shares.defaultValue = 0;
    return {
        ContentField{.key = u"fullName"_s, .label = u"نام شخص یا شرکت"_s, .required = true, .maxLength = 200},
        kind,
        shares,
        ContentField{.key = u"telegramHandle"_s, .label = u"شناسهٔ تلگرام"_s, .maxLength = 100},
        ContentField{.key = u"email"_s, .label = u"ایمیل"_s, .kind = u"email"_s, .maxLength = 254},
    };
}

QList<QPair<QString, QString>> corporatePersonFacts(const QJsonObject &row)
{
    QList<QPair<QString, QString>> facts;
    const bool legal = row.value(u"recordKind"_s).isDouble() && row.value(u"recordKind"_s).toDouble() == 2;
    facts.append({u"نوع پرونده"_s, legal ? u"شخص حقوقی"_s : u"شخص حقیقی"_s});
    facts.append({u"سهام"_s, peopleRecordShares(row.value(u"shares"_s))});
    facts.append({u"حساب متصل"_s, replyText(row.value(u"userName"_s))});
    if (peopleRecordHasValue(row, u"email"_s))
        facts.append({u"ایمیل"_s, replyText(row.value(u"email"_s))});
    if (peopleRecordHasValue(row, u"telegramHandle"_s))
        facts.append({u"تلگرام"_s, replyText(row.value(u"telegramHandle"_s))});
    return facts;
}

OrderedJson corporatePersonPayload(const ValueMap &data, const std::optional<QJsonObject> &record, const QString &requestId,
                                   const QString &token)
{
    OrderedJson payload = governancePayload(corporatePeopleFields(), data);
    const auto received = [&record](const QString &key) {
        return record ? toOrderedJson(record->value(key)) : OrderedJson();
    };
    payload["id"] = record ? toOrderedJson(record->value(u"id"_s)) : OrderedJson(0);
    payload["userId"] = toOrderedJson(data.value(u"userId"_s).toJson());
    // What the page received, so the server can tell whether the file changed since.
    payload["expectedShares"] = received(u"shares"_s);
    payload["expectedUserId"] = received(u"userId"_s);
    payload["expectedVersion"] = received(u"version"_s);
    payload["requestId"] = requestId.toStdString();
    payload["altchaToken"] = token.toStdString();
    return payload;
}

} // namespace korvath

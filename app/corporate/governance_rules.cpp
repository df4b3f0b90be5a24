/*
 * Turns JSON from the server and from the edit form into decisions and request bodies for the
 * corporate registers. An election source reply becomes candidate rows for a draft, and a draft's
 * payload is checked for a refusal that names the field concerned. For a stored record, its state
 * and the viewer's grants pick the row actions. An action's text name then selects the form
 * fields, the token name, the endpoint and the body. These lookups compare the same action names
 * separately, so a new action has to be added to each of them.
 */
#include "corporate/governance_rules.h"

#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "corporate/corporate_endpoints.h"
#include "system_admin/setting_payload.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The rows of an optional list member: absent or null is none, else replyRows.
QList<QJsonObject> governanceRulesRows(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    return replyRows(value);
}

// A whole number from the payload: an integer, a float without a fraction, or a text of
// ASCII digits to its very end.
std::optional<qint64> governanceRulesWhole(const OrderedJson &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_number_float()) {
        const double number = found->get<double>();
        // Below 1e15 a double holds whole numbers exactly, so the conversion loses nothing and
        // cannot overflow: 1403.0 gives 1403, while 1403.5 gives none.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
            return qint64(number);
        return std::nullopt;
    }
    if (found->is_string()) {
        // Nine digits at most keep toLongLong far from overflow. A sign, a space, a Persian digit
        // or a trailing line break fails the match, so "12" reads as 12 and "-1" as none.
        static const QRegularExpression digits(u"\\A[0-9]{1,9}\\z"_s);
        const QString text = QString::fromStdString(found->get<std::string>());
        if (digits.match(text).hasMatch())
            return text.toLongLong();
    }
    return std::nullopt;
}

// A payload date made ready for comparison. A missing key, a null and a text that
// governanceDateTime refuses all read as none, which makes the caller skip the pair.
std::optional<QDateTime> governanceRulesDate(const OrderedJson &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string())
        return std::nullopt;
    return governanceDateTime(QJsonValue(QString::fromStdString(found->get<std::string>())));
}

} // namespace

ElectionSourceImport readElectionSource(const QJsonValue &reply)
{
    const QJsonObject source = replyObject(reply);
    ElectionSourceImport read;
    // An absent title or survey id stays Undefined here, unlike the candidates' members below,
    // which become null.
    read.title = source.value(u"title"_s);
    read.surveyId = source.value(u"surveyId"_s);
    const QJsonValue startsAt = source.value(u"startsAt"_s);
    if (startsAt.isString()) {
        const QString text = startsAt.toString();
        // "2024-03-20T08:00:00Z" gives "2024-03-20"; a text without a "T" is kept whole.
        read.heldOn = text.left(text.indexOf(u'T') < 0 ? text.size() : text.indexOf(u'T'));
    }
    for (const QJsonObject &option : governanceRulesRows(source, u"options"_s)) {
        const QJsonValue matches = option.value(u"matchingPersonIds"_s);
        // Only a single match fills in the shareholder. With no match or several it stays null, so
        // an ambiguous name is not given to the first person found.
        const QJsonValue only = matches.isArray() && matches.toArray().size() == 1 ? matches.toArray().at(0) : QJsonValue();
        QJsonObject candidate;
        // Inserting an Undefined value into a QJsonObject removes the key, so missing members are
        // replaced by null to keep every candidate's set of keys the same.
        candidate.insert(u"shareholderId"_s, only.isUndefined() ? QJsonValue() : only);
        candidate.insert(u"surveyOptionId"_s, option.value(u"optionId"_s).isUndefined() ? QJsonValue() : option.value(u"optionId"_s));
        candidate.insert(u"weightedVotes"_s, QJsonValue());
        candidate.insert(u"voteCount"_s, option.value(u"rawSelections"_s).isUndefined() ? QJsonValue() : option.value(u"rawSelections"_s));
        candidate.insert(u"selected"_s, false);
        candidate.insert(u"role"_s, 4);
        candidate.insert(u"_label"_s, option.value(u"name"_s).isUndefined() ? QJsonValue() : option.value(u"name"_s));
        read.candidates.append(candidate);
    }
    return read;
}

std::optional<QDateTime> governanceDateTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // Groups 1 to 3 are the date, 4 and 5 the hour and minute, 6 the optional seconds and 7 the
    // optional zone. A fraction of a second is matched but not captured, so two times within the
    // same second compare as equal.
    static const QRegularExpression shape(
        u"\\A([0-9]{4})-([0-9]{2})-([0-9]{2})(?:T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]{1,9})?)?(Z|[+-][0-9]{2}:?[0-9]{2})?)?\\z"_s);
    const QRegularExpressionMatch match = shape.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only counts digits; QDate is what refuses month 13 or 30 February.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A date without a time of day stands for its midnight, which lets it be compared with a full
    // date-time.
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.hasCaptured(6) ? match.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    // A text without a zone is read at offset 0, the same as "Z", so the result does not depend on
    // the computer's own time zone.
    int offset = 0;
    if (match.hasCaptured(7) && match.captured(7) != u"Z"_s) {
        QString zone = match.captured(7);
        // Dropping the colon lets "+03:30" and "+0330" share the same positions: 3 * 3600 + 30 *
        // 60 = 12600 seconds. The sign is applied to the whole sum.
        zone.remove(u':');
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60);
    }
    return QDateTime(date, time, QTimeZone(offset));
}

// The checks run in a fixed order and the first refusal ends them, so the user is sent to one
// field at a time.
std::optional<GovernanceDraftRefusal> governanceDraftError(int kind, const OrderedJson &data)
{
    // Other JSON types have no members to look up and pass without a refusal.
    if (!data.is_object())
        return std::nullopt;
    // The register's kind and the payload's own "kind" are separate numbers; both must fit. The
    // payload's may also be the text "3" or 3.0.
    if (kind == 10 && governanceRulesWhole(data, "kind") == 3) {
        const auto from = data.find("fromAccountId");
        const auto to = data.find("toAccountId");
        // Whole JSON values are compared, so 5 and "5" count as different accounts.
        if (from != data.end() && to != data.end() && *from == *to)
            return GovernanceDraftRefusal{u"حساب مبدأ و مقصد نباید یکسان باشند."_s, u"toAccountId"_s};
    }
    if (kind == 13) {
        const std::optional<qint64> year = governanceRulesWhole(data, "fiscalYear");
        const std::optional<qint64> month = governanceRulesWhole(data, "fiscalMonth");
        // This result is kept because it also picks the field: year 1299 with month 13 points at
        // fiscalYear, year 1403 with month 13 at fiscalMonth. Month 0 is accepted, while a missing
        // or unreadable number is refused like one out of range.
        const bool yearFits = year && *year >= 1300 && *year <= 1600;
        if (!yearFits || !month || *month < 0 || *month > 12)
            return GovernanceDraftRefusal{u"سال مالی بین ۱۳۰۰ تا ۱۶۰۰ و ماه بین صفر تا ۱۲ باشد."_s,
                                          yearFits ? u"fiscalMonth"_s : u"fiscalYear"_s};
    }
    for (const auto &[first, second] : {std::pair{"startsOn", "endsOn"}, std::pair{"adoptedOn", "dueOn"}}) {
        const std::optional<QDateTime> start = governanceRulesDate(data, first);
        const std::optional<QDateTime> end = governanceRulesDate(data, second);
        // An end equal to the start passes: from 2024-03-20, an end of 2024-03-20 is accepted and
        // 2024-03-19 is refused at the second key of the pair.
        if (start && end && *end < *start)
            return GovernanceDraftRefusal{u"تاریخ پایان باید پس از تاریخ آغاز باشد."_s, QString::fromLatin1(second)};
    }
    return std::nullopt;
}

QList<GovernanceRowAction> governanceRowActions(const QJsonValue &state, GovernanceGrants grants)
{
    const std::optional<qint64> number = jsonWholeNumber(state);
    // The order of the checks is the display order. State 2 with all grants gives Details,
    // Publish, Change, Disclosure and History.
    QList<GovernanceRowAction> actions{GovernanceRowAction::Details};
    if (number == 1 && grants.confirm)
        actions.append(GovernanceRowAction::Confirm);
    if (number == 2 && grants.publish)
        actions.append(GovernanceRowAction::Publish);
    if (number != 4 && grants.confirm)
        actions.append(GovernanceRowAction::Change);
    if ((number == 2 || number == 3) && grants.publish)
        actions.append(GovernanceRowAction::Disclosure);
    if (grants.history)
        actions.append(GovernanceRowAction::History);
    return actions;
}

QString governanceRowActionLabel(GovernanceRowAction action)
{
    switch (action) {
    case GovernanceRowAction::Details:
        return u"جزئیات"_s;
    case GovernanceRowAction::Confirm:
        return u"تأیید"_s;
    case GovernanceRowAction::Publish:
        return u"انتشار"_s;
    case GovernanceRowAction::Change:
        return u"اصلاح وضعیت"_s;
    case GovernanceRowAction::Disclosure:
        return u"نمایش در سایت"_s;
    case GovernanceRowAction::History:
        return u"تاریخچه"_s;
    }
    // Reached only by a value outside the enum. The switch has no default branch, so a compiler
    // can warn when a new action lacks a label.
    return {};
}

QList<ContentField> governanceActionFields(const GovernanceSection &section, const QString &action)
{
    if (action != u"change"_s && action != u"disclosure"_s)
        return {};
    QList<ContentField> fields{
        ContentField{.key = u"reason"_s, .label = u"دلیل تغییر"_s, .kind = u"long"_s, .required = true, .maxLength = 4000}};
    if (action == u"disclosure"_s) {
        fields.append(disclosureField());
        return fields;
    }
    // The register decides which operations are offered besides archiving. Their numbers 1, 2 and
    // 3 are the ones governanceActionBody turns into "archive", "end" and "progress", so both
    // places must change together.
    const bool ends = section.kind == int(CorporateRecordKind::Appointments) || section.kind == int(CorporateRecordKind::Engagements);
    const bool follows = section.kind == int(CorporateRecordKind::Resolutions);
    ContentField operation{.key = u"operation"_s, .label = u"نوع اصلاح"_s, .kind = u"choice"_s};
    operation.choices = {{1, u"بایگانی"_s}};
    if (ends)
        operation.choices.append({2, u"پایان انتصاب"_s});
    if (follows)
        operation.choices.append({3, u"تغییر پیگیری"_s});
    // Archiving is the one operation offered in every register, so it can be the default
    // everywhere.
    operation.defaultValue = 1;
    fields.append(operation);
    if (ends)
        fields.append(ContentField{.key = u"endsOn"_s, .label = u"تاریخ پایان"_s, .kind = u"dateOnly"_s});
    if (follows) {
        ContentField progress{.key = u"progress"_s, .label = u"پیگیری"_s, .kind = u"choice"_s};
        progress.choices = {{1, u"شروع نشده"_s}, {2, u"در جریان"_s}, {3, u"انجام شده"_s}, {4, u"متوقف"_s}};
        fields.append(progress);
    }
    return fields;
}

// Confirm and change take their prefix from the register's group, while publish and disclosure use
// one name for both groups. An unknown action gives an empty text.
QString governanceActionToken(const GovernanceSection &section, const QString &action)
{
    const QString group = section.isFinance() ? u"finance"_s : u"governance"_s;
    if (action == u"confirm"_s)
        return group + u".confirm"_s;
    if (action == u"change"_s)
        return group + u".change"_s;
    if (action == u"publish"_s)
        return u"reports.publish"_s;
    if (action == u"disclosure"_s)
        return u"disclosure.change"_s;
    return {};
}

std::optional<Endpoint> governanceActionEndpoint(const GovernanceSection &section, const QString &action)
{
    namespace endpoints = corporate::endpoints;
    // Both actions go to the same transition endpoint; the "publish" flag in the body tells them
    // apart.
    if (action == u"confirm"_s || action == u"publish"_s)
        return section.isFinance() ? endpoints::financeTransition : endpoints::governanceTransition;
    if (action == u"change"_s)
        return section.isFinance() ? endpoints::financeChange : endpoints::governanceChange;
    if (action == u"disclosure"_s)
        return endpoints::disclosureChange;
    return std::nullopt;
}

std::optional<OrderedJson> governanceActionBody(const GovernanceSection &section, const QString &action,
                                                const QJsonObject &record, const ValueMap &values,
                                                const QString &requestId, const QString &token)
{
    // Unknown actions end here, which is why the last branch below can only mean "disclosure".
    if (!governanceActionEndpoint(section, action))
        return std::nullopt;
    OrderedJson sent = OrderedJson::object();
    sent["id"] = toOrderedJson(record.value(u"id"_s));
    sent["version"] = toOrderedJson(record.value(u"version"_s));
    sent["requestId"] = requestId.toStdString();
    sent["altchaToken"] = token.toStdString();
    // Sent with a change or a disclosure, but not with a confirm or publish.
    const OrderedJson expectedState = toOrderedJson(record.value(u"state"_s));
    OrderedJson body = OrderedJson::object();
    body["kind"] = section.kind;
    if (action == u"confirm"_s || action == u"publish"_s) {
        body["publish"] = action == u"publish"_s;
    } else if (action == u"change"_s) {
        const std::optional<qint64> operation = jsonWholeNumber(values.value(u"operation"_s).scalar());
        body["expectedState"] = expectedState;
        // Each branch is wrapped in OrderedJson because a text and a null have no common type in a
        // conditional. A missing or unknown operation is sent as null.
        body["operation"] = operation == 1 ? OrderedJson("archive")
                            : operation == 2 ? OrderedJson("end")
                            : operation == 3 ? OrderedJson("progress")
                                             : OrderedJson(nullptr);
        OrderedJson endsOn = nullptr;
        const QJsonValue end = values.value(u"endsOn"_s).scalar();
        // The date counts only for operation 2, so one left in the form after switching to another
        // operation is not sent. A time of day is cut off: "2024-03-20T00:00:00" becomes
        // "2024-03-20".
        if (operation == 2 && end.isString() && !end.toString().isEmpty()) {
            const QString text = end.toString();
            endsOn = text.left(text.indexOf(u'T') < 0 ? text.size() : text.indexOf(u'T')).toStdString();
        }
        body["endsOn"] = endsOn;
        // Like the end date, progress follows the chosen operation and is null for the others, so
        // the key is present either way.
        body["progress"] = operation == 3 ? values.value(u"progress"_s).toOrderedJson() : OrderedJson(nullptr);
        body["reason"] = values.value(u"reason"_s).toOrderedJson();
    } else {
        const std::optional<ValueMap> disclosure = values.value(u"disclosure"_s).map();
        // Without a readable disclosure map no body is made at all, rather than one that lacks the
        // disclosure.
        if (!disclosure)
            return std::nullopt;
        body["expectedState"] = expectedState;
        body["reason"] = values.value(u"reason"_s).toOrderedJson();
        body["disclosure"] = settingPayload(disclosureFields(), *disclosure);
    }
    body["record"] = std::move(sent);
    return body;
}

} // namespace korvath

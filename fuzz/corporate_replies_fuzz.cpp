// Any bytes as a reply, a frozen body or a form's values in the corporate back office: the pure
// readers must neither crash, leak nor stall, and must keep their promises:
//   - governancePayload either fails with PortalFailure or gives only the form's keys that the
//     map holds, in field order, and no "dateOnly" text in it holds a "T"; the value map is
//     not changed;
//   - corporateReplyOutcome: false is always a refusal; off the receipt paths anything else is
//     a confirmation; a confirmed receipt is an object with a non-empty text "version";
//   - corporateCommandRows gives at most one row per label, in label order, none for a reply
//     that is not an object, and booleans as "بله"/"خیر";
//   - readListReply, as every list page calls it (the registers letting "items" out), either
//     fails with PortalFailure "پاسخ سرور معتبر نیست." or, exactly for an object with a list of
//     objects (or, for the registers, no "items") and a whole "totalCount" from 0 to 2^53 − 1,
//     gives the items unchanged and in order and that count; listHasNext never overflows;
//   - readCorporateLookupReply either fails with PortalFailure or gives only the server's items
//     (as they were, in order), a total of at least 0 and a span of at least 20; a plain list's
//     total is never below the rows before and on its page;
//   - every row text and state label is made and never empty; captions and summary facts are
//     made (at most seven facts, each labelled);
//   - each people row's facts are three to five, labelled, in order
//     (kind, shares, account, then e-mail and Telegram only when present), never empty;
//   - corporatePersonPayload either fails with PortalFailure or gives the form's keys in field
//     order followed by the seven fixed keys, "id" 0 and the three "expected" values null for a
//     new file;
//   - readElectionSource either fails with PortalFailure or gives one candidate per option with
//     the seven keys, a person only for an option with exactly one match, and a "heldOn"
//     without "T";
//   - governanceDateTime reads nothing that ends in a line break; governanceDraftError gives
//     none or one of its three texts; a row always offers "جزئیات" first, confirms only
//     drafts and never offers an action twice;
//   - governanceActionBody gives none or a body that starts with "kind" and ends with a
//     "record" of the four keys, on one of the five paths;
//   - a fixed report is accepted only with a "row" of the requested id, a policy only with text
//     "id" and "version" and an object "data", an opened message only with its id and a text
//     body; a complete upload receipt has a text "version";
//   - a download matches only with as many bytes as "sizeBytes" says; a report export is
//     accepted only as a ZIP container, which opens with "PK\3\4";
//   - upload metadata keeps its seven keys in order, is internal whenever the kind is 1 and
//     never both internal and published;
//   - a valid fiscal start has a month from 1 to 12 and a day from 1 to 31;
//   - a financial summary always shows five cards, the totals first with sixteen facts, and
//     every shown amount fact is labelled;
//   - the members' readers: recordFields gives each known key at most once, only keys the record
//     holds with a value, each with a label and a value text; memberPageCount is none or a page
//     count from the current page to 99999 (the next page at most for kinds without a total);
//     mediaSourceTitle is never empty; memberMediaTrend gives each integer channel once, with
//     only its own points, sorted by month, and no more points than the trend holds;
//     memberWholeCount is none or digits without leading zeros; a change line is never empty.
#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/list_reply.h"
#include "admin_console/reply_values.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_financial_summary.h"
#include "corporate/corporate_lookup_reply.h"
#include "corporate/corporate_page_replies.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_people_records.h"
#include "corporate/corporate_resource.h"
#include "corporate/governance_rules.h"
#include "corporate/members/member_records.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

ContentField fuzzField(const QString &key, const QString &kind, QList<ContentField> nested = {})
{
    ContentField made{.key = key, .label = key, .kind = kind};
    made.fields = std::move(nested);
    return made;
}

// A register-like form: dates at every depth, an object and a collection.
const QList<ContentField> &fuzzForm()
{
    static const QList<ContentField> form{
        fuzzField(u"title"_s, u"text"_s),
        fuzzField(u"startsOn"_s, u"dateOnly"_s),
        fuzzField(u"kind"_s, u"choice"_s),
        fuzzField(u"candidates"_s, u"collection"_s,
                  {fuzzField(u"heldOn"_s, u"dateOnly"_s), fuzzField(u"role"_s, u"choice"_s),
                   fuzzField(u"inner"_s, u"object"_s, {fuzzField(u"on"_s, u"dateOnly"_s)})}),
        disclosureField(),
    };
    return form;
}

void checkDates(const QList<ContentField> &fields, const OrderedJson &body)
{
    check(body.is_object());
    qsizetype position = 0;
    for (auto it = body.begin(); it != body.end(); ++it) {
        // Keys in field order, each a field.
        bool found = false;
        for (; position < fields.size() && !found; ++position)
            found = fields.at(position).key.toStdString() == it.key();
        check(found);
        const ContentField &field = fields.at(position - 1);
        if (field.kind == u"dateOnly"_s && it->is_string()) {
            const std::string text = it->get<std::string>();
            check(text.find('T') == std::string::npos);
        } else if (field.kind == u"object"_s) {
            checkDates(field.fields, *it);
        } else if (field.kind == u"collection"_s) {
            check(it->is_array());
            for (const OrderedJson &item : *it)
                checkDates(field.fields, item);
        }
    }
}

void exercisePayload(const QJsonValue &reply)
{
    if (!reply.isObject())
        return;
    const ValueMap values = ValueMap::fromJson(reply.toObject());
    const QJsonObject before = values.toJson();
    try {
        const OrderedJson body = governancePayload(fuzzForm(), values);
        checkDates(fuzzForm(), body);
        for (auto it = body.begin(); it != body.end(); ++it)
            check(values.contains(QString::fromStdString(it.key())));
    } catch (const PortalFailure &) {
    }
    check(values.toJson() == before);
}

void exerciseOutcome(const QByteArray &bytes, const QJsonValue &reply)
{
    const QByteArray sent = R"({"record":{"id":"t-1","version":"v1","requestId":"r"},"id":7})";
    namespace endpoints = corporate::endpoints;
    for (const Endpoint &endpoint :
         {endpoints::saveBoardTerm, endpoints::saveAsset, endpoints::savePerson, endpoints::governanceTransition}) {
        for (const QByteArray &frozen : {sent, bytes}) {
            const CorporateReplyOutcome outcome = corporateReplyOutcome(endpoint, frozen, reply);
            if (reply.isBool() && !reply.toBool()) {
                check(outcome == CorporateReplyOutcome::Refused);
            } else if (!endpoint.givesReceipt()) {
                check(outcome == CorporateReplyOutcome::Confirmed);
            } else if (outcome == CorporateReplyOutcome::Confirmed) {
                check(reply.isObject());
                const QJsonValue version = reply.toObject().value(u"version"_s);
                check(version.isString() && !version.toString().isEmpty());
            }
        }
    }
}

void exerciseCommand(const QJsonValue &reply)
{
    const QList<QPair<QString, QString>> labels{{u"created"_s, u"ایجاد شده"_s}, {u"hasMore"_s, u"بخش دیگری باقی است"_s},
                                                {u"id"_s, u"شناسهٔ گزارش"_s}, {u"version"_s, u"نسخهٔ ثبت‌شده"_s}};
    const QList<QPair<QString, QString>> rows = corporateCommandRows(labels, reply);
    check(rows.size() <= labels.size());
    if (!reply.isObject())
        check(rows.isEmpty());
    qsizetype position = 0;
    for (const auto &[label, value] : rows) {
        while (position < labels.size() && labels.at(position).second != label)
            ++position;
        check(position < labels.size());
        const QJsonValue source = reply.toObject().value(labels.at(position).first);
        check(!source.isNull() && !source.isUndefined());
        if (source.isBool())
            check(value == (source.toBool() ? u"بله"_s : u"خیر"_s));
        ++position;
    }
}

void exerciseLookup(const QJsonValue &reply, int page, int span)
{
    for (const QString &kind : {u"people"_s, u"projects"_s, u"accounts"_s, u"entries"_s, u"entriesOut"_s, u"document-9"_s}) {
        try {
            const CorporateLookupPage read = readCorporateLookupReply(kind, reply, page, span);
            const QJsonArray list = reply.isObject() ? reply.toObject().value(u"items"_s).toArray() : reply.toArray();
            check(read.total >= 0);
            check(read.span >= corporateLookupPageSize && read.span >= span);
            check(read.items.size() <= list.size());
            qsizetype position = 0;
            for (const QJsonObject &item : read.items) {
                while (position < list.size() && list.at(position).toObject() != item)
                    ++position;
                check(position < list.size());
                ++position;
                check(!corporateLookupRowText(item).isEmpty());
            }
            if (reply.isArray())
                check(read.total >= qint64(page - 1) * read.span + list.size());
            (void)listHasNext(page, read.span, read.total);
        } catch (const PortalFailure &) {
        }
    }
    for (const QString &kind : {u"people"_s, u"surveys"_s, u"terms"_s, u"document-6"_s})
        (void)corporateLookupRequest(kind, reply.toString(), page);
}

void exerciseRecord(const QJsonValue &reply)
{
    const QJsonObject record = reply.toObject();
    (void)corporateRecordCaption(record, u"جلسات"_s);
    check(!corporateRecordStateLabel(record.value(u"state"_s)).isEmpty());
    const QList<CorporateFact> facts = corporateSummaryFacts(record.value(u"data"_s).toObject());
    check(facts.size() <= 7);
    for (const CorporateFact &fact : facts)
        check(!fact.label.isEmpty());
}

void exercisePeople(const QJsonValue &reply)
{
    const QJsonObject row = reply.toObject();
    const QList<QPair<QString, QString>> facts = corporatePersonFacts(row);
    const auto present = [&row](const QString &key) { return !row.value(key).isNull() && !row.value(key).isUndefined(); };
    check(facts.size() == 3 + int(present(u"email"_s)) + int(present(u"telegramHandle"_s)));
    check(facts.at(0).first == u"نوع پرونده"_s && facts.at(1).first == u"سهام"_s && facts.at(2).first == u"حساب متصل"_s);
    for (const auto &[label, value] : facts)
        check(!label.isEmpty() && !value.isEmpty());

    const ValueMap values = ValueMap::fromJson(row);
    const QJsonObject before = values.toJson();
    for (const std::optional<QJsonObject> &record : {std::optional<QJsonObject>(), std::optional<QJsonObject>(row)}) {
        try {
            const OrderedJson body = corporatePersonPayload(values, record, u"r-1"_s, u"t-1"_s);
            QStringList keys;
            for (auto it = body.begin(); it != body.end(); ++it)
                keys.append(QString::fromStdString(it.key()));
            check(keys.size() >= 7);
            check(keys.mid(keys.size() - 7)
                  == (QStringList{u"id"_s, u"userId"_s, u"expectedShares"_s, u"expectedUserId"_s, u"expectedVersion"_s,
                                  u"requestId"_s, u"altchaToken"_s}));
            if (!record) {
                check(body.at("id") == 0);
                check(body.at("expectedShares").is_null() && body.at("expectedUserId").is_null() && body.at("expectedVersion").is_null());
            }
        } catch (const PortalFailure &) {
        }
    }
    check(values.toJson() == before);
}

void exerciseElectionSource(const QJsonValue &reply)
{
    try {
        const ElectionSourceImport source = readElectionSource(reply);
        const QJsonArray options = reply.toObject().value(u"options"_s).toArray();
        check(source.candidates.size() == options.size());
        if (source.heldOn)
            check(!source.heldOn->contains(u'T'));
        for (qsizetype index = 0; index < source.candidates.size(); ++index) {
            const QJsonObject &candidate = source.candidates.at(index);
            check(candidate.size() == 7);
            const QJsonValue matches = options.at(index).toObject().value(u"matchingPersonIds"_s);
            if (!candidate.value(u"shareholderId"_s).isNull())
                check(matches.isArray() && matches.toArray().size() == 1);
            check(candidate.value(u"selected"_s) == QJsonValue(false));
        }
    } catch (const PortalFailure &) {
    }
}

void exerciseGovernanceRules(const QJsonValue &reply)
{
    const QString text = reply.isString() ? reply.toString() : QString();
    if (governanceDateTime(QJsonValue(text)))
        check(!text.endsWith(u'\n'));
    const QJsonObject object = reply.toObject();
    const OrderedJson data = toOrderedJson(object);
    static const QStringList errors{u"حساب مبدأ و مقصد نباید یکسان باشند."_s, u"سال مالی بین ۱۳۰۰ تا ۱۶۰۰ و ماه بین صفر تا ۱۲ باشد."_s,
                                    u"تاریخ پایان باید پس از تاریخ آغاز باشد."_s};
    for (int kind : {1, 2, 5, 9, 10, 13}) {
        if (const std::optional<GovernanceDraftRefusal> error = governanceDraftError(kind, data))
            check(errors.contains(error->text) && !error->key.isEmpty());
    }
    for (int bits = 0; bits < 8; ++bits) {
        const QList<GovernanceRowAction> actions = governanceRowActions(object.value(u"state"_s), {bool(bits & 1), bool(bits & 2), bool(bits & 4)});
        check(!actions.isEmpty() && actions.first() == GovernanceRowAction::Details);
        for (const GovernanceRowAction action : actions)
            check(actions.count(action) == 1);
        if (actions.contains(GovernanceRowAction::Confirm))
            check(object.value(u"state"_s).toDouble() == 1);
    }
    static const QStringList paths{u"Corporate/Transition"_s, u"Corporate/FinanceTransition"_s, u"Corporate/ChangeGovernance"_s,
                                   u"Corporate/ChangeFinance"_s, u"Corporate/ChangeDisclosure"_s};
    const ValueMap values = ValueMap::fromJson(object.value(u"values"_s).toObject());
    for (const int kind : {5, 12}) {
        const GovernanceSection section{.list = corporate::endpoints::boardTerms,
                                        .save = corporate::endpoints::saveBoardTerm,
                                        .kind = kind};
        for (const QString &action : {u"confirm"_s, u"publish"_s, u"change"_s, u"disclosure"_s, u"other"_s}) {
            try {
                const std::optional<OrderedJson> body =
                    governanceActionBody(section, action, object, values, u"r-1"_s, u"token"_s);
                if (!body)
                    continue;
                const std::optional<Endpoint> endpoint = governanceActionEndpoint(section, action);
                check(endpoint && paths.contains(endpoint->actionText()));
                check(body->is_object() && body->begin().key() == "kind");
                const OrderedJson &record = body->back();
                check(record.is_object() && record.size() == 4);
            } catch (const PortalFailure &) {
            }
        }
    }
}

// The list pages read their replies as the pages do: the registers letting "items" out, every
// other list with both members.
void exerciseLists(const QJsonValue &reply, int page)
{
    const QJsonObject object = reply.toObject();
    const QJsonValue items = object.value(u"items"_s);
    const QJsonValue count = object.value(u"totalCount"_s);
    for (const ListItems rule : {ListItems::Required, ListItems::AbsentMeansNone}) {
        std::optional<ListPage> list;
        try {
            list = readListReply(reply, rule);
        } catch (const PortalFailure &failure) {
            check(failure.userMessage() == invalidReplyText());
        }
        const bool itemsLeftOut = items.isUndefined() || items.isNull();
        const bool rowsRead = items.isArray() || (itemsLeftOut && rule == ListItems::AbsentMeansNone);
        bool allObjects = true;
        for (const QJsonValue &item : items.toArray())
            allObjects = allObjects && item.isObject();
        // Read exactly when the reply is an object with readable rows and a count.
        check(list.has_value() == (reply.isObject() && rowsRead && allObjects && listCount(count).has_value()));
        if (!list)
            continue;
        check(list->rows.size() == items.toArray().size());
        for (qsizetype index = 0; index < list->rows.size(); ++index)
            check(list->rows.at(index) == items.toArray().at(index).toObject());
        check(list->total >= 0 && list->total <= largestListCount);
        check(double(list->total) == count.toDouble());
        for (const int size : {10, 20, 100})
            check(listHasNext(page, size, list->total) == (qint64(page) * size < list->total));
    }
}

void exerciseDetails(const QByteArray &bytes, const QJsonValue &reply)
{
    const QJsonObject object = reply.toObject();
    const QString id = replyValueText(object.value(u"row"_s).toObject().value(u"id"_s));
    for (const QString &asked : {id, u"reports-1"_s}) {
        try {
            const QJsonObject detail = reportDetailReply(reply, asked);
            check(replyValueText(detail.value(u"row"_s).toObject().value(u"id"_s)) == asked);
        } catch (const PortalFailure &) {
        }
    }
    try {
        const QJsonObject record = policyRecordReply(reply);
        check(record.value(u"id"_s).isString() && record.value(u"version"_s).isString() && record.value(u"data"_s).isObject());
    } catch (const PortalFailure &) {
    }
    const double given = object.value(u"id"_s).toDouble();
    for (const qint64 asked : {qint64(7), std::abs(given) < 1e15 ? qint64(given) : qint64(0)}) {
        try {
            const QJsonObject message = messageDetailReply(reply, asked);
            check(message.value(u"body"_s).isString());
        } catch (const PortalFailure &) {
        }
    }
    if (documentReceiptComplete(reply, object.value(u"id"_s).toString()))
        check(object.value(u"version"_s).isString());
    if (documentDownloadMatches(bytes, object))
        check(object.value(u"data"_s).toObject().value(u"sizeBytes"_s).toDouble() == double(bytes.size()));
    if (reportExportAccepted(bytes))
        check(bytes.startsWith("PK\x03\x04"));
    (void)reportRangeQuery(object);
    (void)messagesQuery(1, object.value(u"search"_s).toString(), std::nullopt);
}

void exerciseRules(const QJsonValue &reply)
{
    const OrderedJson values = toOrderedJson(reply);
    if (policyFiscalStartValid(values)) {
        const auto month = values.find("fiscalStartMonth");
        const auto day = values.find("fiscalStartDay");
        check(month != values.end() && day != values.end() && month->is_number() && day->is_number());
        check(month->get<double>() >= 1 && month->get<double>() <= 12 && day->get<double>() >= 1 && day->get<double>() <= 31);
    }
    (void)policyRulesDuplicated(values);
    if (!values.is_object())
        return;
    const PickedPrivateFile file{QByteArray("%PDF-"), u"a.pdf"_s, u"application/pdf"_s};
    const OrderedJson metadata = documentUploadMetadata(1, u"o"_s, values, u"r"_s, u"t"_s, file, documentDigest(file.bytes));
    QStringList keys;
    for (auto it = metadata.begin(); it != metadata.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    check(keys == (QStringList{u"ownerKind"_s, u"ownerId"_s, u"occurredOn"_s, u"requestId"_s, u"altchaToken"_s, u"internalOnly"_s, u"data"_s}));
    const bool internal = metadata.at("internalOnly").get<bool>();
    const bool published = metadata.at("data").at("disclosure").at("published").get<bool>();
    check(!(internal && published));
    const auto kind = values.find("documentKind");
    if (kind != values.end() && *kind == OrderedJson(1))
        check(internal);
}

void exerciseSummary(const QJsonValue &reply)
{
    const QList<FinancialSummaryCard> cards = financialSummaryCards(reply.toObject());
    check(cards.size() == 5);
    check(cards.first().facts.size() == 16);
    for (const FinancialSummaryCard &card : cards) {
        check(!card.heading.isEmpty());
        if (&card != &cards.first())
            check(card.empty == card.rows.isEmpty());
        for (const FinancialSummaryRow &row : card.rows) {
            for (const CorporateFact &fact : row.facts)
                check(!fact.label.isEmpty() && !fact.value.isEmpty());
        }
    }
}

void exerciseMember(const QJsonValue &reply, int page)
{
    const QJsonObject record = reply.toObject();
    QStringList seen;
    for (const MemberFieldRow &row : recordFields(record)) {
        check(!seen.contains(row.key));
        seen.append(row.key);
        check(record.contains(row.key) && !record.value(row.key).isNull());
        check(!row.label.isEmpty() && !row.value.isEmpty());
    }
    for (const int kind : {2, 16, 18}) {
        if (const std::optional<int> pages = memberPageCount(kind, page, record)) {
            check(*pages >= page && *pages <= 99999);
            if (kind != 18)
                check(*pages <= page + 1);
        }
    }
    check(!mediaSourceTitle(record).isEmpty());
    const QJsonValue trend = record.contains(u"mediaTrend"_s) ? record.value(u"mediaTrend"_s) : reply;
    const QList<MemberMediaSeries> media = memberMediaTrend(trend);
    QList<qint64> channels;
    qsizetype points = 0;
    for (const MemberMediaSeries &series : media) {
        check(!channels.contains(series.channel));
        channels.append(series.channel);
        check(!series.points.isEmpty());
        points += series.points.size();
        for (qsizetype index = 0; index < series.points.size(); ++index) {
            check(series.points.at(index).value(u"channel"_s).toDouble() == double(series.channel));
            if (index > 0)
                check(!memberMonthBefore(jsonTextForm(series.points.at(index).value(u"month"_s)),
                                         jsonTextForm(series.points.at(index - 1).value(u"month"_s))));
        }
        const QJsonValue newest = series.points.last().value(u"members"_s);
        const QJsonValue older = series.points.first().value(u"members"_s);
        check(!memberCountChange(newest, older, false).isEmpty());
        check(!memberCountChange(newest, older, true).isEmpty());
    }
    check(points <= trend.toArray().size());
    for (const QJsonValue &value : {record.value(u"members"_s), reply}) {
        if (const std::optional<QString> count = memberWholeCount(value)) {
            check(!count->isEmpty() && (count->size() == 1 || !count->startsWith(u'0')));
            for (const QChar c : *count)
                check(c >= u'0' && c <= u'9');
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the page and the span so far; the rest is the reply.
    const int page = 1 + data[0] % 6;
    const int span = (data[0] & 0x80) ? 100 : 20;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonValue reply;
    if (document.isArray()) {
        reply = document.array();
    } else if (document.isObject()) {
        reply = document.object();
    } else {
        const QJsonArray wrapped = QJsonDocument::fromJson("[" + bytes + "]").array();
        reply = wrapped.size() == 1 ? wrapped.at(0) : QJsonValue(QString::fromUtf8(bytes));
    }
    exercisePayload(reply);
    exerciseOutcome(bytes, reply);
    exerciseCommand(reply);
    exerciseLookup(reply, page, span);
    exerciseRecord(reply);
    exercisePeople(reply);
    exerciseElectionSource(reply);
    exerciseGovernanceRules(reply);
    exerciseLists(reply, page);
    exerciseDetails(bytes, reply);
    exerciseRules(reply);
    exerciseSummary(reply);
    exerciseMember(reply, page);
    if (reply.isArray()) {
        for (const QJsonValue &item : reply.toArray()) {
            exerciseRecord(item);
            exercisePayload(item);
            exercisePeople(item);
            exerciseMember(item, page);
        }
    }
    return 0;
}

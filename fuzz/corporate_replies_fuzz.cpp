// Any bytes as a reply, a frozen body or a form's values in the corporate back office: the pure
// readers must neither crash, leak nor stall, and must keep their promises:
//   - governancePayload either fails with PortalFailure or gives only the form's keys that the
//     map holds, in field order, and no "dateOnly" text in it holds a "T"; the value map is
//     not changed;
//   - corporateReplyOutcome: false is always a refusal; off the receipt paths anything else is
//     a confirmation; a confirmed receipt is an object with a non-empty text "version";
//   - corporateCommandRows gives at most one row per label, in label order, none for a reply
//     that is not an object, and booleans as "بله"/"خیر";
//   - readCorporateLookupReply either fails with PortalFailure or gives only the server's items
//     (as they were, in order), a total of at least 0 and a span of at least 20; a plain list's
//     total is never below the rows before and on its page;
//   - every row text and state label is made and never empty; captions and summary facts are
//     made (at most seven facts, each labelled);
//   - the members' readers: recordFields gives each known key at most once, only keys the record
//     holds with a value, each with a label and a value text; memberPageCount is none or a page
//     count from the current page to 99999 (the next page at most for kinds without a total);
//     mediaSourceTitle is never empty; memberMediaTrend gives each integer channel once, with
//     only its own points, sorted by month, and no more points than the trend holds;
//     memberWholeCount is none or digits without leading zeros; a change line is never empty.
#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "corporate/corporate_lookup_reply.h"
#include "corporate/member_records.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_resource.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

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
    for (const QString &path : {u"Corporate/SaveTerm"_s, u"CorporateAssets/Save"_s, u"Shareholder/Save"_s, u"Corporate/Transition"_s}) {
        for (const QByteArray &frozen : {sent, bytes}) {
            const CorporateReplyOutcome outcome = corporateReplyOutcome(path, frozen, reply);
            if (reply.isBool() && !reply.toBool()) {
                check(outcome == CorporateReplyOutcome::Refused);
            } else if (!corporateReceiptPath(path)) {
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
            (void)corporateLookupHasNext(page, read.span, read.total);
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
    exerciseMember(reply, page);
    if (reply.isArray()) {
        for (const QJsonValue &item : reply.toArray()) {
            exerciseRecord(item);
            exercisePayload(item);
            exerciseMember(item, page);
        }
    }
    return 0;
}

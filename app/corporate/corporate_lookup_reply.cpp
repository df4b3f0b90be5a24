#include "corporate/corporate_lookup_reply.h"

#include "admin_console/list_reply.h"
#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The GET lists of the kinds that read a register or another corporate list.
const QHash<QString, QString> &lookupListPaths()
{
    static const QHash<QString, QString> paths{
        {u"terms"_s, u"Corporate/GetTerms"_s},
        {u"meetings"_s, u"Corporate/GetMeetings"_s},
        {u"elections"_s, u"Corporate/GetElections"_s},
        {u"surveys"_s, u"Corporate/SurveyLookup"_s},
        {u"projects"_s, u"Corporate/ProjectOptions"_s},
        {u"accounts"_s, u"Corporate/GetAccounts"_s},
        {u"entries"_s, u"Corporate/GetFinanceEntries"_s},
        {u"entriesOut"_s, u"Corporate/GetFinanceEntries"_s},
        {u"document-1"_s, u"Corporate/GetTerms"_s},
        {u"document-2"_s, u"Corporate/GetAppointments"_s},
        {u"document-3"_s, u"Corporate/GetElections"_s},
        {u"document-4"_s, u"Corporate/GetMeetings"_s},
        {u"document-5"_s, u"Corporate/GetResolutions"_s},
        {u"document-8"_s, u"Corporate/GetAccounts"_s},
        {u"document-9"_s, u"Corporate/GetFinanceEntries"_s},
        {u"document-10"_s, u"Corporate/GetPayments"_s},
        {u"document-11"_s, u"Corporate/GetProjects"_s},
        {u"document-12"_s, u"Corporate/GetEngagements"_s},
        {u"document-13"_s, u"Corporate/GetBudgets"_s},
        {u"document-15"_s, u"Corporate/GetReportSnapshots"_s},
        {u"document-16"_s, u"Corporate/GetMetrics"_s},
    };
    return paths;
}

bool lookupKeepsRow(const QString &kind, const QJsonObject &row)
{
    if (kind != u"accounts"_s && !kind.startsWith(u"entries"_s))
        return true;
    const std::optional<qint64> state = jsonWholeNumber(row.value(u"state"_s));
    if (state != 2 && state != 3)
        return false;
    if (!kind.startsWith(u"entries"_s))
        return true;
    const std::optional<qint64> entryKind = jsonWholeNumber(row.value(u"data"_s).toObject().value(u"kind"_s));
    if (kind == u"entriesOut"_s)
        return entryKind == 2 || entryKind == 5;
    if (kind == u"entries"_s)
        return entryKind == 1 || entryKind == 3 || entryKind == 5;
    return true;
}

std::optional<QString> lookupCaptionOf(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    const QString text = value.isString() ? value.toString() : replyValueText(value);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

bool corporateLookupSearches(const QString &kind)
{
    return kind == u"people"_s || kind == u"parties"_s || kind == u"surveys"_s;
}

std::optional<CorporateLookupRequest> corporateLookupRequest(const QString &kind, const QString &search, int page)
{
    const QString trimmed = search.trimmed();
    CorporateLookupRequest request;
    if (kind == u"people"_s || kind == u"parties"_s) {
        request.path = u"Corporate/PeopleLookup"_s;
        request.post = true;
        OrderedJson body = OrderedJson::object();
        body["search"] = trimmed.toStdString();
        body["naturalOnly"] = kind == u"people"_s;
        body["pageIndex"] = page - 1;
        body["pageCount"] = corporateLookupPageSize;
        request.body = orderedJsonText(body);
        return request;
    }
    const auto path = lookupListPaths().constFind(kind);
    if (path == lookupListPaths().constEnd())
        return std::nullopt;
    request.path = *path;
    if (kind == u"surveys"_s) {
        request.query = {{u"pageIndex"_s, QString::number(page - 1)},
                         {u"pageCount"_s, QString::number(corporateLookupPageSize)},
                         {u"title"_s, trimmed}};
    } else {
        request.query = {{u"page"_s, QString::number(page)}, {u"pageSize"_s, QString::number(corporateLookupPageSize)}};
    }
    return request;
}

CorporateLookupPage readCorporateLookupReply(const QString &kind, const QJsonValue &reply, int page, int span)
{
    const bool plain = reply.isArray();
    // An object is a list page like any other, whose count may be left out.
    const ListPage read =
        plain ? ListPage{replyRows(reply), 0} : readListReply(reply, ListItems::Required, ListTotal::AbsentMeansRows);
    const qsizetype count = read.rows.size();

    CorporateLookupPage result;
    result.span = int(std::clamp<qint64>(std::max<qint64>(span, count), corporateLookupPageSize, 1 << 20));
    if (plain) {
        const qint64 before = qint64(std::max(page, 1) - 1) * result.span;
        result.total = before + count + (count == result.span ? 1 : 0);
    } else {
        result.total = read.total;
    }
    for (const QJsonObject &row : read.rows) {
        if (lookupKeepsRow(kind, row))
            result.items.append(row);
    }
    return result;
}

QString corporateLookupRowText(const QJsonObject &row)
{
    const QJsonObject data = row.value(u"data"_s).toObject();
    for (const QJsonValue &value :
         {row.value(u"name"_s), row.value(u"title"_s), data.value(u"title"_s), data.value(u"personNameAtAppointment"_s)}) {
        if (const std::optional<QString> text = lookupCaptionOf(value))
            return *text;
    }
    return u"رکورد"_s;
}

} // namespace korvath

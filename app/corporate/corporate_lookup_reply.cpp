#include "corporate/corporate_lookup_reply.h"

#include "admin_console/list_reply.h"
#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_endpoints.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The lists of the kinds that read a register or another corporate list.
const QHash<QString, const Endpoint *> &lookupLists()
{
    namespace endpoints = corporate::endpoints;
    static const QHash<QString, const Endpoint *> lists{
        {u"terms"_s, &endpoints::boardTerms},
        {u"meetings"_s, &endpoints::meetings},
        {u"elections"_s, &endpoints::elections},
        {u"surveys"_s, &endpoints::surveyLookup},
        {u"projects"_s, &endpoints::projectOptions},
        {u"accounts"_s, &endpoints::accounts},
        {u"entries"_s, &endpoints::financeEntries},
        {u"entriesOut"_s, &endpoints::financeEntries},
        {u"document-1"_s, &endpoints::boardTerms},
        {u"document-2"_s, &endpoints::appointments},
        {u"document-3"_s, &endpoints::elections},
        {u"document-4"_s, &endpoints::meetings},
        {u"document-5"_s, &endpoints::resolutions},
        {u"document-8"_s, &endpoints::accounts},
        {u"document-9"_s, &endpoints::financeEntries},
        {u"document-10"_s, &endpoints::payments},
        {u"document-11"_s, &endpoints::projects},
        {u"document-12"_s, &endpoints::engagements},
        {u"document-13"_s, &endpoints::budgets},
        {u"document-15"_s, &endpoints::reportSnapshots},
        {u"document-16"_s, &endpoints::metrics},
    };
    return lists;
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
    const QString text = replyValueText(value);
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
    if (kind == u"people"_s || kind == u"parties"_s) {
        OrderedJson body = OrderedJson::object();
        body["search"] = trimmed.toStdString();
        body["naturalOnly"] = kind == u"people"_s;
        body["pageIndex"] = page - 1;
        body["pageCount"] = corporateLookupPageSize;
        return CorporateLookupRequest{.endpoint = corporate::endpoints::peopleLookup, .body = orderedJsonText(body)};
    }
    const auto list = lookupLists().constFind(kind);
    if (list == lookupLists().constEnd())
        return std::nullopt;
    CorporateLookupRequest request{.endpoint = **list};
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

#pragma once

#include "core/net/endpoint.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvath {

// The pure side of the corporate record picker: which server list a lookup kind reads, the
// request of one page, and what a reply gives (rows, total, captions). Nothing here touches
// the network or a widget.

// Every lookup asks for pages of 20 ("pageSize" "20", "pageCount" 20).
inline constexpr int corporateLookupPageSize = 20;

// One page's request: to an endpoint that takes a body, an ordered JSON body; to any other,
// a query of texts.
struct CorporateLookupRequest
{
    Endpoint endpoint;
    QByteArray body;
    QList<QPair<QString, QString>> query;
};

// The request of a page (from 1) of a kind with the search text (trimmed here; only "people",
// "parties" and "surveys" search). None for a kind without a server list.
std::optional<CorporateLookupRequest> corporateLookupRequest(const QString &kind, const QString &search, int page);

// Whether the kind's sheet has a search field ("people", "parties", "surveys").
bool corporateLookupSearches(const QString &kind);

// What one reply gives.
struct CorporateLookupPage
{
    // The rows the kind offers (its filter applied), unchanged copies of the server's items.
    QList<QJsonObject> items;
    // The number of rows the server has, counted before the filter.
    qint64 total = 0;
    // The page span: the longest page the server has returned in this lookup, at least 20. A
    // server may page a list longer than asked (projects by 100); the span counts its pages.
    int span = corporateLookupPageSize;
};

// Reads the reply to page `page` (from 1) of a kind, given the span so far. The reply must be
// a list of objects or a list page (readListReply) whose "totalCount" may be absent; anything
// else raises the PortalFailure "پاسخ سرور معتبر نیست.". A list counts (page − 1) × span + n
// rows, and one more when the page was full (n equal to the span); an object its "totalCount",
// else n. A next page follows by listHasNext with the span as the page size. The
// accounts and the finance entries keep only confirmed and published rows (state 2 or 3); the
// incoming entries ("entries") only the kinds 1, 3 and 5, the outgoing ones ("entriesOut")
// only 2 and 5.
CorporateLookupPage readCorporateLookupReply(const QString &kind, const QJsonValue &reply, int page, int span);

// A row's text: its "name", else its "title", else its data's "title", else its data's
// "personNameAtAppointment" (the first present and not empty, written as text), else "رکورد".
QString corporateLookupRowText(const QJsonObject &row);

} // namespace korvath

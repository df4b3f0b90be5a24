#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace korvath {

// The one reader of the paged lists' replies {"items": [objects], "totalCount": count}, and the
// one rule of whether a page follows. Nothing here touches the network or a widget; a reply
// that does not hold a page raises the PortalFailure "پاسخ سرور معتبر نیست.".

// One page of a list: its rows as the server sent them and the count of rows it holds in all.
struct ListPage
{
    QList<QJsonObject> rows;
    qint64 total = 0;
};

// Beyond 2^53 − 1 a JSON number no longer holds every whole number, so no count lies past it.
inline constexpr qint64 largestListCount = 9007199254740991;

// A count: a JSON number that is whole, at least 0 and at most largestListCount; none for
// anything else (a text, a fraction, a negative number, one past the limit, null, absent).
std::optional<qint64> listCount(const QJsonValue &value);

// Whether a reply may leave its "items" out (or null): the registers read that as no rows.
enum class ListItems { Required, AbsentMeansNone };
// Whether a reply may leave its "totalCount" out: the record picker then counts the rows.
enum class ListTotal { Required, AbsentMeansRows };

// The page a reply holds: an object whose "items" is a list of objects (one element that is not
// an object fails the whole reply) and whose "totalCount" is a count (listCount).
ListPage readListReply(const QJsonValue &reply, ListItems items = ListItems::Required,
                       ListTotal total = ListTotal::Required);

// Whether a page follows page `page` (counted from 1) of `pageSize` rows when the list holds
// `total` rows: page × page size below the total. A count of pages is a list of one-row pages.
bool listHasNext(int page, int pageSize, qint64 total);

} // namespace korvath

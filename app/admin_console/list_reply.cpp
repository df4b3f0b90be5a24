/*
 * Turns a list reply into rows and a total, throwing PortalFailure when the total is unusable, and
 * works out whether a further page follows.
 */
#include "admin_console/list_reply.h"

#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"

#include <QJsonArray>

namespace korvath {

using namespace Qt::StringLiterals;

std::optional<qint64> listCount(const QJsonValue &value)
{
    const std::optional<qint64> number = jsonWholeNumber(value);
    if (!number || *number < 0 || *number > largestListCount)
        return std::nullopt;
    return number;
}

ListPage readListReply(const QJsonValue &reply, ListItems items, ListTotal total)
{
    const QJsonObject object = replyObject(reply);
    const QJsonValue list = object.value(u"items"_s);
    ListPage page;
    if (items == ListItems::Required || !(list.isUndefined() || list.isNull()))
        page.rows = replyRows(list);
    const QJsonValue count = object.value(u"totalCount"_s);
    // Only a missing count falls back to the number of rows; a null goes on to listCount like any
    // other value.
    if (count.isUndefined() && total == ListTotal::AbsentMeansRows) {
        page.total = page.rows.size();
        return page;
    }
    const std::optional<qint64> read = listCount(count);
    if (!read)
        throw PortalFailure(invalidReplyText());
    page.total = *read;
    return page;
}

// The comparison is strict, so an exactly full last page has no next: page 2 at 20 rows a page
// gives 40 < 40 for a total of 40, but 40 < 41 for 41.
bool listHasNext(int page, int pageSize, qint64 total)
{
    // Both factors fit in 32 bits, so their product cannot overflow 64.
    return qint64(page) * qint64(pageSize) < total;
}

} // namespace korvath

/*
 * Turns a section, its filters and a page number into a function that performs the read when
 * called. The filters are read while the function is built, so calling it again repeats the same
 * request even if the fields have changed since. Three sections share a plain read with query
 * items, while the log sends its filters as an ordered JSON body.
 */
#include "system_admin/security_list_read.h"

#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "system_admin/security_list_filters.h"
#include "system_admin/security_rows.h"
#include "system_admin/system_admin_endpoints.h"

namespace korvath {

using namespace Qt::StringLiterals;

QString securityListFailureText()
{
    return u"اطلاعات دریافت نشد. اتصال و دسترسی را بررسی کنید."_s;
}

std::function<QCoro::Task<QJsonValue>()> securityListRead(SecuritySection section, QPointer<PortalClient> client,
                                                          const SecurityListFilters &filters, int pageIndex, int pageSize)
{
    const QString needle = filters.searchText();
    const QString index = QString::number(pageIndex);
    const QString size = QString::number(pageSize);
    namespace endpoints = system_admin::endpoints;
    // A plain read: the endpoint and its query.
    const auto get = [client](Endpoint endpoint, QueryItems query) -> std::function<QCoro::Task<QJsonValue>()> {
        // The captures live in the returned function, not in the coroutine's frame, so that
        // function must outlive the read it starts.
        return [client, endpoint, query]() -> QCoro::Task<QJsonValue> {
            // Tested when the read runs, not when it is built, since the client can be destroyed
            // in between.
            if (!client)
                throw PortalFailure(securityListFailureText());
            co_return co_await client->read(endpoint, query);
        };
    };
    switch (section) {
    case SecuritySection::Users: {
        QueryItems query{{u"pageIndex"_s, index}, {u"pageCount"_s, size}, {u"userName"_s, needle}};
        query += filters.query({u"name"_s, u"family"_s, u"mobile"_s, u"nationalCode"_s});
        return get(endpoints::users, query);
    }
    case SecuritySection::Roles:
        return get(endpoints::roles, {{u"pageIndex"_s, index}, {u"pageCount"_s, size}, {u"title"_s, needle}});
    case SecuritySection::Sessions:
        // The sessions endpoint counts pages from one, so page index 0 is sent as page 1; it also
        // names its size and search items differently from the other lists.
        return get(endpoints::activeSessions,
                   {{u"page"_s, QString::number(pageIndex + 1)}, {u"pageSize"_s, size}, {u"search"_s, needle}});
    case SecuritySection::Logs:
        break;
    }
    // Only the log gets here, as the other cases have returned. The query is a copy, so the read
    // does not touch the filters object.
    const SecurityLogQuery query = filters.logQuery(pageIndex);
    return [client, query]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw PortalFailure(securityListFailureText());
        // Built here, so a filter that cannot be sent fails the load like a refusal.
        const QByteArray body = orderedJsonText(securityLogBody(query));
        co_return co_await client->readOrdered(system_admin::endpoints::logs, body);
    };
}

} // namespace korvath

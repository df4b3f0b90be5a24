#include "system_admin/security_list_read.h"

#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "system_admin/security_list_filters.h"
#include "system_admin/security_rows.h"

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
    // A plain read: the action and its query.
    const auto get = [client](QString action, QueryItems query) -> std::function<QCoro::Task<QJsonValue>()> {
        return [client, action, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(securityListFailureText());
            co_return co_await client->read(action, true, std::nullopt, query);
        };
    };
    switch (section) {
    case SecuritySection::Users: {
        QueryItems query{{u"pageIndex"_s, index}, {u"pageCount"_s, size}, {u"userName"_s, needle}};
        query += filters.query({u"name"_s, u"family"_s, u"mobile"_s, u"nationalCode"_s});
        return get(u"User/GetAll"_s, query);
    }
    case SecuritySection::Roles:
        return get(u"Role/GetAll"_s, {{u"pageIndex"_s, index}, {u"pageCount"_s, size}, {u"title"_s, needle}});
    case SecuritySection::Sessions:
        return get(u"SessionAdministration/GetActive"_s,
                   {{u"page"_s, QString::number(pageIndex + 1)}, {u"pageSize"_s, size}, {u"search"_s, needle}});
    case SecuritySection::Logs:
        break;
    }
    const SecurityLogQuery query = filters.logQuery(pageIndex);
    return [client, query]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw PortalFailure(securityListFailureText());
        // Built here, so a filter that cannot be sent fails the load like a refusal.
        const QByteArray body = orderedJsonText(securityLogBody(query));
        const QString action = u"Logging/GetAllLogs"_s;
        co_return co_await client->readOrdered(action, body);
    };
}

} // namespace korvath

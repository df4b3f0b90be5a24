// Active sessions and the system log of the stand-in's security administration: the session
// list and its revoke, the log list with its filters, one event's details, the logging
// service's health and the clean-up, which keeps the audit trail.
#include "sample_system_admin.h"

#include <QDateTime>
#include <QUrlQuery>

namespace korvath::devserver {

namespace {

// An instant of the log's texts; six fraction digits are read to the millisecond.
std::optional<QDateTime> logInstant(const QString &text)
{
    // Parses the text as it stands first. Only when Qt rejects it does the fallback below shorten
    // the fraction and try again.
    QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid()) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        // Keeps the dot and three digits, so a text ending in 05.123456Z is retried as 05.123Z.
        // The Z is required because the cut drops everything after the third digit, and a numeric
        // offset there would be lost and read as UTC.
        if (dot > 0 && text.endsWith(QLatin1Char('Z')))
            instant = QDateTime::fromString(text.left(dot + 4) + QLatin1Char('Z'), Qt::ISODateWithMs);
    }
    // Callers treat an unreadable time differently: a date filter leaves the event out, while the
    // clean-up keeps it.
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

// Copies only the keys the event has, so an absent one stays absent in the row instead of becoming
// null. The remaining fields are answered by Logging/GetSystemLogDetails, which returns the whole
// event.
QJsonObject logRow(const QJsonObject &event)
{
    QJsonObject row;
    for (const char *key : {"id", "message", "userName", "level", "category", "timeStamp"}) {
        if (event.contains(QLatin1String(key)))
            row.insert(QLatin1String(key), event.value(QLatin1String(key)));
    }
    return row;
}

bool logMatches(const QJsonObject &event, const QJsonObject &body)
{
    // A missing message filter reads as an empty text, which every message contains, so it needs
    // no presence check.
    const QString message = body.value(QStringLiteral("message")).toString();
    if (!event.value(QStringLiteral("message")).toString().contains(message, Qt::CaseInsensitive))
        return false;
    // JSON values are compared with their type: a level sent as the text "3" does not match the
    // number 3. A key sent as null still counts as a filter.
    if (body.contains(QStringLiteral("level")) && event.value(QStringLiteral("level")) != body.value(QStringLiteral("level")))
        return false;
    for (const char *key : {"correlationId", "traceId", "ipAddress", "category", "userId"}) {
        if (body.contains(QLatin1String(key)) && event.value(QLatin1String(key)) != body.value(QLatin1String(key)))
            return false;
    }
    // The source is a partial match like the message, but here upper and lower case must agree.
    if (body.contains(QStringLiteral("source"))
        && !event.value(QStringLiteral("source")).toString().contains(body.value(QStringLiteral("source")).toString()))
        return false;
    const std::optional<QDateTime> time = logInstant(event.value(QStringLiteral("timeStamp")).toString());
    for (const char *key : {"startDate", "endDate"}) {
        if (!body.contains(QLatin1String(key)))
            continue;
        const std::optional<QDateTime> bound = logInstant(body.value(QLatin1String(key)).toString());
        // Once a bound is given, both it and the event's time must be readable, otherwise the
        // event is filtered out.
        if (!bound || !time)
            return false;
        // Both ends are inclusive: an event exactly at startDate or endDate stays in the result.
        if (QLatin1String(key) == QLatin1String("startDate") ? *time < *bound : *time > *bound)
            return false;
    }
    return true;
}

} // namespace

bool installSystemAdminLogs(SampleApi &api, const std::shared_ptr<SecurityStore> &store)
{
    // The handlers share ownership of the store but hold the API by plain pointer, so the API must
    // outlive them. Each one authorizes before it takes the state lock.
    const SampleApi *constApi = &api;

    api.addAction(QStringLiteral("SessionAdministration/GetActive"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1082}))
            return *refused;
        const QString search = request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> found;
        for (const QJsonObject &session : std::as_const(store->sessions)) {
            if (session.value(QStringLiteral("userName")).toString().contains(search, Qt::CaseInsensitive))
                found.append(session);
        }
        // The query counts pages from 1 and securityPage gets the number less one, so page=1
        // becomes index 0. The log list passes its pageIndex on unchanged.
        const qint64 page = securityQueryNumber(request, QStringLiteral("page"), 1);
        return DevReply::json(securityPage(found, page - 1, securityQueryNumber(request, QStringLiteral("pageSize"), 20)));
    });

    api.addAction(QStringLiteral("SessionAdministration/Revoke"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1083}))
            return *refused;
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&constApi->stateLock());
        for (qsizetype i = 0; i < store->sessions.size(); ++i) {
            const QJsonObject &session = store->sessions.at(i);
            if (session.value(QStringLiteral("id")) != body.value(QStringLiteral("id")))
                continue;
            // The id alone decides whether the session exists; a wrong userId then gives 403
            // instead of "not found". A session without canRevoke is refused too, since an
            // undefined value is not equal to true.
            if (session.value(QStringLiteral("userId")) != body.value(QStringLiteral("userId"))
                || session.value(QStringLiteral("canRevoke")) != QJsonValue(true))
                return DevReply::empty(403);
            // The reference into the list is invalid after this removal, so the handler returns at
            // once and does not continue the loop.
            store->sessions.removeAt(i);
            return DevReply::json(true);
        }
        return DevReply::failure(QStringLiteral("نشست پیدا نشد."));
    });

    api.addAction(QStringLiteral("Logging/GetAllLogs"), [store, constApi](const RecordedRequest &request) {
        // With no permissions listed, only a token holding 1000 passes.
        if (auto refused = securityAuthorize(*constApi, request, {}))
            return *refused;
        if (request.method != "POST")
            return DevReply::empty(405);
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> found;
        for (const QJsonObject &event : std::as_const(store->logs)) {
            if (logMatches(event, body))
                found.append(logRow(event));
        }
        return DevReply::json(securityPage(found, body.value(QStringLiteral("pageIndex")).toInteger(),
                                           body.value(QStringLiteral("pageCount")).toInteger(20)));
    });

    api.addAction(QStringLiteral("Logging/GetSystemLogDetails"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {}))
            return *refused;
        // A missing logId becomes -1. An event without an id reads as 0, so the two cannot match
        // by accident.
        const qint64 id = securityQueryNumber(request, QStringLiteral("logId"), -1);
        QMutexLocker lock(&constApi->stateLock());
        for (const QJsonObject &event : std::as_const(store->logs)) {
            if (event.value(QStringLiteral("id")).toInteger() == id)
                return DevReply::json(event);
        }
        return DevReply::failure(QStringLiteral("رویداد پیدا نشد."));
    });

    api.addAction(QStringLiteral("Logging/GetLoggingHealth"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {}))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        // Works on a copy: the event count is put in afresh for each answer and the stored health
        // record stays as it was.
        QJsonObject health = store->health;
        health.insert(QStringLiteral("bufferedEvents"), store->logs.size());
        return DevReply::json(health);
    });

    // The audit trail is kept whatever the clean-up asks.
    api.addAction(QStringLiteral("Logging/ClearOldLogs"), [store, constApi](const RecordedRequest &request) {
        SecurityActor actor;
        if (auto refused = securityAuthorize(*constApi, request, {}, &actor))
            return *refused;
        const QJsonObject body = request.jsonBody();
        const QJsonValue clearAll = body.value(QStringLiteral("clearAll"));
        const qint64 days = body.value(QStringLiteral("retentionDays")).toInteger(-1);
        // clearAll must be a real boolean, so leaving it out is refused. The range of 1 to 3650
        // days applies only when it is false; a missing retentionDays becomes -1 and fails there.
        if (!clearAll.isBool() || (!clearAll.toBool() && (days < 1 || days > 3650)))
            return DevReply::failure(QStringLiteral("مدت نگهداری معتبر نیست."));
        const QDateTime cutOff = QDateTime::currentDateTimeUtc().addDays(-days);
        QMutexLocker lock(&constApi->stateLock());
        store->logs.removeIf([&](const QJsonObject &event) {
            // This test has to come before the clearAll test, or clearing everything would take
            // the audit entries as well.
            if (event.value(QStringLiteral("category")) == QJsonValue(QStringLiteral("Audit")))
                return false;
            if (clearAll.toBool())
                return true;
            const std::optional<QDateTime> time = logInstant(event.value(QStringLiteral("timeStamp")).toString());
            // An event without a readable time is kept, and so is one exactly at the cut-off. With
            // 30 days, only events more than 30 days old go.
            return time && *time < cutOff;
        });
        // Written after the removal and under the same lock, so the clean-up itself is on record
        // even when it removed nothing.
        store->audit(actor.userName, clearAll.toBool() ? QStringLiteral("پاک‌سازی تمام رویدادها")
                                                       : QStringLiteral("پاک‌سازی رویدادهای قدیمی‌تر از %1 روز").arg(days));
        return DevReply::json(true);
    });
    return true;
}

} // namespace korvath::devserver

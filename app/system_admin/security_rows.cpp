#include "system_admin/security_rows.h"

#include "admin_console/reply_values.h"
#include "core/net/permissions.h"
#include "core/net/portal_failure.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failSecurityReply()
{
    throw PortalFailure(invalidReplyText());
}

bool securityAbsent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// A value as a form field shows it: a text as it is, nothing for null or a missing key.
QString securityFieldText(const QJsonValue &value)
{
    return jsonTextForm(value);
}

qint64 securityWholeId(const QJsonValue &value)
{
    const std::optional<qint64> id = jsonWholeNumber(value);
    if (!id)
        failSecurityReply();
    return *id;
}

// A list of whole numbers; a missing value or null is an empty list.
OrderedIdSet securityIdList(const QJsonValue &value)
{
    OrderedIdSet ids;
    if (securityAbsent(value))
        return ids;
    if (!value.isArray())
        failSecurityReply();
    for (const QJsonValue &item : value.toArray())
        ids.insert(securityWholeId(item));
    return ids;
}

const QString permissionPathSeparator = u" / "_s;

} // namespace

std::optional<QString> securityDayEnd(const QString &isoText)
{
    const std::optional<QDateTime> start = parseIsoDateTime(isoText);
    if (!start)
        return std::nullopt;
    // A day on, one millisecond back, then the 999 microseconds QDateTime cannot hold.
    const QDateTime last = start->toTimeZone(QTimeZone::utc()).addDays(1).addMSecs(-1);
    if (!last.isValid() || last.date().year() < 1 || last.date().year() > 9999)
        return std::nullopt;
    return last.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"999Z"_s;
}

OrderedJson securityLogBody(const SecurityLogQuery &query)
{
    OrderedJson body = OrderedJson::object();
    body["pageIndex"] = query.pageIndex;
    body["pageCount"] = 20;
    body["message"] = query.message.trimmed().toStdString();
    if (query.level)
        body["level"] = query.level->toStdString();
    for (const char *key : {"correlationId", "traceId", "ipAddress", "source", "category", "userId", "startDate", "endDate"}) {
        const QString text = query.filters.value(QLatin1String(key)).trimmed();
        if (text.isEmpty())
            continue;
        const std::string name(key);
        if (name == "userId") {
            // Digits only, and few enough to be the number typed, never a saturated one.
            static const QRegularExpression digits(u"^[0-9]{1,18}\\z"_s);
            if (!digits.match(text).hasMatch())
                throw PortalFailure(invalidReplyText());
            body[name] = text.toLongLong();
        } else if (name == "endDate") {
            const std::optional<QString> end = securityDayEnd(text);
            if (!end)
                throw PortalFailure(invalidReplyText());
            body[name] = end->toStdString();
        } else {
            body[name] = text.toStdString();
        }
    }
    return body;
}

OrderedIdSet::OrderedIdSet(const QList<qint64> &ids)
{
    for (qint64 id : ids)
        insert(id);
}

void OrderedIdSet::insert(qint64 id)
{
    if (m_set.contains(id))
        return;
    m_set.insert(id);
    m_order.append(id);
}

void OrderedIdSet::remove(qint64 id)
{
    if (m_set.remove(id))
        m_order.removeOne(id);
}

void OrderedIdSet::clear()
{
    m_set.clear();
    m_order.clear();
}

QString permissionTitle(const QJsonObject &entry)
{
    const QJsonValue label = entry.value(u"label"_s);
    return replyText(securityAbsent(label) ? entry.value(u"title"_s) : label);
}

QString PermissionTree::searchText(const QString &text)
{
    QString normalised = text;
    normalised.replace(QChar(0x064A), QChar(0x06CC));
    normalised.replace(QChar(0x0643), QChar(0x06A9));
    return normalised;
}

QString PermissionTree::otherGroup()
{
    return u"سایر دسترسی‌ها"_s;
}

PermissionTree::PermissionTree(const QList<QJsonObject> &entries)
{
    struct Known
    {
        QString title;
        std::optional<qint64> parent;
    };
    QHash<qint64, Known> index;
    index.reserve(entries.size());
    for (const QJsonObject &entry : entries) {
        const std::optional<qint64> id = jsonWholeNumber(entry.value(u"id"_s));
        if (id && !index.contains(*id))
            index.insert(*id, Known{permissionTitle(entry), jsonWholeNumber(entry.value(u"parentId"_s))});
    }
    for (const QJsonObject &entry : entries) {
        const std::optional<qint64> id = jsonWholeNumber(entry.value(u"id"_s));
        if (!id || *id < firstPermissionId)
            continue;
        PermissionEntry listed;
        listed.id = *id;
        listed.title = permissionTitle(entry);
        QStringList titles{listed.title};
        QSet<qint64> met{*id};
        std::optional<qint64> parent = jsonWholeNumber(entry.value(u"parentId"_s));
        while (parent && titles.size() < maxPathTitles && !met.contains(*parent)) {
            const auto known = index.constFind(*parent);
            if (known == index.constEnd())
                break;
            met.insert(*parent);
            titles.prepend(known->title);
            parent = known->parent;
        }
        listed.path = titles.join(permissionPathSeparator);
        const QStringList parts = listed.path.split(permissionPathSeparator);
        listed.group = parts.size() < 2 ? otherGroup() : parts.mid(0, parts.size() - 1).join(permissionPathSeparator);
        listed.searchPath = searchText(listed.path);
        m_entries.append(listed);
    }
}

QList<PermissionGroup> PermissionTree::groups(const QString &query) const
{
    const QString needle = searchText(query.trimmed());
    QList<PermissionGroup> groups;
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const PermissionEntry &entry = m_entries.at(i);
        if (!needle.isEmpty() && !entry.searchPath.contains(needle))
            continue;
        auto found = positions.constFind(entry.group);
        if (found == positions.constEnd()) {
            found = positions.insert(entry.group, groups.size());
            groups.append(PermissionGroup{entry.group, {}});
        }
        groups[*found].entries.append(i);
    }
    return groups;
}

bool permissionChangeable(qint64 id, bool heldOnly, const std::function<bool(qint64)> &holds)
{
    if (!heldOnly)
        return true;
    if (id == Permission::fullAccess)
        return false;
    if (id == Permission::freelyGrantable)
        return true;
    return holds && holds(id);
}

QList<QPair<qint64, bool>> permissionChanges(const PermissionTree &tree, const QSet<qint64> &active,
                                             const QSet<qint64> &selection)
{
    QList<QPair<qint64, bool>> changes;
    QSet<qint64> seen;
    for (const PermissionEntry &entry : tree.entries()) {
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        const bool marked = selection.contains(entry.id);
        if (marked != active.contains(entry.id))
            changes.append({entry.id, marked});
    }
    return changes;
}

QSet<qint64> activePermissionIds(const QList<QJsonObject> &rows)
{
    QSet<qint64> ids;
    for (const QJsonObject &row : rows)
        ids.insert(securityWholeId(row.value(u"id"_s)));
    return ids;
}

UserFormValues readUserForm(const QJsonValue &reply, qint64 id)
{
    const QJsonObject account = replyObject(reply);
    if (jsonWholeNumber(account.value(u"id"_s)) != id)
        failSecurityReply();
    UserFormValues values;
    // A missing name stays empty: an em dash here would be saved as the name.
    values.userName = securityFieldText(account.value(u"userName"_s));
    const QJsonObject profile = replyObject(account.value(u"userProfile"_s));
    values.name = securityFieldText(profile.value(u"name"_s));
    values.family = securityFieldText(profile.value(u"family"_s));
    values.email = securityFieldText(profile.value(u"email"_s));
    values.mobile = securityFieldText(profile.value(u"mobile"_s));
    values.nationalCode = securityFieldText(profile.value(u"nationalCode"_s));
    values.birthDate = securityFieldText(profile.value(u"birthDate"_s));
    const QJsonValue gender = profile.value(u"gender"_s);
    if (!securityAbsent(gender)) {
        const std::optional<qint64> read = jsonIntegerPartWithin(gender, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (!read)
            failSecurityReply();
        values.gender = int(*read);
    }
    const QJsonValue country = profile.value(u"countryCode"_s);
    values.countryCode = securityAbsent(country) ? u"+98"_s : securityFieldText(country);
    const QJsonValue roles = account.value(u"userRoles"_s);
    if (!securityAbsent(roles)) {
        for (const QJsonObject &role : replyRows(roles)) {
            const qint64 roleId = securityWholeId(role.value(u"id"_s));
            values.roleIds.insert(roleId);
            const QString title = securityFieldText(role.value(u"title"_s));
            values.roleTitles.insert(roleId, title.isEmpty() ? u"—"_s : title);
        }
    }
    values.userTypeIds = securityIdList(account.value(u"userTypeIds"_s));
    return values;
}

RoleFormValues readRoleForm(const QJsonValue &reply, qint64 id)
{
    const QJsonObject role = replyObject(reply);
    if (jsonWholeNumber(role.value(u"id"_s)) != id)
        failSecurityReply();
    RoleFormValues values;
    values.title = securityFieldText(role.value(u"title"_s));
    values.permissionIds = securityIdList(role.value(u"permissionIds"_s));
    return values;
}

QList<SecurityFactText> logDetailFacts(const QJsonObject &entry)
{
    static const QList<QPair<QString, QString>> fields{
        {u"message"_s, u"پیام"_s},
        {u"level"_s, u"سطح"_s},
        {u"category"_s, u"دسته"_s},
        {u"source"_s, u"منبع"_s},
        {u"userName"_s, u"کاربر"_s},
        {u"userId"_s, u"شناسه کاربر"_s},
        {u"ipAddress"_s, u"IP"_s},
        {u"requestPath"_s, u"مسیر درخواست"_s},
        {u"httpMethod"_s, u"روش HTTP"_s},
        {u"httpStatusCode"_s, u"وضعیت HTTP"_s},
        {u"duration"_s, u"مدت (میلی‌ثانیه)"_s},
        {u"correlationId"_s, u"شناسه پیگیری"_s},
        {u"traceId"_s, u"ردگیری"_s},
        {u"spanId"_s, u"Span"_s},
        {u"parentId"_s, u"والد"_s},
        {u"userAgent"_s, u"مرورگر"_s},
        {u"environment"_s, u"محیط"_s},
        {u"machineName"_s, u"سرویس"_s},
        {u"processId"_s, u"پردازش"_s},
        {u"threadId"_s, u"رشته"_s},
        {u"messageTemplate"_s, u"قالب پیام"_s},
        {u"exceptionType"_s, u"نوع خطا"_s},
        {u"exceptionMessage"_s, u"پیام خطا"_s},
        {u"exceptionStackTrace"_s, u"رد پشته"_s},
        {u"exception"_s, u"استثنا"_s},
        {u"properties"_s, u"ویژگی‌ها"_s},
        {u"logEvent"_s, u"رویداد"_s},
    };
    QList<SecurityFactText> facts;
    for (const auto &[key, label] : fields) {
        const QJsonValue value = entry.value(key);
        if (securityAbsent(value))
            continue;
        const bool pageDirection = key == u"message"_s || key == u"exceptionMessage"_s;
        facts.append(SecurityFactText{key, label, replyText(value), !pageDirection});
    }
    facts.append(SecurityFactText{u"timeStamp"_s, u"زمان"_s, replyDate(entry.value(u"timeStamp"_s)), true});
    return facts;
}

bool loggingHealthy(const QJsonObject &health)
{
    return health.value(u"isHealthy"_s) == QJsonValue(true);
}

QList<SecurityFactText> loggingHealthFacts(const QJsonObject &health)
{
    static const QList<QPair<QString, QString>> fields{
        {u"serviceName"_s, u"سرویس"_s},
        {u"requestLoggingEnabled"_s, u"ثبت درخواست"_s},
        {u"databaseEnabled"_s, u"دیتابیس"_s},
        {u"fileEnabled"_s, u"فایل"_s},
        {u"elasticsearchEnabled"_s, u"جست‌وجوی رویداد"_s},
        {u"bufferSize"_s, u"ظرفیت بافر"_s},
        {u"bufferedEvents"_s, u"رویدادهای در صف"_s},
        {u"droppedEvents"_s, u"رویدادهای ازدست‌رفته"_s},
        {u"internalErrorCount"_s, u"خطاهای داخلی"_s},
        {u"auditDroppedEvents"_s, u"ممیزی ازدست‌رفته"_s},
        {u"auditBufferedEvents"_s, u"ممیزی در صف"_s},
        {u"auditQueueCapacity"_s, u"ظرفیت صف ممیزی"_s},
        {u"lastInternalError"_s, u"آخرین خطای داخلی"_s},
    };
    QList<SecurityFactText> facts;
    for (const auto &[key, label] : fields) {
        const QJsonValue value = health.value(key);
        if (securityAbsent(value))
            continue;
        QString text;
        if (value.isBool())
            text = value.toBool() ? u"فعال"_s : u"غیرفعال"_s;
        else if (value.isDouble())
            text = persianNumber(value.toVariant());
        else
            text = replyText(value);
        facts.append(SecurityFactText{key, label, text, false});
    }
    const QJsonValue lastError = health.value(u"lastInternalErrorTimeUtc"_s);
    if (!securityAbsent(lastError))
        facts.append(SecurityFactText{u"lastInternalErrorTimeUtc"_s, u"زمان آخرین خطا"_s, replyDate(lastError), false});
    return facts;
}

std::optional<LogClearance> logClearance(const QString &retentionText, bool clearAll)
{
    const std::optional<qint64> days = persian_detail::integerValue(retentionText);
    const bool inRange = days && *days >= 1 && *days <= 3650;
    if (!clearAll && !inRange)
        return std::nullopt;
    return LogClearance{clearAll, days.value_or(30)};
}

OrderedJson logClearanceBody(const LogClearance &clearance)
{
    OrderedJson body = OrderedJson::object();
    body["clearAll"] = clearance.clearAll;
    body["retentionDays"] = clearance.retentionDays;
    return body;
}

} // namespace korvath

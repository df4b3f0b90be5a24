// Any bytes as a reply of the security pages, and as the texts their filters hold: the list
// pages, the permission tree, the account and role forms, a log event, the logging health, the
// log request and the clean-up must neither crash, leak nor stall, and must keep their
// promises:
//   - a list page, read as the lists and the role picker read it, either fails with
//     PortalFailure or has one object row per item, in order, and a total that is the count
//     itself, a whole number from 0 to 2^53 − 1;
//   - the permission tree lists only ids of 1000 and up, each path ends with its own title
//     and holds at most 16 titles' worth of separators beyond what the titles hold, and the
//     groups of an empty search hold every listed entry once, in list order within a group;
//     a search never shows more than the empty one, and the yeh/kaf rewrite is idempotent;
//   - the changes to send name listed ids once each, switched to their mark;
//   - an account or role form either fails with PortalFailure or answers the id asked for:
//     every role id has a title, none is empty;
//   - a log event's facts end with "زمان" and never repeat a label; health switches read
//     "فعال" or "غیرفعال" and the last error's time is a date's text;
//   - a day's end is "yyyy-MM-ddTHH:mm:ss.zzz999Z" or none; the log body either fails with
//     PortalFailure or begins "pageIndex", "pageCount", "message"; a clean-up is all events or
//     1 to 3650 days.
#include "admin_console/list_reply.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "system_admin/security_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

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

QList<QJsonObject> objectsOf(const QJsonValue &value)
{
    QList<QJsonObject> rows;
    const QJsonValue list = value.isObject() ? value.toObject().value(u"items"_s) : value;
    for (const QJsonValue &item : list.toArray()) {
        if (item.isObject())
            rows.append(item.toObject());
    }
    return rows;
}

void exerciseList(const QJsonValue &reply)
{
    try {
        const ListPage page = readListReply(reply);
        const QJsonArray items = reply.toObject().value(u"items"_s).toArray();
        check(page.rows.size() == items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            check(items.at(i).toObject() == page.rows.at(i));
        check(page.total >= 0 && page.total <= largestListCount);
        check(double(page.total) == reply.toObject().value(u"totalCount"_s).toDouble());
    } catch (const PortalFailure &) {
    }
}

void exerciseTree(const QList<QJsonObject> &rows, const QString &query)
{
    const PermissionTree tree(rows);
    qsizetype longest = 0;
    for (const QJsonObject &row : rows)
        longest = qMax(longest, permissionTitle(row).size());
    QSet<qsizetype> seen;
    qsizetype previous = -1;
    for (const PermissionEntry &entry : tree.entries()) {
        check(entry.id >= firstPermissionId);
        check(entry.path.endsWith(entry.title));
        check(!entry.group.isEmpty());
        // At most 16 titles and the 15 separators between them.
        check(entry.path.size() <= PermissionTree::maxPathTitles * longest + 15 * 3);
    }
    const QList<PermissionGroup> all = tree.groups(QString());
    for (const PermissionGroup &group : all) {
        previous = -1;
        for (qsizetype position : group.entries) {
            check(position > previous);
            previous = position;
            check(!seen.contains(position));
            seen.insert(position);
            check(tree.entries().at(position).group == group.name);
        }
    }
    check(seen.size() == tree.entries().size());
    qsizetype found = 0;
    for (const PermissionGroup &group : tree.groups(query))
        found += group.entries.size();
    check(found <= tree.entries().size());
    const QString once = PermissionTree::searchText(query);
    check(PermissionTree::searchText(once) == once);

    QSet<qint64> active;
    QSet<qint64> selection;
    for (const PermissionEntry &entry : tree.entries()) {
        if (entry.id % 2)
            active.insert(entry.id);
        if (entry.id % 3)
            selection.insert(entry.id);
    }
    QSet<qint64> changed;
    for (const auto &[id, on] : permissionChanges(tree, active, selection)) {
        check(!changed.contains(id));
        changed.insert(id);
        check(on == selection.contains(id));
        check(on != active.contains(id));
    }
    try {
        activePermissionIds(rows);
    } catch (const PortalFailure &) {
    }
}

void exerciseForms(const QJsonValue &reply)
{
    // The id the reply names, when it is a whole number that fits; a double cast past 64 bits
    // would be undefined behaviour of the harness itself.
    const qint64 id = reply.isObject() ? reply.toObject().value(u"id"_s).toInteger() : 0;
    try {
        const UserFormValues account = readUserForm(reply, id);
        const QJsonValue country = reply.toObject().value(u"userProfile"_s).toObject().value(u"countryCode"_s);
        if (country.isNull() || country.isUndefined())
            check(account.countryCode == u"+98"_s);
        check(account.userName != u"—"_s || reply.toObject().value(u"userName"_s) == QJsonValue(u"—"_s));
        for (qint64 role : account.roleIds.values())
            check(account.roleTitles.contains(role) && !account.roleTitles.value(role).isEmpty());
        check(account.roleIds.set().size() == account.roleIds.size());
    } catch (const PortalFailure &) {
    }
    try {
        const RoleFormValues role = readRoleForm(reply, id);
        check(role.permissionIds.set().size() == role.permissionIds.size());
    } catch (const PortalFailure &) {
    }
}

void exerciseLogs(const QJsonObject &object)
{
    const QList<SecurityFactText> facts = logDetailFacts(object);
    check(!facts.isEmpty() && facts.last().label == u"زمان"_s);
    QSet<QString> labels;
    for (const SecurityFactText &fact : facts) {
        check(!labels.contains(fact.label));
        labels.insert(fact.label);
        check(!fact.value.isEmpty());
    }
    for (const SecurityFactText &fact : loggingHealthFacts(object)) {
        // The last error's time is a date, whatever the reply holds there.
        if (fact.key == u"lastInternalErrorTimeUtc"_s)
            check(fact.label == u"زمان آخرین خطا"_s && !fact.value.isEmpty());
        else if (object.value(fact.key).isBool())
            check(fact.value == u"فعال"_s || fact.value == u"غیرفعال"_s);
    }
    loggingHealthy(object);
}

void exerciseTexts(const QString &text)
{
    if (const std::optional<QString> end = securityDayEnd(text)) {
        check(end->size() == 27 && end->endsWith(u"999Z"_s) && end->at(10) == u'T');
    }
    SecurityLogQuery query;
    query.message = text;
    query.level = text.left(8);
    for (const char *key : {"userId", "endDate", "startDate", "source"})
        query.filters.insert(QLatin1String(key), text);
    try {
        const OrderedJson body = securityLogBody(query);
        auto member = body.begin();
        check(member.key() == "pageIndex" && (++member).key() == "pageCount" && (++member).key() == "message");
    } catch (const PortalFailure &) {
    }
    for (const bool all : {false, true}) {
        if (const std::optional<LogClearance> clearance = logClearance(text, all)) {
            check(clearance->clearAll || (clearance->retentionDays >= 1 && clearance->retentionDays <= 3650));
            check(logClearanceBody(*clearance).size() == 2);
        } else {
            check(!all);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonValue reply;
    if (document.isArray())
        reply = document.array();
    else if (document.isObject())
        reply = document.object();
    else
        reply = QString::fromUtf8(bytes);
    exerciseList(reply);
    const QList<QJsonObject> rows = objectsOf(reply);
    exerciseTree(rows, rows.isEmpty() ? QString::fromUtf8(bytes.left(64)) : rows.first().value(u"title"_s).toString());
    exerciseForms(reply);
    if (reply.isObject())
        exerciseLogs(reply.toObject());
    for (const QJsonObject &row : rows)
        exerciseLogs(row);
    exerciseTexts(reply.isString() ? reply.toString() : QString::fromUtf8(bytes.left(256)));
    return 0;
}

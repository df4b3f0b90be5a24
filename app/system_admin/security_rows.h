#pragma once

#include "core/text/ordered_json_fwd.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvath {

// What the security pages read from the server's replies, and the bodies they build from what
// was read, without any widget: every reader either answers or throws the PortalFailure
// "پاسخ سرور معتبر نیست.".

// The last microsecond of the day an ISO 8601 date-time begins ("2024-03-20T00:00:00.000Z"
// gives "2024-03-20T23:59:59.999999Z"), written by hand since QDateTime stops at
// milliseconds; none when the text is not a date.
std::optional<QString> securityDayEnd(const QString &isoText);

// The filters of the system log, as the list page holds them.
struct SecurityLogQuery
{
    int pageIndex = 0;
    QString message;
    std::optional<QString> level;
    // Texts by key ("correlationId" … "endDate"); empty ones are left out of the body.
    QHash<QString, QString> filters;
};
// The body of the log read (endpoints::logs), members in the order the server reads them. A "userId"
// that is no whole number or an "endDate" that is no date fails (nothing is sent).
OrderedJson securityLogBody(const SecurityLogQuery &query);

// A set of ids that remembers the order they were added in (the ids a role or a user is sent
// with).
class OrderedIdSet
{
public:
    OrderedIdSet() = default;
    explicit OrderedIdSet(const QList<qint64> &ids);

    bool contains(qint64 id) const { return m_set.contains(id); }
    void insert(qint64 id);
    void remove(qint64 id);
    void clear();
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QList<qint64> &values() const { return m_order; }
    const QSet<qint64> &set() const { return m_set; }
    bool operator==(const OrderedIdSet &other) const { return m_order == other.m_order; }

private:
    QList<qint64> m_order;
    QSet<qint64> m_set;
};

// The smallest id that is a permission; lower ids only name groups.
inline constexpr qint64 firstPermissionId = 1000;
// The most permission entries a page accepts.
inline constexpr qsizetype permissionListCap = 4096;

// One listed permission (id 1000 or more) with its titles: its path from its furthest known
// ancestor, and its group (the path without its own title).
struct PermissionEntry
{
    qint64 id = 0;
    QString title;
    QString path;
    QString group;
    QString searchPath; // the path as a search compares it
};

struct PermissionGroup
{
    QString name;
    QList<qsizetype> entries; // positions in PermissionTree::entries()
};

// The permission entries as the picker groups them. Every entry with a whole-number "id" is
// indexed (lower ids only as ancestors); "parentId" chains are followed while they lead to a
// known entry not met before, to at most 16 titles, so a cycle ends at its first repeat.
class PermissionTree
{
public:
    PermissionTree() = default;
    explicit PermissionTree(const QList<QJsonObject> &entries);

    static constexpr int maxPathTitles = 16;

    const QList<PermissionEntry> &entries() const { return m_entries; }
    // The entries whose path holds the query (after searchText), grouped in the order of their
    // first entry; an empty query matches every entry.
    QList<PermissionGroup> groups(const QString &query) const;

    // A text as a search compares it: the Arabic yeh and kaf written as the Persian letters.
    static QString searchText(const QString &text);
    // The group of an entry without a known ancestor.
    static QString otherGroup();

private:
    QList<PermissionEntry> m_entries;
};

// The display title of a permission entry: its "label", else its "title" ("—" when empty).
QString permissionTitle(const QJsonObject &entry);

// Whether a permission can be switched in a picker: always outside held-only mode; in it never
// fullAccess, always freelyGrantable, any other only while the administrator holds it.
bool permissionChangeable(qint64 id, bool heldOnly, const std::function<bool(qint64)> &holds);

// The switches to send: the listed entries, in list order and each id once, whose mark differs
// from the state they had; true to switch on.
QList<QPair<qint64, bool>> permissionChanges(const PermissionTree &tree, const QSet<qint64> &active,
                                             const QSet<qint64> &selection);
// The ids of the active list; an entry without a whole-number id fails.
QSet<qint64> activePermissionIds(const QList<QJsonObject> &rows);

// An account as the user form loads it (endpoints::user, which must answer the id asked for).
struct UserFormValues
{
    QString userName;
    QString name;
    QString family;
    QString email;
    QString mobile;
    QString nationalCode;
    QString birthDate;
    QString countryCode;
    int gender = -1;
    OrderedIdSet roleIds;
    QHash<qint64, QString> roleTitles;
    OrderedIdSet userTypeIds;
};
UserFormValues readUserForm(const QJsonValue &reply, qint64 id);

// A role as the role form loads it (endpoints::role).
struct RoleFormValues
{
    QString title;
    OrderedIdSet permissionIds;
};
RoleFormValues readRoleForm(const QJsonValue &reply, qint64 id);

// A labelled value of the log pages.
struct SecurityFactText
{
    QString key;
    QString label;
    QString value;
    bool ltr = true;
};

// Every event field the details page shows, in its order, for the keys present and not null;
// last "زمان" from "timeStamp", always.
QList<SecurityFactText> logDetailFacts(const QJsonObject &entry);

// Whether the logging service says it is healthy ("isHealthy" exactly true).
bool loggingHealthy(const QJsonObject &health);
// The health facts in their order: switches as "فعال"/"غیرفعال", numbers in Persian digits,
// then "زمان آخرین خطا" when the service names one.
QList<SecurityFactText> loggingHealthFacts(const QJsonObject &health);

// The clean-up a retention text and the all-events switch ask for; none when the period lies
// outside 1 to 3650 days without the switch.
struct LogClearance
{
    bool clearAll = false;
    qint64 retentionDays = 30;
};
std::optional<LogClearance> logClearance(const QString &retentionText, bool clearAll);
// The body of the log clearance (endpoints::logClearance).
OrderedJson logClearanceBody(const LogClearance &clearance);

} // namespace korvath

// The security administration of the stand-in: accounts, roles and permission activation
// here, sessions and the system log in sample_system_logs.cpp. Every action checks the
// permission its page names, and the server, not the client, decides who may grant what: a
// role or a permission beyond what the acting administrator holds is refused, and so are
// deactivating or deleting one's own account and switching off permission 1000.
#include "sample_system_admin.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace korvath::devserver {

namespace {

// Loads the sample accounts, roles, permissions, sessions and logs into one SecurityStore and
// registers the actions that read and change it. The handlers share that store through a shared
// pointer, so a change made by one is seen by the others and lasts only as long as the process.
// Each handler first calls securityAuthorize, then takes the state lock, checks its input and only
// then writes, so a refused request leaves the store as it was. Pointers returned by the store's
// lookups point into its lists and must not outlive the lock or a change to the list's size.
QString adminText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Accepts JSON numbers without a fraction: 2 and 2.0 give 2, while 2.5 and the string "2" give
// nothing. Callers can thus tell a malformed id from a real one, which toInteger with its default
// of 0 would blur.
std::optional<qint64> adminWhole(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// One bad item rejects the whole list, and duplicates are dropped with the first order kept: [3,
// 3, 5] gives 3 and 5. An empty array is valid and gives an empty list, which differs from no
// list.
std::optional<QList<qint64>> adminIds(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> ids;
    for (const QJsonValue &item : value.toArray()) {
        const std::optional<qint64> id = adminWhole(item);
        if (!id)
            return std::nullopt;
        if (!ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

QJsonArray adminIdArray(const QList<qint64> &ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return array;
}

// Trimming removes the joining space when one of the two names is missing, so a lone family name
// comes back without a leading blank.
QString adminFullName(const QJsonObject &user)
{
    const QJsonObject profile = user.value(QStringLiteral("userProfile")).toObject();
    const QString name = adminText(profile.value(QStringLiteral("name"))) + QLatin1Char(' ') + adminText(profile.value(QStringLiteral("family")));
    return name.trimmed();
}

// A list row of an account.
QJsonObject adminUserRow(const SecurityStore &store, const QJsonObject &user)
{
    const QJsonObject profile = user.value(QStringLiteral("userProfile")).toObject();
    QJsonArray roles;
    // Titles follow the order of the account's roleIds, and an id that matches no stored role is
    // left out. The store is read here, so the caller must hold the state lock.
    for (const QJsonValue &id : user.value(QStringLiteral("roleIds")).toArray()) {
        for (const QJsonObject &role : store.roles) {
            if (role.value(QStringLiteral("id")) == id)
                roles.append(role.value(QStringLiteral("title")));
        }
    }
    QJsonObject row{{QStringLiteral("id"), user.value(QStringLiteral("id"))},
                    {QStringLiteral("fullName"), adminFullName(user)},
                    {QStringLiteral("isActive"), user.value(QStringLiteral("isActive"))},
                    {QStringLiteral("roles"), roles},
                    {QStringLiteral("mobile"), profile.value(QStringLiteral("mobile"))},
                    {QStringLiteral("nationalCode"), profile.value(QStringLiteral("nationalCode"))},
                    {QStringLiteral("creationSourceTitle"), user.value(QStringLiteral("creationSourceTitle"))}};
    // An account without a user name gives a row without the key, not one with an empty name.
    if (user.contains(QStringLiteral("userName")))
        row.insert(QStringLiteral("userName"), user.value(QStringLiteral("userName")));
    return row;
}

// What "User/Get" answers.
QJsonObject adminUserRecord(const SecurityStore &store, const QJsonObject &user)
{
    QJsonArray roles;
    for (const QJsonValue &id : user.value(QStringLiteral("roleIds")).toArray()) {
        for (const QJsonObject &role : store.roles) {
            if (role.value(QStringLiteral("id")) == id)
                roles.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), role.value(QStringLiteral("title"))}});
        }
    }
    // Only chosen fields leave the store: requirePasswordChange and initialShares, which
    // User/Create may save with the account, are not part of the answer.
    QJsonObject record{{QStringLiteral("id"), user.value(QStringLiteral("id"))},
                       {QStringLiteral("isActive"), user.value(QStringLiteral("isActive"))},
                       {QStringLiteral("userProfile"), user.value(QStringLiteral("userProfile"))},
                       {QStringLiteral("userRoles"), roles},
                       {QStringLiteral("userTypeIds"), user.value(QStringLiteral("userTypeIds"))}};
    if (user.contains(QStringLiteral("userName")))
        record.insert(QStringLiteral("userName"), user.value(QStringLiteral("userName")));
    return record;
}

// Whether the roles newly given to an account stay within what the administrator may grant.
bool adminRolesGrantable(const SecurityStore &store, const SecurityActor &actor, const QList<qint64> &given,
                    const QList<qint64> &held)
{
    for (qint64 roleId : given) {
        // Roles the account already has are not checked, so an administrator can save an account
        // that holds a stronger role without being able to hand that role out. With held 1 and 2
        // and given 2 and 3, only role 3 is examined.
        if (held.contains(roleId))
            continue;
        // An unknown role has an empty permission set and would pass here, so adminAccountProblem
        // must have confirmed beforehand that the roles exist.
        for (qint64 permission : store.rolePermissions(roleId)) {
            if (!actor.mayGrant(permission))
                return false;
        }
    }
    return true;
}

// The account body's checks shared by create and update; a reason when it is refused.
std::optional<QString> adminAccountProblem(SecurityStore &store, const QJsonObject &body, std::optional<qint64> id)
{
    const QString userName = adminText(body.value(QStringLiteral("userName"))).trimmed();
    if (userName.isEmpty())
        return QStringLiteral("نام کاربری لازم است.");
    for (const QJsonObject &user : store.users) {
        // On update the id is the account's own, so keeping its name is no clash. On create the id
        // is empty, which differs from every whole id, so an equal name on a stored account is
        // refused. The comparison is case-sensitive.
        if (user.value(QStringLiteral("userName")).toString() == userName && adminWhole(user.value(QStringLiteral("id"))) != id)
            return QStringLiteral("این نام کاربری قبلاً ثبت شده است.");
    }
    const QJsonObject profile = body.value(QStringLiteral("userProfile")).toObject();
    if (adminText(profile.value(QStringLiteral("name"))).trimmed().isEmpty()
        || adminText(profile.value(QStringLiteral("family"))).trimmed().isEmpty())
        return QStringLiteral("نام و نام خانوادگی لازم است.");
    // Ten digits starting with 9, or eleven with a 0 in front. The \z anchor matches only at the
    // very end, whereas $ would also accept a trailing line break.
    static const QRegularExpression iranian(QStringLiteral("^0?9[0-9]{9}\\z"));
    const QString mobile = adminText(profile.value(QStringLiteral("mobile")));
    // The pattern applies to the +98 country code alone; a number with another code, or with none,
    // is not checked.
    if (adminText(profile.value(QStringLiteral("countryCode"))) == QStringLiteral("+98") && !iranian.match(mobile).hasMatch())
        return QStringLiteral("شماره موبایل معتبر نیست.");
    // Passing this check is what lets the callers dereference adminIds on roleIds without testing
    // it again, so it must stay ahead of their use.
    if (!adminIds(body.value(QStringLiteral("roleIds"))) || !adminIds(body.value(QStringLiteral("userTypeIds"))))
        return QStringLiteral("نقش‌ها معتبر نیست.");
    const QList<qint64> roles = *adminIds(body.value(QStringLiteral("roleIds")));
    for (qint64 roleId : roles) {
        if (!store.role(roleId))
            return QStringLiteral("نقش پیدا نشد.");
    }
    return std::nullopt;
}

// Draws 12 characters from the system's random source. The alphabet leaves out I, O, l, 0 and 1,
// which are easily mistaken for one another when a password is read or typed.
QString adminTemporaryPassword()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 12; ++i)
        password.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return password;
}

bool adminReadStore(const SampleApi &api, SecurityStore &store, QString *error)
{
    // Each file is read only if the one before it succeeded, so the first failure stops the chain
    // and a non-null health means that the other five are present too. The store is filled after
    // that point, which leaves it untouched when a read fails.
    const auto users = api.readSample(QStringLiteral("system_admin/users.json"), error);
    const auto roles = users ? api.readSample(QStringLiteral("system_admin/roles.json"), error) : std::nullopt;
    const auto permissions = roles ? api.readSample(QStringLiteral("system_admin/permissions.json"), error) : std::nullopt;
    const auto sessions = permissions ? api.readSample(QStringLiteral("system_admin/sessions.json"), error) : std::nullopt;
    const auto logs = sessions ? api.readSample(QStringLiteral("system_admin/logs.json"), error) : std::nullopt;
    const auto health = logs ? api.readSample(QStringLiteral("system_admin/health.json"), error) : std::nullopt;
    if (!health)
        return false;
    for (const QJsonValue &user : users->array()) {
        store.users.append(user.toObject());
        // The next id ends up above the highest loaded one, whatever the order of the file: ids 4,
        // 9 and 2 raise it to at least 10.
        store.nextUser = qMax(store.nextUser, user.toObject().value(QStringLiteral("id")).toInteger() + 1);
    }
    for (const QJsonValue &role : roles->array()) {
        store.roles.append(role.toObject());
        store.nextRole = qMax(store.nextRole, role.toObject().value(QStringLiteral("id")).toInteger() + 1);
    }
    for (const QJsonValue &entry : permissions->object().value(QStringLiteral("entries")).toArray())
        store.permissions.append(entry.toObject());
    // The store keeps the switched-off ids only; a permission counts as active when it is not in
    // this set.
    for (const QJsonValue &id : permissions->object().value(QStringLiteral("inactive")).toArray())
        store.inactive.insert(id.toInteger());
    for (const QJsonValue &session : sessions->array())
        store.sessions.append(session.toObject());
    // The sample events keep their spacing but end an hour ago, so a clean-up by age finds
    // old ones and keeps recent ones.
    QDateTime newest;
    // A first pass finds the latest valid time, because the shift must be known before an event is
    // moved and the file need not be sorted.
    for (const QJsonValue &event : logs->array()) {
        const QDateTime time = QDateTime::fromString(event.toObject().value(QStringLiteral("timeStamp")).toString(), Qt::ISODateWithMs);
        if (time.isValid() && (!newest.isValid() || time > newest))
            newest = time;
    }
    // One shift serves all events. If the newest is dated 10:00 and it is now 15:00 on the same
    // day, the target is 14:00 and each event moves four hours forward. Without a valid time the
    // shift is zero.
    const qint64 shift = newest.isValid() ? newest.msecsTo(QDateTime::currentDateTimeUtc().addSecs(-3600)) : 0;
    for (const QJsonValue &value : logs->array()) {
        QJsonObject event = value.toObject();
        const QDateTime time = QDateTime::fromString(event.value(QStringLiteral("timeStamp")).toString(), Qt::ISODateWithMs);
        // An event whose time cannot be parsed is still loaded, with its text unchanged.
        if (time.isValid())
            event.insert(QStringLiteral("timeStamp"), time.addMSecs(shift).toString(Qt::ISODateWithMs));
        store.logs.append(event);
        store.nextLog = qMax(store.nextLog, event.value(QStringLiteral("id")).toInteger() + 1);
    }
    store.health = health->object();
    return true;
}

void installSecurityUsers(SampleApi &api, const std::shared_ptr<SecurityStore> &store)
{
    // The handlers keep this plain pointer beside their share of the store. The shared pointer
    // keeps the store alive, but nothing here does the same for the api, so it must outlive the
    // handlers.
    const SampleApi *constApi = &api;

    api.addAction(QStringLiteral("User/GetAll"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1002}))
            return *refused;
        const QUrlQuery &query = request.query;
        // Filters are percent-decoded and trimmed, so a missing one and one made of blanks both
        // become empty and restrict nothing.
        auto value = [&query](const char *key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).trimmed(); };
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> found;
        for (const QJsonObject &user : std::as_const(store->users)) {
            const QJsonObject profile = user.value(QStringLiteral("userProfile")).toObject();
            // An empty filter is contained in every name, so it needs no test of its own. User
            // names are matched without regard to case, unlike the profile fields below.
            if (!user.value(QStringLiteral("userName")).toString().contains(value("userName"), Qt::CaseInsensitive))
                continue;
            bool matches = true;
            // The filters are combined with "and", each matching a part of its field. A profile
            // field that is missing or not a string counts as empty and fails a filter that was
            // given.
            for (const char *key : {"name", "family", "mobile", "nationalCode"}) {
                const QString wanted = value(key);
                matches = matches && (wanted.isEmpty() || adminText(profile.value(QLatin1String(key))).contains(wanted));
            }
            if (matches)
                found.append(adminUserRow(*store, user));
        }
        // Paging comes after filtering, so totalCount covers the full result and not just the
        // page. The index starts at 0 and a page holds 20 rows unless the request says otherwise.
        return DevReply::json(securityPage(found, securityQueryNumber(request, QStringLiteral("pageIndex"), 0),
                                           securityQueryNumber(request, QStringLiteral("pageCount"), 20)));
    });

    api.addAction(QStringLiteral("User/Get"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1002, 1004}))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        // A missing or unreadable id becomes -1, which finds nothing as long as the accounts have
        // positive ids, so it ends in the ordinary "not found" reply.
        const QJsonObject *user = store->user(securityQueryNumber(request, QStringLiteral("id"), -1));
        if (!user)
            return DevReply::failure(QStringLiteral("کاربر پیدا نشد."));
        return DevReply::json(adminUserRecord(*store, *user));
    });

    api.addAction(QStringLiteral("User/Create"), [store, constApi](const RecordedRequest &request) {
        SecurityActor actor;
        if (auto refused = securityAuthorize(*constApi, request, {1003}, &actor))
            return *refused;
        const QJsonObject body = request.jsonBody();
        // Only a JSON true asks for a shareholder; 1 or the string "true" does not. The request
        // then needs permission 1085, or 1000, on top of the one for creating accounts.
        const bool shareholder = body.value(QStringLiteral("createShareholder")) == QJsonValue(true);
        if (shareholder && !actor.permissions.contains(1000) && !actor.permissions.contains(1085))
            return DevReply::empty(403);
        // The lock is held from the check for a duplicate name until the account is appended.
        // Otherwise two requests could both find the same name free.
        QMutexLocker lock(&constApi->stateLock());
        if (auto problem = adminAccountProblem(*store, body, std::nullopt))
            return DevReply::failure(*problem);
        const QString password = adminText(body.value(QStringLiteral("password")));
        if (password.isEmpty() || password != adminText(body.value(QStringLiteral("rePassword"))))
            return DevReply::failure(QStringLiteral("رمز عبور و تکرار آن یکسان نیست."));
        const QJsonObject profile = body.value(QStringLiteral("userProfile")).toObject();
        if (adminText(profile.value(QStringLiteral("email"))).trimmed().isEmpty())
            return DevReply::failure(QStringLiteral("ایمیل لازم است."));
        if (shareholder) {
            // The number of shares must be whole and lie between 1 and 2147483647, the largest
            // signed 32-bit value. Zero, 1.5 and a number sent as a string are refused.
            const std::optional<qint64> shares = adminWhole(body.value(QStringLiteral("initialShares")));
            if (!shares || *shares < 1 || *shares > 2147483647)
                return DevReply::failure(QStringLiteral("تعداد سهام معتبر نیست."));
        }
        const QList<qint64> roles = *adminIds(body.value(QStringLiteral("roleIds")));
        // A new account holds no roles yet, so the empty list makes each requested one subject to
        // the grant check.
        if (!adminRolesGrantable(*store, actor, roles, {}))
            return DevReply::empty(403);
        // The id is taken after the last refusal, so rejected requests use up no numbers.
        const qint64 id = store->nextUser++;
        // The password is compared above but not stored. The role ids are written from the parsed
        // list, which removes duplicates.
        QJsonObject user{{QStringLiteral("id"), id},
                         {QStringLiteral("userName"), adminText(body.value(QStringLiteral("userName"))).trimmed()},
                         {QStringLiteral("isActive"), true},
                         {QStringLiteral("creationSourceTitle"), QStringLiteral("پنل مدیریت")},
                         {QStringLiteral("roleIds"), adminIdArray(roles)},
                         {QStringLiteral("userTypeIds"), body.value(QStringLiteral("userTypeIds"))},
                         {QStringLiteral("userProfile"), profile},
                         {QStringLiteral("requirePasswordChange"), body.value(QStringLiteral("requirePasswordChange")).toBool()}};
        if (shareholder)
            user.insert(QStringLiteral("initialShares"), body.value(QStringLiteral("initialShares")));
        store->users.append(user);
        return DevReply::json(true);
    });

    api.addAction(QStringLiteral("User/Update"), [store, constApi](const RecordedRequest &request) {
        SecurityActor actor;
        if (auto refused = securityAuthorize(*constApi, request, {1004}, &actor))
            return *refused;
        const QJsonObject body = request.jsonBody();
        const std::optional<qint64> id = adminWhole(body.value(QStringLiteral("id")));
        QMutexLocker lock(&constApi->stateLock());
        // This points into the store's list. It stays valid through the handler because the lock
        // is held and nothing below adds or removes accounts.
        QJsonObject *user = id ? store->user(*id) : nullptr;
        if (!user)
            return DevReply::failure(QStringLiteral("کاربر پیدا نشد."));
        // Passing the account's own id lets it keep its user name.
        if (auto problem = adminAccountProblem(*store, body, id))
            return DevReply::failure(*problem);
        const QList<qint64> roles = *adminIds(body.value(QStringLiteral("roleIds")));
        // The roles already held are read from the store, not from the request, so a client cannot
        // claim a role as old to escape the grant check.
        const QList<qint64> held = adminIds(user->value(QStringLiteral("roleIds"))).value_or(QList<qint64>());
        if (!adminRolesGrantable(*store, actor, roles, held))
            return DevReply::empty(403);
        // The e-mail address is not changed from here.
        QJsonObject profile = body.value(QStringLiteral("userProfile")).toObject();
        // The stored address replaces whatever the client sent. If none is stored, the value is
        // undefined, and inserting that into a QJsonObject removes the key, so the sent address is
        // dropped as well.
        profile.insert(QStringLiteral("email"), user->value(QStringLiteral("userProfile")).toObject().value(QStringLiteral("email")));
        // Only these four fields are overwritten; the active state, the creation source and the
        // password-change flag keep their values.
        user->insert(QStringLiteral("userName"), adminText(body.value(QStringLiteral("userName"))).trimmed());
        user->insert(QStringLiteral("roleIds"), adminIdArray(roles));
        user->insert(QStringLiteral("userTypeIds"), body.value(QStringLiteral("userTypeIds")));
        user->insert(QStringLiteral("userProfile"), profile);
        return DevReply::json(true);
    });

    // Status, reset and delete name the account by id; one's own account is never
    // deactivated or deleted from here.
    api.addAction(QStringLiteral("User/ChangeStatus"), [store, constApi](const RecordedRequest &request) {
        SecurityActor actor;
        if (auto refused = securityAuthorize(*constApi, request, {1004}, &actor))
            return *refused;
        const std::optional<qint64> id = adminWhole(request.jsonBody().value(QStringLiteral("id")));
        QMutexLocker lock(&constApi->stateLock());
        QJsonObject *user = id ? store->user(*id) : nullptr;
        if (!user)
            return DevReply::failure(QStringLiteral("کاربر پیدا نشد."));
        // The account is compared with the signed-in user by name, since SecurityActor carries the
        // name and permissions but no id.
        if (user->value(QStringLiteral("userName")).toString() == actor.userName)
            return DevReply::empty(403);
        // This is a toggle: the request carries no wanted state, so sending it twice restores the
        // first one. A missing or non-boolean value counts as inactive and becomes true.
        user->insert(QStringLiteral("isActive"), user->value(QStringLiteral("isActive")) != QJsonValue(true));
        return DevReply::json(true);
    });

    api.addAction(QStringLiteral("User/ResetUserPassword"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1006}))
            return *refused;
        // This action reads the account id from "userId", while the status and delete actions read
        // "id".
        const std::optional<qint64> id = adminWhole(request.jsonBody().value(QStringLiteral("userId")));
        QMutexLocker lock(&constApi->stateLock());
        QJsonObject *user = id ? store->user(*id) : nullptr;
        if (!user)
            return DevReply::failure(QStringLiteral("کاربر پیدا نشد."));
        // The password is handed back once and never kept here; the owner must change it at
        // the next sign-in.
        user->insert(QStringLiteral("requirePasswordChange"), true);
        return DevReply::json(adminTemporaryPassword());
    });

    api.addAction(QStringLiteral("User/Delete"), [store, constApi](const RecordedRequest &request) {
        SecurityActor actor;
        if (auto refused = securityAuthorize(*constApi, request, {1005}, &actor))
            return *refused;
        const std::optional<qint64> id = adminWhole(request.jsonBody().value(QStringLiteral("id")));
        QMutexLocker lock(&constApi->stateLock());
        QJsonObject *user = id ? store->user(*id) : nullptr;
        if (!user)
            return DevReply::failure(QStringLiteral("کاربر پیدا نشد."));
        if (user->value(QStringLiteral("userName")).toString() == actor.userName)
            return DevReply::empty(403);
        // The removal makes the user pointer invalid, so the check against one's own account has
        // to come first and the pointer must not be used afterwards.
        store->users.removeIf([id](const QJsonObject &record) { return adminWhole(record.value(QStringLiteral("id"))) == id; });
        return DevReply::json(true);
    });
}

void installSecurityRoles(SampleApi &api, const std::shared_ptr<SecurityStore> &store)
{
    const SampleApi *constApi = &api;

    // Also read by the role picker of the account form.
    api.addAction(QStringLiteral("Role/GetAll"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1007, 1003, 1004}))
            return *refused;
        // An empty title lists every role, as an empty string is contained in each title. A given
        // one matches a part of the title and is case-sensitive.
        const QString title = request.query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded).trimmed();
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> found;
        for (const QJsonObject &role : std::as_const(store->roles)) {
            if (!role.value(QStringLiteral("title")).toString().contains(title))
                continue;
            QJsonObject row{{QStringLiteral("id"), role.value(QStringLiteral("id"))}, {QStringLiteral("title"), role.value(QStringLiteral("title"))}};
            // The flag is passed on only where the role has one, so a client can tell "not set"
            // from false.
            if (role.contains(QStringLiteral("showInList")))
                row.insert(QStringLiteral("showInList"), role.value(QStringLiteral("showInList")));
            found.append(row);
        }
        return DevReply::json(securityPage(found, securityQueryNumber(request, QStringLiteral("pageIndex"), 0),
                                           securityQueryNumber(request, QStringLiteral("pageCount"), 20)));
    });

    api.addAction(QStringLiteral("Role/Get"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1007, 1009}))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        const QJsonObject *role = store->role(securityQueryNumber(request, QStringLiteral("id"), -1));
        if (!role)
            return DevReply::failure(QStringLiteral("نقش پیدا نشد."));
        return DevReply::json(QJsonObject{{QStringLiteral("id"), role->value(QStringLiteral("id"))},
                                          {QStringLiteral("title"), role->value(QStringLiteral("title"))},
                                          {QStringLiteral("permissionIds"), role->value(QStringLiteral("permissionIds"))}});
    });

    // Create and update share one handler body; the flag is captured by value and selects the
    // required permission and whether an existing role is looked up.
    for (const bool create : {true, false}) {
        const QString action = QStringLiteral("Role/") + (create ? QStringLiteral("Create") : QStringLiteral("Update"));
        api.addAction(action, [store, constApi, create](const RecordedRequest &request) {
            SecurityActor actor;
            if (auto refused = securityAuthorize(*constApi, request, {create ? 1008 : 1009}, &actor))
                return *refused;
            const QJsonObject body = request.jsonBody();
            const QString title = adminText(body.value(QStringLiteral("title"))).trimmed();
            const std::optional<QList<qint64>> permissions = adminIds(body.value(QStringLiteral("permissionIds")));
            if (title.isEmpty() || !permissions)
                return DevReply::failure(QStringLiteral("عنوان و دسترسی‌های نقش لازم است."));
            // Ids below 1000 do not count towards the minimum: [12] is refused, while [12, 1002]
            // passes. An empty list is refused here too, because none_of is true for it.
            if (std::none_of(permissions->cbegin(), permissions->cend(), [](qint64 id) { return id >= 1000; }))
                return DevReply::failure(QStringLiteral("حداقل یک دسترسی لازم است."));
            QMutexLocker lock(&constApi->stateLock());
            QJsonObject *role = nullptr;
            QSet<qint64> held;
            if (!create) {
                // A missing or fractional id becomes -1 and ends as "not found", provided no role
                // has that id.
                role = store->role(adminWhole(body.value(QStringLiteral("id"))).value_or(-1));
                if (!role)
                    return DevReply::failure(QStringLiteral("نقش پیدا نشد."));
                // The set is a copy of what the role grants now, so rewriting the role below does
                // not affect the comparison. For a new role it stays empty, and each permission
                // must then be grantable.
                held = store->rolePermissions(role->value(QStringLiteral("id")).toInteger());
            }
            // Permissions the role already has may stay even if the administrator lacks them; only
            // additions are tested. If a role has 1003 and the administrator holds 1002 and 1009,
            // sending 1002 and 1003 passes, but adding 1010 gives 403. The loop finishes before
            // the first write, so a refusal changes nothing.
            for (qint64 permission : *permissions) {
                if (!held.contains(permission) && !actor.mayGrant(permission))
                    return DevReply::empty(403);
            }
            if (create) {
                store->roles.append(QJsonObject{{QStringLiteral("id"), store->nextRole++},
                                                {QStringLiteral("title"), title},
                                                {QStringLiteral("permissionIds"), adminIdArray(*permissions)}});
            } else {
                role->insert(QStringLiteral("title"), title);
                // The list replaces the old one, so permissions left out of the request are taken
                // from the role.
                role->insert(QStringLiteral("permissionIds"), adminIdArray(*permissions));
            }
            return DevReply::json(true);
        });
    }

    api.addAction(QStringLiteral("Role/Delete"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1010}))
            return *refused;
        const std::optional<qint64> id = adminWhole(request.jsonBody().value(QStringLiteral("id")));
        QMutexLocker lock(&constApi->stateLock());
        const QJsonObject *role = id ? store->role(*id) : nullptr;
        if (!role)
            return DevReply::failure(QStringLiteral("نقش پیدا نشد."));
        // Only an explicit false protects a role from deletion. A role without the key compares as
        // undefined, not false, and can be deleted.
        if (role->value(QStringLiteral("showInList")) == QJsonValue(false))
            return DevReply::empty(403);
        // The role pointer is invalid from here on, which is why the steps below work with the id
        // alone.
        store->roles.removeIf([id](const QJsonObject &record) { return adminWhole(record.value(QStringLiteral("id"))) == id; });
        // The deleted id is also taken out of each account; left behind, it would make a later
        // User/Update that sends it back fail with "role not found".
        for (QJsonObject &user : store->users) {
            QList<qint64> roles = adminIds(user.value(QStringLiteral("roleIds"))).value_or(QList<qint64>());
            roles.removeAll(*id);
            user.insert(QStringLiteral("roleIds"), adminIdArray(roles));
        }
        return DevReply::json(true);
    });
}

void installSecurityPermissions(SampleApi &api, const std::shared_ptr<SecurityStore> &store)
{
    const SampleApi *constApi = &api;

    api.addAction(QStringLiteral("Permission/GetAll"), [store, constApi](const RecordedRequest &request) {
        // With no permission listed, securityAuthorize lets through holders of 1000 only.
        if (auto refused = securityAuthorize(*constApi, request, {}))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray entries;
        for (const QJsonObject &entry : std::as_const(store->permissions))
            entries.append(entry);
        return DevReply::json(entries);
    });

    // The active permissions, with the group entries that name their panels.
    api.addAction(QStringLiteral("Permission/GetAllActivePermissions"), [store, constApi](const RecordedRequest &request) {
        if (auto refused = securityAuthorize(*constApi, request, {1008, 1009}))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray entries;
        for (const QJsonObject &entry : std::as_const(store->permissions)) {
            if (!store->inactive.contains(entry.value(QStringLiteral("id")).toInteger()))
                entries.append(entry);
        }
        return DevReply::json(entries);
    });

    api.addAction(QStringLiteral("Permission/ChangeActivation"), [store, constApi](const RecordedRequest &request) {
        SecurityActor actor;
        if (auto refused = securityAuthorize(*constApi, request, {}, &actor))
            return *refused;
        const QJsonValue changes = request.jsonBody().value(QStringLiteral("permissions"));
        if (!changes.isArray() || changes.toArray().isEmpty())
            return DevReply::failure(QStringLiteral("تغییری ارسال نشده است."));
        QMutexLocker lock(&constApi->stateLock());
        // Changes are collected first and applied after the whole list has been checked, so one
        // invalid item leaves the activation of the others unchanged.
        QList<QPair<qint64, bool>> applied;
        for (const QJsonValue &item : changes.toArray()) {
            const QJsonObject change = item.toObject();
            const std::optional<qint64> id = adminWhole(change.value(QStringLiteral("permissionId")));
            const QJsonValue active = change.value(QStringLiteral("isActive"));
            // The state must be a JSON boolean. A missing value is refused, where toBool alone
            // would read it as false and switch the permission off.
            if (!id || !active.isBool())
                return DevReply::failure(QStringLiteral("تغییر دسترسی معتبر نیست."));
            // The administrators' own permission stays on.
            if (*id == 1000 && !active.toBool())
                return DevReply::failure(QStringLiteral("دسترسی مدیر کل غیرفعال نمی‌شود."));
            applied.append({*id, active.toBool()});
        }
        // Items are applied in the order sent, so if an id appears twice the later one wins.
        for (const auto &[id, active] : applied) {
            if (active)
                store->inactive.remove(id);
            else
                store->inactive.insert(id);
        }
        // The entry names the number of items sent, including those that did not alter the state.
        // It is written while the lock is still held, since audit changes the shared log.
        store->audit(actor.userName, QStringLiteral("تغییر فعال‌سازی %1 دسترسی").arg(applied.size()));
        return DevReply::json(true);
    });
}

} // namespace

// Returns a pointer into the list so that callers can edit the record in place, or null when no id
// matches. Adding or removing accounts may move the records, so look the account up again after
// that. A record without a numeric id reads as 0.
QJsonObject *SecurityStore::user(qint64 id)
{
    for (QJsonObject &record : users) {
        if (record.value(QStringLiteral("id")).toInteger() == id)
            return &record;
    }
    return nullptr;
}

// Works like user above, with the same limits: the pointer is for use under the lock and until the
// role list changes size.
QJsonObject *SecurityStore::role(qint64 id)
{
    for (QJsonObject &record : roles) {
        if (record.value(QStringLiteral("id")).toInteger() == id)
            return &record;
    }
    return nullptr;
}

// Returns a copy, so the result stays usable after the role is changed or removed. An unknown id
// gives an empty set, which looks the same as a role without permissions.
QSet<qint64> SecurityStore::rolePermissions(qint64 id) const
{
    QSet<qint64> permissions;
    for (const QJsonObject &record : roles) {
        if (record.value(QStringLiteral("id")).toInteger() != id)
            continue;
        for (const QJsonValue &permission : record.value(QStringLiteral("permissionIds")).toArray())
            permissions.insert(permission.toInteger());
    }
    return permissions;
}

// Puts the entry at the front of the log and gives it the next free number, which adminReadStore
// has set above the loaded ids. It takes no lock itself, so the caller must hold the state lock.
void SecurityStore::audit(const QString &who, const QString &message)
{
    const QString text = message + QStringLiteral(" توسط ") + who;
    logs.prepend(QJsonObject{{QStringLiteral("id"), nextLog++},
                             {QStringLiteral("message"), text},
                             {QStringLiteral("level"), QStringLiteral("Information")},
                             {QStringLiteral("category"), QStringLiteral("Audit")},
                             {QStringLiteral("source"), QStringLiteral("Korvath.Api")},
                             {QStringLiteral("userName"), who},
                             {QStringLiteral("timeStamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
}

// A holder of 1000 may grant everything. Others may grant what they hold, and also 1001 and ids
// below 1000, which need no holding. With only 1002 held, 1001 and 12 are allowed but 1003 is not.
bool SecurityActor::mayGrant(qint64 permission) const
{
    return permissions.contains(1000) || permission == 1001 || permission < 1000 || permissions.contains(permission);
}

// An empty result means the request may go on; otherwise it holds the reply to send back. The
// token is checked first and its refusal is passed on unchanged, then one of the listed
// permissions, or 1000, is enough. The actor is filled in only on success, so callers must return
// on a refusal before reading it.
std::optional<DevReply> securityAuthorize(const SampleApi &api, const RecordedRequest &request,
                                          std::initializer_list<qint64> any, SecurityActor *actor)
{
    std::optional<DevTokens::Claims> claims;
    if (auto refused = api.tokens().authorize(request, std::nullopt, &claims))
        return refused;
    bool allowed = claims->permissions.contains(1000);
    for (qint64 permission : any)
        allowed = allowed || claims->permissions.contains(permission);
    if (!allowed)
        return DevReply::empty(403);
    if (actor)
        *actor = SecurityActor{claims->userName, claims->permissions};
    return std::nullopt;
}

QJsonObject securityPage(const QList<QJsonObject> &found, qint64 index, qint64 size)
{
    // A size of 0 becomes 1 and 500 becomes 100, and a negative index reads as the first page.
    size = std::clamp<qint64>(size, 1, 100);
    index = qMax<qint64>(0, index);
    QJsonArray items;
    // With 45 records, index 2 and size 20, the loop runs from 40 to 44 and totalCount is 45. A
    // page past the end has no items but still reports the total.
    for (qint64 i = index * size; i < qMin<qint64>(found.size(), (index + 1) * size); ++i)
        items.append(found.at(i));
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), found.size()}};
}

// The whole text must be a number: a missing value or "12abc" gives the fallback. Negative numbers
// are returned as they are, so limits are left to the caller, as in securityPage.
qint64 securityQueryNumber(const RecordedRequest &request, const QString &key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = request.query.queryItemValue(key).toLongLong(&ok);
    return ok ? value : fallback;
}

bool installSystemAdminSamples(SampleApi &api, QString *error)
{
    auto store = std::make_shared<SecurityStore>();
    // Loading comes before registration, so when a sample cannot be read no action is added here
    // and the error text comes from that read.
    if (!adminReadStore(api, *store, error))
        return false;
    installSecurityUsers(api, store);
    installSecurityRoles(api, store);
    installSecurityPermissions(api, store);
    // The log actions get the same store, so they can see the entries that audit adds; their
    // installer's result decides the overall one.
    return installSystemAdminLogs(api, store);
}

} // namespace korvath::devserver

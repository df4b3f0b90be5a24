// Demo behaviour of the administration console's content resources: match previews, slider,
// surveys, dynamic pages and forms, comments and country calling codes, kept in memory from
// sample/admin/content.json, with the lookups the forms pick from. Every action checks the
// permission its page names; records carry "rowVersion", and an update or delete with a stale
// one is refused. A record marked "protected" refuses deletion with a false "data".
#include "sample_admin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>

namespace korvath::devserver {

namespace {

// Serves list, read, create, update and delete actions for a table of controllers from records
// held in memory. The store's constructor fills a list for each key of the table, and the
// installer walks the same table to register handlers that share the store. A writing handler
// takes the state lock, finds the record, checks what may refuse the change and then edits the
// list in place. The upcoming matches must be loaded before Create and Update run, because match
// previews copy their details from them. Status changes and lookups are registered after the table
// loop.
struct ResourcePermissions
{
    qint64 view = 0;
    // Zero here or in remove means that the controller has no such action, and the installer then
    // doesn't register it. The view and edit actions are registered without this test.
    qint64 create = 0;
    qint64 edit = 0;
    qint64 remove = 0;
};

// The keys serve three purposes at once: the sample's member names, the store's list names and the
// first part of the action paths. Adding a row is therefore enough to load and serve another
// resource. The table is built on first use and lives until the program ends, so the returned
// reference stays valid.
const QHash<QString, ResourcePermissions> &resourcePermissions()
{
    static const QHash<QString, ResourcePermissions> table{
        {QStringLiteral("MatchPreview"), {1134, 1135, 1136, 1137}},
        {QStringLiteral("Slider"), {1030, 1031, 1032, 1033}},
        {QStringLiteral("Survey"), {1052, 1053, 1054, 1055}},
        {QStringLiteral("Page"), {1067, 1068, 1069, 1070}},
        {QStringLiteral("DynamicForm"), {1071, 1072, 1073, 1074}},
        {QStringLiteral("Comment"), {1028, 0, 1029, 0}},
        {QStringLiteral("CountryCallingCode"), {1063, 1064, 1065, 1066}},
    };
    return table;
}

// The member a list is searched by.
QString searchKeyOf(const QString &api)
{
    // The result names the query parameter that carries the search text; recordMatches looks
    // through the same record members whatever the controller.
    if (api == QStringLiteral("MatchPreview"))
        return QStringLiteral("search");
    if (api == QStringLiteral("CountryCallingCode"))
        return QStringLiteral("name");
    return QStringLiteral("title");
}

// True when at least one of the listed members contains the needle, ignoring case. Missing members
// and members that aren't text read as empty strings, so they can't match.
bool recordMatches(const QJsonObject &record, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    for (const char *key : {"title", "name", "comment", "content", "league"}) {
        if (record.value(QLatin1String(key)).toString().contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Gives the fallback for a missing or unreadable number. Lookups by id pass -1, so a request
// without an id ends in the usual not-found reply.
qint64 queryNumber(const RecordedRequest &request, const QString &key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = request.query.queryItemValue(key).toLongLong(&ok);
    return ok ? value : fallback;
}

// Copies of the form's members that the server keeps for a record (everything the client
// sent but the bookkeeping keys).
QJsonObject storedRecord(QJsonObject body)
{
    // Works on its own copy, so the caller's body still has its rowVersion for comparison. The
    // result has no version until the caller inserts one.
    body.remove(QStringLiteral("rowVersion"));
    body.remove(QStringLiteral("requestId"));
    return body;
}

} // namespace

// Gives the table's controllers their lists, empty where the sample has none, then replaces the
// comment list with generated rows.
AdminContentStore::AdminContentStore(const QJsonObject &sample)
{
    for (const QString &api : resourcePermissions().keys()) {
        QList<QJsonObject> list;
        for (const QJsonValue &item : sample.value(api).toArray()) {
            QJsonObject record = item.toObject();
            record.insert(QStringLiteral("rowVersion"), QStringLiteral("1"));
            // One counter serves all controllers, so it must pass the highest id in the whole
            // sample: a slider with id 12 and a survey with id 40 leave it at 41 or more.
            nextId = qMax(nextId, record.value(QStringLiteral("id")).toInteger() + 1);
            list.append(record);
        }
        records.insert(api, list);
    }
    // Comments are many: the sample texts on recent posts, some waiting, some decided.
    const QJsonArray texts = sample.value(QStringLiteral("commentTexts")).toArray();
    QList<QJsonObject> comments;
    const QStringList authors{QStringLiteral("سارا"), QStringLiteral("رضا"), QStringLiteral("مهسا"), QStringLiteral("علی"),
                              QStringLiteral("نگار")};
    // The check for empty texts also keeps the remainder below from dividing by zero; without
    // texts the comment list is simply empty.
    for (int i = 0; i < 26 && !texts.isEmpty(); ++i) {
        // Texts, authors and posts repeat in cycles, so each start has the same rows. Multiples of
        // 4 get status 2, the remaining multiples of 7 get 3 and the others get 1: of 26 comments,
        // seven have 2, three (7, 14 and 21) have 3 and sixteen have 1.
        comments.append(QJsonObject{{QStringLiteral("id"), 5000 + i},
                                    {QStringLiteral("comment"), texts.at(i % texts.size()).toString()},
                                    {QStringLiteral("name"), authors.at(i % authors.size())},
                                    {QStringLiteral("status"), i % 4 == 0 ? 2 : (i % 7 == 0 ? 3 : 1)},
                                    {QStringLiteral("postId"), 1201 + i % 3},
                                    {QStringLiteral("rowVersion"), QStringLiteral("1")}});
    }
    // Replaces whatever the loop above stored under this key. The ids from 5000 to 5025 don't
    // raise nextId, which causes no clash because comments have no Create action and ids are
    // looked up within one controller.
    records.insert(QStringLiteral("Comment"), comments);
}

// Copies from the match with the same matchId, overwriting what the record had. With no such match
// the record stays as it is, and other controllers are left alone.
void AdminContentStore::describeMatch(const QString &api, QJsonObject &record) const
{
    if (api != QStringLiteral("MatchPreview"))
        return;
    for (const QJsonValue &match : upcoming) {
        const QJsonObject described = match.toObject();
        if (described.value(QStringLiteral("matchId")) != record.value(QStringLiteral("matchId")))
            continue;
        // A detail that the match lacks is also removed from the record, as inserting an undefined
        // value drops the key.
        for (const char *key : {"title", "league", "kickoffUtc"})
            record.insert(QLatin1String(key), described.value(QLatin1String(key)));
    }
}

// The pointer leads into the stored list, so a change through it changes the store. Hold the state
// lock for as long as it is used, and don't add to or remove from that list meanwhile, as this can
// leave it dangling.
QJsonObject *AdminContentStore::find(const QString &api, qint64 id)
{
    // Looks the key up without creating it; the index operator would add an empty list for an
    // unknown controller.
    auto list = records.find(api);
    if (list == records.end())
        return nullptr;
    for (QJsonObject &record : *list) {
        if (record.value(QStringLiteral("id")).toInteger() == id)
            return &record;
    }
    return nullptr;
}

bool installAdminContentSamples(SampleApi &api, const std::shared_ptr<AdminContentStore> &store, QString *error)
{
    // Read before anything is registered, so a failure here leaves none of this function's actions
    // behind.
    const auto lookups = api.readSample(QStringLiteral("admin/lookups.json"), error);
    if (!lookups)
        return false;
    const QJsonObject lookupSample = lookups->object();
    // The constructor doesn't fill this member. Until it is set, describeMatch finds no match and
    // previews get no title, league or kick-off.
    store->upcoming = lookupSample.value(QStringLiteral("upcomingMatches")).toArray();
    const SampleApi *constApi = &api;

    for (auto it = resourcePermissions().constBegin(); it != resourcePermissions().constEnd(); ++it) {
        // The handlers capture this string by value and use it as their key into the store, which
        // lets the same code serve the different controllers.
        const QString controller = it.key();
        const ResourcePermissions permissions = it.value();

        api.addStaffAction(controller + QStringLiteral("/GetAll"), {permissions.view}, [store, constApi, controller](const RecordedRequest &request) {
            QMutexLocker lock(&constApi->stateLock());
            // A Qt list shares its data until one side changes, so this copy is cheap.
            const QList<QJsonObject> all = store->records.value(controller);
            // Calling codes come whole: the page filters and pages them itself.
            if (controller == QStringLiteral("CountryCallingCode")) {
                QJsonArray list;
                for (const QJsonObject &record : all)
                    list.append(record);
                return DevReply::json(list);
            }
            // Full decoding turns percent-encoded text, Persian included, back into the characters
            // held in the records.
            const QString needle = request.query.queryItemValue(searchKeyOf(controller), QUrl::FullyDecoded).trimmed();
            QList<QJsonObject> found;
            for (const QJsonObject &record : all) {
                if (recordMatches(record, needle))
                    found.append(record);
            }
            const qint64 size = std::clamp<qint64>(queryNumber(request, QStringLiteral("pageCount"), 20), 1, 100);
            const qint64 index = qMax<qint64>(0, queryNumber(request, QStringLiteral("pageIndex"), 0));
            QJsonArray items;
            // Pages count from zero: the 26 comments with pageCount 10 and pageIndex 2 give rows
            // 20 to 25, six items. The total sent beside them counts the matches before paging.
            for (qint64 i = index * size; i < qMin<qint64>(found.size(), (index + 1) * size); ++i)
                items.append(found.at(i));
            return DevReply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), found.size()}});
        });

        api.addStaffAction(controller + QStringLiteral("/Get"), {permissions.view}, [store, constApi, controller](const RecordedRequest &request) {
            QMutexLocker lock(&constApi->stateLock());
            // The record is turned into the reply while the lock is still held, so another request
            // can't change it halfway.
            const QJsonObject *record = store->find(controller, queryNumber(request, QStringLiteral("id"), -1));
            if (!record)
                return DevReply::failure(QStringLiteral("رکورد پیدا نشد."));
            return DevReply::json(*record);
        });

        if (permissions.create > 0) {
            api.addStaffAction(controller + QStringLiteral("/Create"), {permissions.create}, [store, constApi, controller](const RecordedRequest &request) {
                const QJsonObject body = request.jsonBody();
                // Ids are given out by the store; the mere presence of the key is refused, even
                // with a null value.
                if (body.contains(QStringLiteral("id")))
                    return DevReply::failure(QStringLiteral("رکورد تازه شناسه ندارد."));
                QMutexLocker lock(&constApi->stateLock());
                QJsonObject record = storedRecord(body);
                // Taken under the lock, so two creations can't get the same number. The sequence
                // is shared, so ids within one controller may have gaps.
                const qint64 id = store->nextId++;
                record.insert(QStringLiteral("id"), id);
                record.insert(QStringLiteral("rowVersion"), QStringLiteral("1"));
                // Runs after the body is copied, so details from the match win over those the
                // client sent.
                store->describeMatch(controller, record);
                store->records[controller].prepend(record);
                return DevReply::json(id);
            });
        }

        api.addStaffAction(controller + QStringLiteral("/Update"), {permissions.edit}, [store, constApi, controller](const RecordedRequest &request) {
            const QJsonObject body = request.jsonBody();
            QMutexLocker lock(&constApi->stateLock());
            // A missing id becomes -1 and normally ends in the not-found reply below.
            QJsonObject *record = store->find(controller, body.value(QStringLiteral("id")).toInteger(-1));
            if (!record)
                return DevReply::failure(QStringLiteral("رکورد پیدا نشد."));
            // Blocks only on an explicit false; a record without "canEdit" can be edited.
            if (record->value(QStringLiteral("canEdit")) == QJsonValue(false))
                return DevReply::failure(QStringLiteral("زمان ویرایش گذشته است."));
            const QString version = record->value(QStringLiteral("rowVersion")).toString();
            // The version is compared when the client sends one; a body without it is applied to
            // whatever version is stored.
            if (body.contains(QStringLiteral("rowVersion")) && body.value(QStringLiteral("rowVersion")).toString() != version)
                return DevReply::failure(QStringLiteral("این رکورد در این فاصله تغییر کرده است."));
            QJsonObject updated = storedRecord(body);
            // The body replaces the record as a whole, so a member it omits is lost. These four
            // are carried over when left out, which keeps an edit from unlocking a survey or
            // resetting a comment's status.
            for (const char *kept : {"isLocked", "status", "league", "kickoffUtc"}) {
                if (!updated.contains(QLatin1String(kept)) && record->contains(QLatin1String(kept)))
                    updated.insert(QLatin1String(kept), record->value(QLatin1String(kept)));
            }
            // Counts on from the stored version and not from the body: "1" becomes "2", and a
            // later update that still sends "1" is refused.
            updated.insert(QStringLiteral("rowVersion"), QString::number(version.toLongLong() + 1));
            // Has to follow the carry-over above. When matchId has changed, the league and
            // kick-off just kept belong to the old match and are overwritten here.
            store->describeMatch(controller, updated);
            *record = updated;
            return DevReply::json(true);
        });

        if (permissions.remove > 0) {
            api.addStaffAction(controller + QStringLiteral("/Delete"), {permissions.remove}, [store, constApi, controller](const RecordedRequest &request) {
                // Calling codes are deleted with DELETE and the id in the query.
                const bool byQuery = controller == QStringLiteral("CountryCallingCode");
                // True when exactly one side holds, so it refuses a calling code sent with another
                // method as well as another resource sent with DELETE.
                if (byQuery != (request.method == "DELETE"))
                    return DevReply::raw(405, "method not allowed", "text/plain");
                const QJsonObject body = request.jsonBody();
                const qint64 id = byQuery ? queryNumber(request, QStringLiteral("id"), -1)
                                          : body.value(QStringLiteral("id")).toInteger(-1);
                QMutexLocker lock(&constApi->stateLock());
                // A reference, not a copy, so the removal below reaches the store.
                QList<QJsonObject> &list = store->records[controller];
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (list.at(i).value(QStringLiteral("id")).toInteger() != id)
                        continue;
                    // Tested before the version, so a protected record gives the same answer for a
                    // stale request. The reply is a successful one that carries false, unlike the
                    // failures below.
                    if (list.at(i).value(QStringLiteral("protected")) == QJsonValue(true))
                        return DevReply::json(false);
                    if (body.contains(QStringLiteral("rowVersion"))
                        && body.value(QStringLiteral("rowVersion")) != list.at(i).value(QStringLiteral("rowVersion")))
                        return DevReply::failure(QStringLiteral("این رکورد در این فاصله تغییر کرده است."));
                    // Returning straight afterwards matters, because the following rows have moved
                    // down by one and the index no longer fits.
                    list.removeAt(i);
                    return DevReply::json(true);
                }
                return DevReply::failure(QStringLiteral("رکورد پیدا نشد."));
            });
        }
    }

    api.addStaffAction(QStringLiteral("Comment/ChangeStatus"), {1029}, [store, constApi](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const qint64 status = body.value(QStringLiteral("status")).toInteger(-1);
        // A missing status becomes -1 and is refused. Status 1 is refused too, so a decided
        // comment can't be put back to it through this action.
        if (status != 2 && status != 3)
            return DevReply::failure(QStringLiteral("وضعیت معتبر نیست."));
        QMutexLocker lock(&constApi->stateLock());
        QJsonObject *comment = store->find(QStringLiteral("Comment"), body.value(QStringLiteral("id")).toInteger(-1));
        if (!comment)
            return DevReply::failure(QStringLiteral("دیدگاه پیدا نشد."));
        // The rowVersion stays the same, so an edit form opened before the decision can still be
        // saved; Update then keeps this status if the form doesn't send one.
        comment->insert(QStringLiteral("status"), status);
        return DevReply::json(true);
    });

    api.addStaffAction(QStringLiteral("Survey/ChangeStatus"), {1054}, [store, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        QJsonObject *survey = store->find(QStringLiteral("Survey"), request.jsonBody().value(QStringLiteral("id")).toInteger(-1));
        if (!survey)
            return DevReply::failure(QStringLiteral("پرسش‌نامه پیدا نشد."));
        // A toggle: the body gives just the id, and a second call undoes the first. A survey
        // without the member counts as unlocked, so its first call locks it.
        const bool locked = survey->value(QStringLiteral("isLocked")).toBool();
        survey->insert(QStringLiteral("isLocked"), !locked);
        return DevReply::json(true);
    });

    // The lookups the forms pick from.
    auto titledRows = [store](const QString &controller) {
        // Takes no lock itself; a caller must already hold the state lock while the rows are
        // gathered.
        QJsonArray rows;
        for (const QJsonObject &record : store->records.value(controller))
            rows.append(QJsonObject{{QStringLiteral("id"), record.value(QStringLiteral("id"))},
                                    {QStringLiteral("title"), record.value(QStringLiteral("title"))}});
        return rows;
    };
    api.addStaffAction(QStringLiteral("DynamicForm/GetAllLookup"), {1071}, [constApi, titledRows](const RecordedRequest &) {
        QMutexLocker lock(&constApi->stateLock());
        // This lookup wraps its rows in "items", while the survey lookup below answers with the
        // bare array.
        return DevReply::json(QJsonObject{{QStringLiteral("items"), titledRows(QStringLiteral("DynamicForm"))}});
    });
    api.addStaffAction(QStringLiteral("Survey/GetAllLookup"), {1052}, [constApi, titledRows](const RecordedRequest &) {
        QMutexLocker lock(&constApi->stateLock());
        return DevReply::json(titledRows(QStringLiteral("Survey")));
    });
    // The handler captures its own copy, which doesn't change after installation, so it answers
    // without the state lock.
    const QJsonArray upcoming = lookupSample.value(QStringLiteral("upcomingMatches")).toArray();
    api.addStaffAction(QStringLiteral("MatchPreview/GetUpcoming"), {1134}, [upcoming](const RecordedRequest &) {
        return DevReply::json(upcoming);
    });
    const QJsonArray handlers = lookupSample.value(QStringLiteral("botHandlers")).toArray();
    // The bots' settings section picks from these: its viewers and editors only.
    api.addStaffAction(QStringLiteral("Setting/GetBotHandlerOptions"), {1076, 1077}, [handlers](const RecordedRequest &) {
        return DevReply::json(QJsonObject{{QStringLiteral("items"), handlers}});
    });
    // Past the reading of the lookups nothing here reports a failure, so the caller goes on to the
    // next group.
    return true;
}

} // namespace korvath::devserver

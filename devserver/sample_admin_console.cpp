// Demo behaviour of the console's own services: clearing the cache, entry announcements
// (create and update applied once per "requestId"), and the web-push centre (audience in both
// forms, ready-made destinations, one queued event per "requestId"). Every action checks the
// permissions its page names.
#include "sample_admin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace korvath::devserver {

namespace {

// 401 without a valid token, 403 unless the token holds 1000 or one of the permissions.
std::optional<DevReply> consoleAuthorize(const SampleApi &api, const RecordedRequest &request, std::initializer_list<qint64> any)
{
    // A reply from authorize is a refusal and goes out unchanged. Past this point the code relies
    // on claims having been filled, since it is dereferenced without a check.
    std::optional<DevTokens::Claims> claims;
    if (auto refused = api.tokens().authorize(request, std::nullopt, &claims))
        return refused;
    // Tested before the list, so a token holding 1000 passes whatever the caller asks for, even
    // with an empty list.
    if (claims->permissions.contains(1000))
        return std::nullopt;
    for (qint64 permission : any) {
        if (claims->permissions.contains(permission))
            return std::nullopt;
    }
    // Reached when no listed permission is held; an empty list therefore ends here for a token
    // without 1000.
    return DevReply::empty(403);
}

// Falls back when the parameter is missing, empty, not a whole number or too large for 64 bits:
// "pageCount=abc" gives the caller's default. A negative number parses and is returned as it is,
// so callers limit the range themselves.
qint64 consoleNumber(const RecordedRequest &request, const QString &key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = request.query.queryItemValue(key).toLongLong(&ok);
    return ok ? value : fallback;
}

// One instance is shared by the handlers through a shared_ptr. The announcements, both request
// maps and both counters change while serving and need the state lock; the subscribers and targets
// are filled at installation and only read afterwards.
struct ConsoleState
{
    QList<QJsonObject> announcements;
    // Create and Update share this map, so a requestId used by one is also taken for the other.
    // Refused requests are not entered.
    QHash<QString, qint64> appliedRequests;       // announcement requestId → id
    QHash<QString, QString> queuedRequests;       // push requestId → eventId
    QJsonArray subscribers;
    QJsonObject targets;
    // Kept above the ids loaded from the sample, so a created announcement can't reuse one of
    // them.
    qint64 nextAnnouncement = 1;
    // Number of the next queued event; it moves on only for a requestId not seen before.
    qint64 nextEvent = 90001;
};

// Builds a record from a fixed set of members, so other keys in the body are dropped. A listed
// member missing from the body stays missing, because inserting an undefined value leaves no key.
// The id, version and published flag come from the arguments, which keeps an editor's body from
// publishing a record.
QJsonObject announcementFrom(const QJsonObject &body, qint64 id, const QString &version, bool published)
{
    QJsonObject record;
    for (const char *key : {"title", "html", "startsUtc", "endsUtc", "platforms", "size", "priority", "showOnce"})
        record.insert(QLatin1String(key), body.value(QLatin1String(key)));
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("rowVersion"), version);
    record.insert(QStringLiteral("published"), published);
    return record;
}

// The announcement body as the editor must send it: a title, an ordered window, known codes.
std::optional<QString> announcementProblem(const QJsonObject &body)
{
    // Only the length is tested, in UTF-16 units. A missing or non-string value reads as empty
    // text and is refused.
    if (body.value(QStringLiteral("requestId")).toString().size() != 36)
        return QStringLiteral("شناسهٔ درخواست معتبر نیست.");
    if (body.value(QStringLiteral("title")).toString().trimmed().isEmpty())
        return QStringLiteral("عنوان پیام لازم است.");
    // Missing or unreadable text gives an invalid date, which the next test refuses. The window
    // must have a length: an end equal to the start is refused too.
    const QDateTime starts = QDateTime::fromString(body.value(QStringLiteral("startsUtc")).toString(), Qt::ISODateWithMs);
    const QDateTime ends = QDateTime::fromString(body.value(QStringLiteral("endsUtc")).toString(), Qt::ISODateWithMs);
    if (!starts.isValid() || !ends.isValid() || ends <= starts)
        return QStringLiteral("بازهٔ نمایش معتبر نیست.");
    return std::nullopt;
}

} // namespace

// Copies the sample into one ConsoleState and registers handlers that hold it, so the state lives
// as long as they do.
bool installAdminConsoleSamples(SampleApi &api, const QJsonObject &sample, QString *)
{
    auto state = std::make_shared<ConsoleState>();
    for (const QJsonValue &item : sample.value(QStringLiteral("announcements")).toArray()) {
        QJsonObject record = item.toObject();
        // Versions are strings here and in the comparisons below, so sample rows start at the same
        // "1" as created ones.
        record.insert(QStringLiteral("rowVersion"), QStringLiteral("1"));
        // Ends one above the highest sample id in whatever order the rows come: ids 3, 7 and 5
        // give 8, and an empty sample leaves 1.
        state->nextAnnouncement = qMax(state->nextAnnouncement, record.value(QStringLiteral("id")).toInteger() + 1);
        state->announcements.append(record);
    }
    state->subscribers = sample.value(QStringLiteral("subscribers")).toArray();
    state->targets = sample.value(QStringLiteral("pushTargets")).toObject();
    // Handlers keep this raw pointer to reach the lock and the tokens, so the SampleApi has to
    // outlive them.
    const SampleApi *constApi = &api;

    api.addStaffAction(QStringLiteral("Cache/DeleteAll"), {}, [](const RecordedRequest &) {
        return DevReply::json(true);
    });

    api.addStaffAction(QStringLiteral("EntryAnnouncement/GetAll"), {1151, 1152, 1153, 1154, 1155}, [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> found;
        const qint64 id = consoleNumber(request, QStringLiteral("id"), -1);
        const QString search = request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
        for (const QJsonObject &record : std::as_const(state->announcements)) {
            // An id of zero or more takes precedence and the search text is then ignored.
            // Otherwise the title is matched with case respected, and an empty search matches
            // every row.
            if (id >= 0 ? record.value(QStringLiteral("id")).toInteger() == id
                        : record.value(QStringLiteral("title")).toString().contains(search))
                found.append(record);
        }
        // The lower limit of 1 keeps a page from being empty by request, and the upper limit of
        // 100 bounds the reply.
        const qint64 size = std::clamp<qint64>(consoleNumber(request, QStringLiteral("pageCount"), 20), 1, 100);
        const qint64 index = qMax<qint64>(0, consoleNumber(request, QStringLiteral("pageIndex"), 0));
        QJsonArray items;
        // With 45 rows found, pageCount 20 and pageIndex 2, i runs from 40 to 44 and the page has
        // five items, while totalCount stays 45. An index past the end gives an empty list, not a
        // failure.
        for (qint64 i = index * size; i < qMin<qint64>(found.size(), (index + 1) * size); ++i)
            items.append(found.at(i));
        return DevReply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), found.size()}});
    });

    api.addStaffAction(QStringLiteral("EntryAnnouncement/Statistics"), {1155}, [](const RecordedRequest &request) {
        const qint64 id = consoleNumber(request, QStringLiteral("id"), -1);
        // Figures are worked out from the id, so they differ between announcements yet repeat on
        // each call: id 3 gives 1311 views, 833 unique viewers and 15 suppressions.
        return DevReply::json(QJsonObject{{QStringLiteral("views"), 1200 + id * 37},
                                          {QStringLiteral("uniqueViewers"), 800 + id * 11},
                                          {QStringLiteral("suppressions"), id * 5}});
    });

    // Publish and delete carry the row's version; a stale one is refused.
    for (const QString &action : {QStringLiteral("Publish"), QStringLiteral("Delete")}) {
        // Captured by value below, because the handler runs long after this loop has ended.
        const bool remove = action == QStringLiteral("Delete");
        api.addStaffAction(QStringLiteral("EntryAnnouncement/") + action, {remove ? 1153 : 1154}, [state, constApi, remove](const RecordedRequest &request) {
            const QJsonObject body = request.jsonBody();
            QMutexLocker lock(&constApi->stateLock());
            // An index is used because removal needs the position. Both changes return at once, so
            // the loop doesn't go on over a shortened list.
            for (qsizetype i = 0; i < state->announcements.size(); ++i) {
                QJsonObject &record = state->announcements[i];
                // JSON values are compared with their type, so the id must arrive as a number; the
                // text "7" doesn't match the number 7.
                if (record.value(QStringLiteral("id")) != body.value(QStringLiteral("id")))
                    continue;
                // A body without rowVersion is refused as well, since an undefined value differs
                // from the stored string.
                if (record.value(QStringLiteral("rowVersion")) != body.value(QStringLiteral("rowVersion")))
                    return DevReply::failure(QStringLiteral("این پیام در این فاصله تغییر کرده است."));
                if (remove) {
                    // The record reference above is dead after this call and must not be used
                    // again.
                    state->announcements.removeAt(i);
                } else {
                    // The body states the wanted value, it isn't a toggle; leaving "published" out
                    // unpublishes the announcement.
                    record.insert(QStringLiteral("published"), body.value(QStringLiteral("published")).toBool());
                    // Moving from "1" to "2" makes a second request that still carries "1" fail
                    // the check above.
                    record.insert(QStringLiteral("rowVersion"),
                                  QString::number(record.value(QStringLiteral("rowVersion")).toString().toLongLong() + 1));
                }
                return DevReply::json(true);
            }
            return DevReply::failure(QStringLiteral("پیام پیدا نشد."));
        });
    }

    // Either writer may preview; which one the record needs is known from the body.
    api.addStaffAction(QStringLiteral("EntryAnnouncement/Preview"), {1151, 1152}, [constApi](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        // The registration lets either permission in, so the exact one is checked here: a positive
        // id means an existing record and needs 1152, while zero or no id needs 1151.
        if (auto refused = consoleAuthorize(*constApi, request, {body.value(QStringLiteral("id")).toInteger() > 0 ? 1152 : 1151}))
            return *refused;
        if (auto problem = announcementProblem(body))
            return DevReply::failure(*problem);
        // Nothing is stored, so no lock is taken. The empty version and the false flag mark a
        // draft that isn't in the list.
        return DevReply::json(announcementFrom(body, body.value(QStringLiteral("id")).toInteger(), QString(), false));
    });
    for (const QString &action : {QStringLiteral("Create"), QStringLiteral("Update")}) {
        const bool create = action == QStringLiteral("Create");
        api.addStaffAction(QStringLiteral("EntryAnnouncement/") + action, {create ? 1151 : 1152}, [state, constApi, create](const RecordedRequest &request) {
            const QJsonObject body = request.jsonBody();
            // Looks at the body alone and so runs before the lock. A refused body leaves its
            // requestId free to be sent again.
            if (auto problem = announcementProblem(body))
                return DevReply::failure(*problem);
            // Held from the requestId lookup to the insert, so two copies of a request arriving
            // together can't both be applied.
            QMutexLocker lock(&constApi->stateLock());
            // A repeated request is applied once.
            const QString requestId = body.value(QStringLiteral("requestId")).toString();
            // Comes before the version check on purpose: a repeated update carries the old
            // rowVersion and would otherwise be refused as stale. The reply is the id from the
            // first time and the new body is ignored.
            if (state->appliedRequests.contains(requestId))
                return DevReply::json(state->appliedRequests.value(requestId));
            if (create) {
                const qint64 id = state->nextAnnouncement++;
                // Added at the front to keep the list newest first, and unpublished until Publish
                // is called.
                state->announcements.prepend(announcementFrom(body, id, QStringLiteral("1"), false));
                state->appliedRequests.insert(requestId, id);
                return DevReply::json(id);
            }
            for (QJsonObject &record : state->announcements) {
                if (record.value(QStringLiteral("id")) != body.value(QStringLiteral("id")))
                    continue;
                if (record.value(QStringLiteral("rowVersion")) != body.value(QStringLiteral("rowVersion")))
                    return DevReply::failure(QStringLiteral("این پیام در این فاصله تغییر کرده است."));
                const qint64 version = record.value(QStringLiteral("rowVersion")).toString().toLongLong() + 1;
                // The old record's id and published flag are read before the assignment replaces
                // it as a whole, so an edit keeps the publication state.
                record = announcementFrom(body, record.value(QStringLiteral("id")).toInteger(), QString::number(version),
                                          record.value(QStringLiteral("published")).toBool());
                // Recorded only after the change is made, so an unknown id or a stale version can
                // be retried with the same requestId.
                state->appliedRequests.insert(requestId, record.value(QStringLiteral("id")).toInteger());
                return DevReply::json(record.value(QStringLiteral("id")));
            }
            return DevReply::failure(QStringLiteral("پیام پیدا نشد."));
        });
    }

    // The audience: a count for the centre, or (with "search") one section of subscribers for
    // the recipient lookup, newest first, sections of five.
    api.addStaffAction(QStringLiteral("WebPushAdmin/GetAudience"), {1103, 1139, 1140}, [state](const RecordedRequest &request) {
        // A set of bits, 1 and 2, with 3 meaning both. A missing parameter becomes 0 and is
        // refused.
        const qint64 platforms = consoleNumber(request, QStringLiteral("platforms"), 0);
        if (platforms < 1 || platforms > 3)
            return DevReply::failure(QStringLiteral("مقصد معتبر نیست."));
        QList<QJsonObject> matching;
        for (const QJsonValue &item : std::as_const(state->subscribers)) {
            const QJsonObject row = item.toObject();
            // Any channel other than 2, including a missing one, counts as 1, so a row belongs to
            // exactly one platform.
            const int channel = row.value(QStringLiteral("channel")).toInt() == 2 ? 2 : 1;
            if (platforms & channel)
                matching.append(row);
        }
        // The presence of the parameter decides the form of the reply, not its text: "search="
        // with nothing after it still asks for the list.
        if (!request.query.hasQueryItem(QStringLiteral("search"))) {
            // Android delivery is not configured on the stand-in.
            return DevReply::json(QJsonObject{{QStringLiteral("totalActive"), matching.size()},
                                              {QStringLiteral("ready"), platforms == 1 || platforms == 3}});
        }
        const QString search = request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
        // Without beforeId the limit is the largest 64-bit number, so the first section starts at
        // the top.
        const qint64 before = consoleNumber(request, QStringLiteral("beforeId"), std::numeric_limits<qint64>::max());
        QJsonArray items;
        std::optional<qint64> next;
        for (const QJsonObject &row : std::as_const(matching)) {
            const qint64 id = row.value(QStringLiteral("id")).toInteger();
            // Joining the three members lets one search box find a user name, a device or an id.
            const QString haystack = row.value(QStringLiteral("userName")).toString() + u' '
                + row.value(QStringLiteral("device")).toString() + u' ' + QString::number(id);
            if (id >= before || !haystack.contains(search, Qt::CaseInsensitive))
                continue;
            // Only a sixth match sets next, so exactly five matches end the list. Matching ids 12,
            // 11, 9, 8, 7 and 4 give the first five with nextId 7; beforeId 7 then returns 4. This
            // needs the sample rows in falling id order.
            if (items.size() == 5) {
                next = items.last().toObject().value(QStringLiteral("id")).toInteger();
                break;
            }
            items.append(row);
        }
        QJsonObject reply{{QStringLiteral("items"), items}};
        // A missing nextId tells the client that there is no further section.
        if (next)
            reply.insert(QStringLiteral("nextId"), *next);
        return DevReply::json(reply);
    });

    api.addStaffAction(QStringLiteral("WebPushAdmin/GetTarget"), {1103, 1139, 1140}, [state](const RecordedRequest &request) {
        const QString kind = request.query.queryItemValue(QStringLiteral("kind"));
        // The kind must equal a key of the sample's targets exactly, case included.
        if (!state->targets.contains(kind))
            return DevReply::failure(QStringLiteral("مقصد اعلان معتبر نیست."));
        return DevReply::json(state->targets.value(kind));
    });

    // A sender of either platform gets as far as the body; the body's platforms then need their own.
    api.addStaffAction(QStringLiteral("WebPushAdmin/QueueManualWebPush"), {1103, 1140}, [state, constApi](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const qint64 platforms = body.value(QStringLiteral("platforms")).toInteger();
        // Must come before the permission checks: with 0 neither bit is set and both of them would
        // be skipped.
        if (platforms < 1 || platforms > 3)
            return DevReply::failure(QStringLiteral("مقصد معتبر نیست."));
        // Every platform of the set needs its own sending permission.
        if ((platforms & 1) != 0)
            if (auto refused = consoleAuthorize(*constApi, request, {1103}))
                return *refused;
        // A request for 3 passes both checks, so it needs 1103 and 1140 together, or 1000.
        if ((platforms & 2) != 0)
            if (auto refused = consoleAuthorize(*constApi, request, {1140}))
                return *refused;
        const QString path = body.value(QStringLiteral("path")).toString();
        // Keeps the destination on the site itself: browsers read a leading double slash as the
        // start of a host name and treat a backslash like a slash.
        if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) || path.contains(u'\\'))
            return DevReply::failure(QStringLiteral("مسیر مقصد معتبر نیست."));
        const QString requestId = body.value(QStringLiteral("requestId")).toString();
        if (requestId.size() != 36)
            return DevReply::failure(QStringLiteral("شناسهٔ درخواست معتبر نیست."));
        QMutexLocker lock(&constApi->stateLock());
        // An unknown requestId gives an empty string, which no stored event has, so empty means
        // not queued yet. The first request gets "90001", a repeat of it gets "90001" again, and a
        // different one gets "90002".
        QString eventId = state->queuedRequests.value(requestId);
        if (eventId.isEmpty()) {
            eventId = QString::number(state->nextEvent++);
            state->queuedRequests.insert(requestId, eventId);
        }
        return DevReply::json(QJsonObject{{QStringLiteral("eventId"), eventId}});
    });
    return true;
}

} // namespace korvath::devserver

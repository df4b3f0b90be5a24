/*
 * Serves a small news store kept in memory behind one handler. The constructor registers a route
 * per action and the destructor clears them; each request enters handle(), which answers the
 * public lists first, then checks the token, then runs the staff action. Items, settings, targets,
 * applied request ids and claims share m_mutex, so setters and getters may run beside requests.
 * Saves rest on two guards: a request id replays its first result, and a row version refuses edits
 * made from an outdated copy.
 */
#include "dev_vantra.h"

#include <QDateTime>

namespace korvath::devserver {

namespace {

const QString vantraPrefix = QStringLiteral("/api/v1.0/VantraVesk/");
// An action needs its name here to get a route, a branch in handle(), and for staff use an entry
// in vantraPermissions(); a staff action without that entry demands permission 1000.
const char *const vantraActions[] = {"GetRecent", "GetArchive", "GetAll", "Create", "Update", "Publish",
                                     "GetSettings", "UpdateSettings", "GetTargets", "ClaimImmediateDispatch"};

// The staff actions and the permission each needs; the others are public.
const QHash<QString, qint64> &vantraPermissions()
{
    static const QHash<QString, qint64> permissions{
        {QStringLiteral("GetAll"), 1144}, {QStringLiteral("Create"), 1145}, {QStringLiteral("Update"), 1146},
        {QStringLiteral("Publish"), 1147}, {QStringLiteral("GetTargets"), 1148},
        {QStringLiteral("ClaimImmediateDispatch"), 1148}, {QStringLiteral("GetSettings"), 1144},
        {QStringLiteral("UpdateSettings"), 1149}};
    return permissions;
}

// An item without a status, or with null, counts as published. Otherwise only 2 does, the value
// Publish writes; it writes 1 to withdraw an item.
bool vantraPublished(const QJsonObject &item)
{
    const QJsonValue status = item.value(QStringLiteral("status"));
    return status.isUndefined() || status.isNull() || status.toInt() == 2;
}

// Pages count from 0: with 45 items and count 20, index 1 gives items 20 to 39, index 2 gives 40
// to 44, and index 3 gives an empty page.
QJsonArray vantraPage(const QList<QJsonObject> &items, int index, int count)
{
    QJsonArray page;
    for (int i = index * count; i < qMin<qsizetype>(items.size(), qint64(index + 1) * count); ++i)
        page.append(items.at(i));
    return page;
}

} // namespace

DevVantra::DevVantra(DevServer &server, const DevTokens &tokens) : m_server(server), m_tokens(tokens)
{
    // Set before any route exists, so no request can reach the object without settings and no lock
    // is needed.
    m_settings = QJsonObject{{QStringLiteral("maximumTextCharacters"), 300},
                             {QStringLiteral("recentItemsCount"), 10},
                             {QStringLiteral("sendImmediatelyWhenTelegramAvailable"), false}};
    for (const char *action : vantraActions)
        server.route("*", vantraPrefix + QLatin1StringView(action), [this](const RecordedRequest &request) { return handle(request); });
    for (auto it = vantraPermissions().constBegin(); it != vantraPermissions().constEnd(); ++it)
        server.addStaffRoute(vantraPrefix + it.key(), {it.value()});
}

// The handlers capture this, so each path gets an empty handler before the object goes. The server
// is used here and must therefore outlive it.
DevVantra::~DevVantra()
{
    for (const char *action : vantraActions)
        m_server.route("*", vantraPrefix + QLatin1StringView(action), {});
    for (auto it = vantraPermissions().constBegin(); it != vantraPermissions().constEnd(); ++it)
        m_server.removeStaffRoute(vantraPrefix + it.key());
}

void DevVantra::setItems(const QJsonArray &items)
{
    QMutexLocker lock(&m_mutex);
    m_items = items;
    // The next id only grows: ids 5 and 9 make it at least 10, and a later, smaller list does not
    // lower it, so Create does not hand out an id seen before.
    for (const QJsonValue &item : items)
        m_nextId = qMax(m_nextId, item.toObject().value(QStringLiteral("id")).toInteger() + 1);
}

void DevVantra::setSettings(const QJsonObject &settings)
{
    QMutexLocker lock(&m_mutex);
    m_settings = settings;
}

void DevVantra::setTargets(const QJsonArray &targets)
{
    QMutexLocker lock(&m_mutex);
    m_targets = targets;
}

// Takes no lock itself: the setters called below lock m_mutex, which is not recursive, so holding
// it here would deadlock.
void DevVantra::loadSample(const QJsonObject &sample)
{
    // Publication times run back from now, so the demo's strip always looks fresh.
    QJsonArray items;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue &value : sample.value(QStringLiteral("items")).toArray()) {
        QJsonObject item = value.toObject();
        // take() also removes the key, so it is never served. 90 becomes a time 5400 seconds ago;
        // a missing value means now.
        const qint64 minutesAgo = item.take(QStringLiteral("minutesAgo")).toInteger();
        item.insert(QStringLiteral("publishedUtc"), now.addSecs(-60 * minutesAgo).toString(Qt::ISODate));
        // m_version starts at 1 and is raised before use, so the first save yields v2 and differs
        // from this.
        item.insert(QStringLiteral("rowVersion"), QStringLiteral("v1"));
        items.append(item);
    }
    setItems(items);
    // Settings stay as they were when the sample has none, while targets are replaced even then,
    // by an empty list.
    if (sample.value(QStringLiteral("settings")).isObject())
        setSettings(sample.value(QStringLiteral("settings")).toObject());
    setTargets(sample.value(QStringLiteral("targets")).toArray());
}

// The copy is made while the lock is held, so the caller can read it without locking and later
// changes do not show in it.
QJsonArray DevVantra::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

QJsonObject DevVantra::settings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

QSet<qint64> DevVantra::claimed() const
{
    QMutexLocker lock(&m_mutex);
    return m_claimed;
}

DevReply DevVantra::handle(const RecordedRequest &request)
{
    const QString action = request.path.mid(vantraPrefix.size());
    // Falls back when the parameter is missing or not a number. A negative number parses, so the
    // callers clamp the result.
    const auto page = [&request](const char *name, int fallback) {
        bool ok = false;
        const int value = request.query.queryItemValue(QString::fromLatin1(name)).toInt(&ok);
        return ok ? value : fallback;
    };
    // The public lists.
    if (action == QStringLiteral("GetRecent") || action == QStringLiteral("GetArchive")) {
        QMutexLocker lock(&m_mutex);
        QList<QJsonObject> published;
        for (const QJsonValue &item : std::as_const(m_items)) {
            if (vantraPublished(item.toObject()))
                published.append(item.toObject());
        }
        if (action == QStringLiteral("GetRecent")) {
            const int count = m_settings.value(QStringLiteral("recentItemsCount")).toInt(10);
            // The setting is stored as given and bounded only here: 0 shows one item, 100 shows
            // 30.
            return DevReply::json(QJsonObject{{QStringLiteral("items"), vantraPage(published, 0, qBound(1, count, 30))}});
        }
        const int index = qMax(0, page("pageIndex", 0));
        const int count = qBound(1, page("pageCount", 20), 50);
        return DevReply::json(QJsonObject{{QStringLiteral("items"), vantraPage(published, index, count)},
                                          {QStringLiteral("totalCount"), published.size()}});
    }

    // Runs before the body is parsed and the lock taken, so a refused request touches no state.
    if (const auto refused = m_tokens.authorize(request, vantraPermissions().value(action, 1000)))
        return *refused;
    const QJsonObject body = request.jsonBody();
    // Held until the return, so each check below and the write that depends on it form one step
    // for concurrent requests.
    QMutexLocker lock(&m_mutex);
    if (action == QStringLiteral("GetAll")) {
        const QString search = request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
        const bool byId = request.query.hasQueryItem(QStringLiteral("id"));
        const qint64 id = request.query.queryItemValue(QStringLiteral("id")).toLongLong();
        QList<QJsonObject> matching;
        for (const QJsonValue &value : std::as_const(m_items)) {
            const QJsonObject item = value.toObject();
            if (byId && item.value(QStringLiteral("id")).toInteger() != id)
                continue;
            // The match is case-sensitive, in text or title; a search of blanks was trimmed to
            // empty and filters nothing.
            if (!search.isEmpty() && !item.value(QStringLiteral("text")).toString().contains(search)
                && !item.value(QStringLiteral("title")).toString().contains(search))
                continue;
            matching.append(item);
        }
        // A lookup by id ignores pageIndex, since its match would otherwise fall outside any later
        // page.
        const int index = byId ? 0 : qMax(0, page("pageIndex", 0));
        const int count = qBound(1, page("pageCount", 20), 50);
        return DevReply::json(QJsonObject{{QStringLiteral("items"), vantraPage(matching, index, count)},
                                          {QStringLiteral("hasMore"), qint64(index + 1) * count < matching.size()}});
    }
    if (action == QStringLiteral("Create") || action == QStringLiteral("Update")) {
        const QString requestId = body.value(QStringLiteral("requestId")).toString();
        if (requestId.isEmpty())
            return DevReply::failure(QStringLiteral("شناسهٔ درخواست لازم است."));
        // Must precede the row version check: a repeated Update still carries the old version,
        // which its first run replaced, and would be refused instead of getting the saved item
        // back.
        if (m_applied.contains(requestId))
            return DevReply::json(m_applied.value(requestId));
        const qint64 id = body.value(QStringLiteral("id")).toInteger();
        qsizetype at = -1;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).toObject().value(QStringLiteral("id")).toInteger() == id)
                at = i;
        }
        // The client must send back the version it read. Testing at first keeps a missing item
        // from being indexed with -1.
        if (action == QStringLiteral("Update")
            && (at < 0 || m_items.at(at).toObject().value(QStringLiteral("rowVersion")).toString()
                              != body.value(QStringLiteral("rowVersion")).toString()))
            return DevReply::failure(QStringLiteral("این خبر در جای دیگری تغییر کرده است؛ فهرست را تازه کنید."));
        // Update starts from the stored item, so id and publishedUtc survive the save.
        QJsonObject item = action == QStringLiteral("Update") ? m_items.at(at).toObject() : QJsonObject();
        if (action == QStringLiteral("Create")) {
            item.insert(QStringLiteral("id"), m_nextId++);
            item.insert(QStringLiteral("publishedUtc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        }
        // A key absent from the body yields an undefined value, and inserting that removes the
        // key. An update must therefore send all four; without status the item counts as
        // published.
        for (const char *key : {"title", "text", "imageUrl", "status"})
            item.insert(QString::fromLatin1(key), body.value(QString::fromLatin1(key)));
        QJsonArray tags;
        for (const QJsonValue &tag : body.value(QStringLiteral("hashtagIds")).toArray())
            tags.append(QJsonObject{{QStringLiteral("id"), tag}, {QStringLiteral("title"), QStringLiteral("هشتگ_%1").arg(tag.toInteger())}});
        item.insert(QStringLiteral("hashtags"), tags);
        // One counter serves all items, so no two saves share a version.
        item.insert(QStringLiteral("rowVersion"), QStringLiteral("v%1").arg(++m_version));
        if (at < 0)
            m_items.prepend(item);
        else
            m_items.replace(at, item);
        // Only successful saves are remembered; a refused request can be sent again under the same
        // id.
        m_applied.insert(requestId, item);
        return DevReply::json(item);
    }
    if (action == QStringLiteral("Publish")) {
        const qint64 id = body.value(QStringLiteral("id")).toInteger();
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            QJsonObject item = m_items.at(i).toObject();
            if (item.value(QStringLiteral("id")).toInteger() != id)
                continue;
            // Publish has no request id, so repeating it with the old version is refused after the
            // first success.
            if (item.value(QStringLiteral("rowVersion")).toString() != body.value(QStringLiteral("rowVersion")).toString())
                return DevReply::failure(QStringLiteral("این خبر در جای دیگری تغییر کرده است؛ فهرست را تازه کنید."));
            item.insert(QStringLiteral("status"), body.value(QStringLiteral("published")).toBool() ? 2 : 1);
            item.insert(QStringLiteral("rowVersion"), QStringLiteral("v%1").arg(++m_version));
            m_items.replace(i, item);
            return DevReply::json(item);
        }
        return DevReply::failure(QStringLiteral("خبر پیدا نشد."));
    }
    if (action == QStringLiteral("GetSettings"))
        return DevReply::json(m_settings);
    if (action == QStringLiteral("UpdateSettings")) {
        m_settings = body.value(QStringLiteral("settings")).toObject();
        return DevReply::json(true);
    }
    if (action == QStringLiteral("GetTargets"))
        return DevReply::json(m_targets);
    if (action == QStringLiteral("ClaimImmediateDispatch")) {
        const qint64 id = body.value(QStringLiteral("id")).toInteger();
        // Read before the insert: the first claim of id 7 answers true, the next ones false.
        const bool granted = !m_claimed.contains(id);
        m_claimed.insert(id);
        return DevReply::json(granted);
    }
    // Every name in vantraActions returns earlier, so this answers a name added there without a
    // branch.
    return DevReply::raw(404, "not found", "text/plain");
}

} // namespace korvath::devserver

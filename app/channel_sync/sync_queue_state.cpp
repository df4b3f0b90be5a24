/*
 * Events are appended page by page into parallel lists, where one index finds both the raw JSON
 * and the few values read from it once, and are then grouped into rows. Rows and batches derive
 * from the same group key, so an album stays whole in both. The selection holds event ids rather
 * than indexes, so it survives a regrouping, and an event without a whole-number id can appear in
 * a row but is not selected or batched.
 */
#include "channel_sync/sync_queue_state.h"

#include "core/net/sync_error.h"
#include "core/text/json_values.h"

#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int queueBatchSize = 100;

QString queueTextOf(const QJsonValue &value)
{
    return jsonTextForm(value);
}

bool hasPreview(const QJsonObject &event)
{
    const QJsonValue preview = event.value(u"preview"_s);
    return preview.isString() && !preview.toString().trimmed().isEmpty();
}

} // namespace

void SyncQueueState::clear()
{
    m_items.clear();
    m_entries.clear();
    m_albums.clear();
    m_sources.clear();
    m_ids.clear();
    m_rows.clear();
    m_rowOf.clear();
    m_selected.clear();
}

std::optional<qint64> SyncQueueState::idOf(const QJsonObject &event)
{
    return jsonWholeNumber(event.value(u"id"_s));
}

// Only the new events are grouped unless an album record reaches back. If message 7 was loaded
// without a group and a later event of 7 names album A, the earlier event must leave row
// "message:7" for "album:A", so all rows are rebuilt.
int SyncQueueState::append(const QList<QJsonObject> &events)
{
    const int from = int(m_items.size());
    bool moved = false;
    const qsizetype total = m_items.size() + events.size();
    m_items.reserve(total);
    m_entries.reserve(total);
    m_sources.reserve(total);
    m_ids.reserve(total);
    m_rowOf.reserve(total);
    for (const QJsonObject &event : events) {
        const QJsonValue group = event.value(u"groupId"_s);
        const QString source = queueTextOf(event.value(u"sourceMessageId"_s));
        if (!group.isUndefined() && !group.isNull()) {
            const QString album = queueTextOf(group);
            if (!album.isEmpty()) {
                // An event loaded earlier from this message changes its row.
                const auto known = m_albums.constFind(source);
                if (m_sources.contains(source) && (known == m_albums.constEnd() || *known != album))
                    moved = true;
                m_albums.insert(source, album);
            }
        }
        // Added after the check above; otherwise each album event would count as loaded before
        // itself and force a full rebuild.
        m_sources.insert(source);
        Entry entry{idOf(event), source, hasPreview(event)};
        // The size is this event's index because the append comes after it. An id that comes again
        // points at its later event.
        if (entry.id)
            m_ids.insert(*entry.id, int(m_items.size()));
        m_items.append(event);
        m_entries.append(std::move(entry));
    }
    regroup(moved ? 0 : from);
    return int(events.size());
}

// The album is looked up by source message, so an event without its own "groupId" still joins the
// album another event gave that message. The prefixes keep album 5 and message 5 apart.
QString SyncQueueState::groupKey(const Entry &entry) const
{
    const auto album = m_albums.constFind(entry.source);
    return album != m_albums.constEnd() ? u"album:"_s + *album : u"message:"_s + entry.source;
}

void SyncQueueState::regroup(int from)
{
    // From 0 when a later album record moved earlier events into another row.
    if (from == 0) {
        m_rows.clear();
        m_rowOf.clear();
    }
    for (int i = from; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        const QString key = groupKey(entry);
        auto found = m_rowOf.find(key);
        if (found == m_rowOf.end()) {
            found = m_rowOf.insert(key, int(m_rows.size()));
            // The first event stands in as representative, so the comparison below has a valid
            // index to read.
            m_rows.append({key, {}, i});
        }
        Row &row = m_rows[*found];
        row.members.append(i);
        // A member without a preview replaces only one that has none either: for previews no, yes,
        // no at 0, 1, 2 the representative goes 0, 1, 1.
        if (entry.preview || !m_entries.at(row.representative).preview)
            row.representative = i;
    }
}

// Follows load order, not size, and steps back over events without an id: 5, 9, none gives 9.
qint64 SyncQueueState::lastId() const
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (const auto &id = m_entries.at(i).id)
            return *id;
    }
    return 0;
}

bool SyncQueueState::isSelected(const Row &row) const
{
    const auto &id = m_entries.at(row.representative).id;
    return id && m_selected.contains(*id);
}

void SyncQueueState::toggle(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    const Row &row = m_rows.at(index);
    // Decided once before the loop, because changing the representative's id would flip the answer
    // for the members after it.
    const bool select = !isSelected(row);
    for (int member : row.members) {
        const auto &id = m_entries.at(member).id;
        if (!id)
            continue;
        if (select)
            m_selected.insert(*id);
        else
            m_selected.remove(*id);
    }
}

void SyncQueueState::selectAll()
{
    m_selected.reserve(m_ids.size());
    for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
        m_selected.insert(it.key());
}

void SyncQueueState::clearSelection()
{
    m_selected.clear();
}

void SyncQueueState::deselect(const QList<qint64> &ids)
{
    for (qint64 id : ids)
        m_selected.remove(id);
}

int SyncQueueState::selectedRows() const
{
    int count = 0;
    for (const Row &row : m_rows)
        count += isSelected(row);
    return count;
}

// An empty selection answers true. Only a JSON true counts as permission, so a missing value or
// the text "true" answers false.
bool SyncQueueState::selectedCanRetry() const
{
    for (qint64 id : m_selected) {
        const auto index = m_ids.constFind(id);
        if (index != m_ids.constEnd() && m_items.at(*index).value(u"canRetry"_s) != QJsonValue(true))
            return false;
    }
    return true;
}

// Fills batches greedily without splitting a group: groups of 60, 30 and 20 give one batch of 90
// and one of 20, since 110 would pass the limit.
QList<QList<qint64>> SyncQueueState::batches() const
{
    // The hash has no order of its own, so this list keeps the groups as they first appeared.
    QStringList order;
    QHash<QString, QList<qint64>> groups;
    for (const Entry &entry : m_entries) {
        const auto &id = entry.id;
        if (!id || !m_selected.contains(*id))
            continue;
        const QString key = groupKey(entry);
        auto found = groups.find(key);
        if (found == groups.end()) {
            order.append(key);
            found = groups.insert(key, {});
        }
        found->append(*id);
    }
    QList<QList<qint64>> batches;
    QList<qint64> current;
    for (const QString &key : std::as_const(order)) {
        const QList<qint64> &ids = groups[key];
        if (ids.size() > queueBatchSize)
            throw SyncError(u"INVALID_SELECTION"_s);
        // The batch closed here is not empty, because a group that fits the limit cannot overflow
        // an empty one.
        if (current.size() + ids.size() > queueBatchSize) {
            batches.append(current);
            current.clear();
        }
        current += ids;
    }
    if (!current.isEmpty())
        batches.append(current);
    for (QList<qint64> &batch : batches)
        std::sort(batch.begin(), batch.end());
    return batches;
}

int SyncQueueState::groupsIn(const QList<qint64> &batch) const
{
    QSet<QString> keys;
    for (qint64 id : batch) {
        const auto index = m_ids.constFind(id);
        if (index != m_ids.constEnd())
            keys.insert(groupKey(m_entries.at(*index)));
    }
    return int(keys.size());
}

} // namespace korvath

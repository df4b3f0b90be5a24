#include "channel_sync/sync_queue_state.h"

#include "core/net/sync_error.h"
#include "core/text/json_values.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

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
    m_albums.clear();
    m_ids.clear();
    m_rows.clear();
    m_rowOf.clear();
    m_selected.clear();
}

std::optional<qint64> SyncQueueState::idOf(const QJsonObject &event)
{
    const QJsonValue id = event.value(u"id"_s);
    if (!id.isDouble())
        return std::nullopt;
    const double value = id.toDouble();
    if (!std::isfinite(value) || std::floor(value) != value || std::abs(value) > 9007199254740992.0)
        return std::nullopt;
    return qint64(value);
}

int SyncQueueState::append(const QList<QJsonObject> &events)
{
    const int from = int(m_items.size());
    for (const QJsonObject &event : events) {
        const QJsonValue group = event.value(u"groupId"_s);
        if (!group.isUndefined() && !group.isNull()) {
            const QString album = queueTextOf(group);
            if (!album.isEmpty())
                m_albums.insert(queueTextOf(event.value(u"sourceMessageId"_s)), album);
        }
        if (const auto id = idOf(event))
            m_ids.insert(*id, int(m_items.size()));
        m_items.append(event);
    }
    regroup(from);
    return int(events.size());
}

QString SyncQueueState::groupOf(const QJsonObject &event) const
{
    const QString source = queueTextOf(event.value(u"sourceMessageId"_s));
    const auto album = m_albums.constFind(source);
    return album != m_albums.constEnd() ? u"album:"_s + *album : u"message:"_s + source;
}

void SyncQueueState::regroup(int from)
{
    // A later album record can move earlier events into a group: regroup all when the album
    // index grew, else only the new events.
    bool moved = false;
    for (int i = 0; i < from && !moved; ++i) {
        const auto row = m_rowOf.constFind(groupOf(m_items.at(i)));
        moved = row == m_rowOf.constEnd() || !m_rows.at(*row).members.contains(i);
    }
    if (moved) {
        m_rows.clear();
        m_rowOf.clear();
        from = 0;
    }
    for (int i = from; i < m_items.size(); ++i) {
        const QString key = groupOf(m_items.at(i));
        auto found = m_rowOf.find(key);
        if (found == m_rowOf.end()) {
            found = m_rowOf.insert(key, int(m_rows.size()));
            m_rows.append({key, {}, i});
        }
        Row &row = m_rows[*found];
        row.members.append(i);
        if (hasPreview(m_items.at(i)) || !hasPreview(m_items.at(row.representative)))
            row.representative = i;
    }
}

qint64 SyncQueueState::lastId() const
{
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (const auto id = idOf(m_items.at(i)))
            return *id;
    }
    return 0;
}

bool SyncQueueState::isSelected(const Row &row) const
{
    const auto id = idOf(m_items.at(row.representative));
    return id && m_selected.contains(*id);
}

void SyncQueueState::toggle(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    const Row &row = m_rows.at(index);
    const bool select = !isSelected(row);
    for (int member : row.members) {
        const auto id = idOf(m_items.at(member));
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

bool SyncQueueState::selectedCanRetry() const
{
    for (qint64 id : m_selected) {
        const auto index = m_ids.constFind(id);
        if (index != m_ids.constEnd() && m_items.at(*index).value(u"canRetry"_s) != QJsonValue(true))
            return false;
    }
    return true;
}

QList<QList<qint64>> SyncQueueState::batches() const
{
    QStringList order;
    QHash<QString, QList<qint64>> groups;
    for (const QJsonObject &event : m_items) {
        const auto id = idOf(event);
        if (!id || !m_selected.contains(*id))
            continue;
        const QString key = groupOf(event);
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
            keys.insert(groupOf(m_items.at(*index)));
    }
    return int(keys.size());
}

} // namespace korvath

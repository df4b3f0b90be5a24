#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvath {

// The transfer queue's loaded events and what is selected of them. Events of one album (one
// "groupId", joined through their source message) form one row and are selected, counted and
// batched together. Kept apart from the page so a queue of thousands stays cheap to work on.
class SyncQueueState
{
public:
    // One row: the events of one group, in load order, and the one that represents them.
    struct Row
    {
        QString key;
        QList<int> members;  // indexes into items()
        int representative;  // the last member with a preview that is not blank, else the last
    };

    void clear();
    // Appends events in order and regroups; answers how many were appended.
    int append(const QList<QJsonObject> &events);
    const QList<QJsonObject> &items() const { return m_items; }
    const QList<Row> &rows() const { return m_rows; }
    bool isEmpty() const { return m_items.isEmpty(); }

    // The whole-number id of an event, or none (text, fractional or missing).
    static std::optional<qint64> idOf(const QJsonObject &event);
    // The last loaded event's id, 0 when none has a whole-number id.
    qint64 lastId() const;
    bool contains(qint64 id) const { return m_ids.contains(id); }

    bool isSelected(const Row &row) const;
    // Selects or deselects every event of the row.
    void toggle(int row);
    void selectAll();
    void clearSelection();
    void deselect(const QList<qint64> &ids);
    const QSet<qint64> &selectedIds() const { return m_selected; }
    // Rows whose representative is selected.
    int selectedRows() const;
    // Whether every selected loaded event may go back to the queue.
    bool selectedCanRetry() const;

    // The selected ids in batches of at most 100, whole groups in the order of their first
    // event, each sorted; throws SyncError "INVALID_SELECTION" for a group over 100.
    QList<QList<qint64>> batches() const;
    // How many different groups the batch's loaded events belong to.
    int groupsIn(const QList<qint64> &batch) const;

private:
    // What grouping and selection read of an event, taken from it once.
    struct Entry
    {
        std::optional<qint64> id;
        QString source;
        bool preview = false;
    };

    void regroup(int from);
    QString groupKey(const Entry &entry) const;

    QList<QJsonObject> m_items;
    QList<Entry> m_entries;
    QHash<QString, QString> m_albums;      // source message → album
    QSet<QString> m_sources;               // source messages loaded
    QHash<qint64, int> m_ids;              // id → index
    QList<Row> m_rows;
    QHash<QString, int> m_rowOf;           // key → row
    QSet<qint64> m_selected;
};

} // namespace korvath

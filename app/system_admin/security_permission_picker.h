#pragma once

#include "system_admin/security_rows.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

namespace korvath {

class FormTextField;
class PortalClient;
class TextBlock;

// The permission groups and their entries as a two-level model: a group row per group that
// matches the search, an entry row per matching permission (title, "شناسهٔ <id>", marked,
// and whether it may be switched).
class PermissionTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { DescriptionRole = Qt::UserRole + 1, PermissionIdRole, GroupRole };

    explicit PermissionTreeModel(QObject *parent = nullptr);

    // A new tree or search: every row anew.
    void reset(const PermissionTree *tree, QList<PermissionGroup> groups, const OrderedIdSet *selection,
               std::function<bool(qint64)> changeable);
    // Only marks changed.
    void marksChanged();

    const QList<PermissionGroup> &groups() const { return m_groups; }
    // The row of a permission, invalid when it is not shown.
    QModelIndex entryIndex(qint64 id) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const PermissionEntry *entryAt(const QModelIndex &index) const;

    const PermissionTree *m_tree = nullptr;
    QList<PermissionGroup> m_groups;
    const OrderedIdSet *m_selection = nullptr;
    std::function<bool(qint64)> m_changeable;
};

// Paints a group row as the header of a collapsible panel (tune icon, bold title, chevron)
// and an entry row as a selectable tile (title, description, check box at its end). Every
// row has the same height, so thousands of rows are laid out at once.
class PermissionTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int rowHeight();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The tree as tall as its rows: the page's own list scrolls it, so the view never scrolls by
// itself and passes the wheel on. A click, Space or Enter toggles a group or an entry.
class PermissionTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit PermissionTreeView(QWidget *parent = nullptr);

    // The height of the rows now visible.
    int contentHeight() const;
    void fitHeight();

Q_SIGNALS:
    void activatedRow(const QModelIndex &index);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

// The searchable permission tree of the activation page and the role form. It lists the
// entries of 1000 and up grouped by their ancestors' titles, and marks the ids of a selection
// that belongs to its owner: a change adds or removes the id in that very set, then emits
// changed(). In held-only mode (the role form) only permissions the administrator holds can
// be switched (never fullAccess, always freelyGrantable).
class SecurityPermissionPicker : public QWidget
{
    Q_OBJECT

public:
    SecurityPermissionPicker(PortalClient *client, bool heldOnly, QWidget *parent = nullptr);

    // The entries to show and the owner's selection (kept by pointer; it outlives the picker).
    void setPermissions(const QList<QJsonObject> &permissions, OrderedIdSet *selection);
    // A new text in the search field, as typing it would do.
    void setQuery(const QString &text);
    QString query() const { return m_query; }

    // Switches a listed permission, as a tap on its option does; false (nothing changes) when
    // the option may not be changed or is not listed.
    bool setMarked(qint64 id, bool marked);
    bool isChangeable(qint64 id) const;

    // Expands or folds a group panel, as a tap on its header does.
    void setGroupExpanded(const QString &group, bool expanded);
    bool isGroupExpanded(const QString &group) const;
    // The groups shown now, in order, with their entries' ids.
    QList<QPair<QString, QList<qint64>>> shownGroups() const;

    FormTextField *searchField() const { return m_search; }
    TextBlock *countText() const { return m_count; }
    TextBlock *emptyText() const { return m_empty; }
    PermissionTreeView *treeView() const { return m_view; }
    const PermissionTree &tree() const { return m_tree; }

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    void refreshCount();
    void applyExpansion();
    void activate(const QModelIndex &index);

    QPointer<PortalClient> m_client;
    bool m_heldOnly;
    PermissionTree m_tree;
    OrderedIdSet *m_selection = nullptr;
    QString m_query;
    bool m_searching = false;
    // The state the user left each panel in, while the search stays empty or not empty.
    QHash<QString, bool> m_expanded;

    FormTextField *m_search;
    TextBlock *m_count;
    TextBlock *m_empty;
    PermissionTreeModel *m_model;
    PermissionTreeView *m_view;
};

} // namespace korvath

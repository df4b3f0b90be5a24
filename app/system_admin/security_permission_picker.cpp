/*
 * Shows a searchable tree of permissions and switches them in a set owned by the caller.
 * setPermissions and setQuery both end in rebuild, which filters the tree, resets the model,
 * restores the open panels and refits the view's height. A click or key press goes from the view's
 * activatedRow to activate, which folds a group or calls setMarked; that changes the owner's set
 * first and then has the model announce the new marks. The model reads the tree and the selection
 * through pointers, so both must stay in place while it holds them.
 */
#include "system_admin/security_permission_picker.h"

#include "core/kit/field_icon.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/form_text_field.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The internal id tells the two levels apart: 0 marks a group row, and an entry row carries its
// group's row plus one. The third entry of the first group is row 2 with id 1, and its parent is
// group row 0.
constexpr quintptr pickerGroupRow = 0;
constexpr int pickerRowGap = 6;
constexpr int pickerPadding = 12;
constexpr int pickerCheck = 24;
constexpr int pickerIcon = 22;

// Linear mix per channel: amount 0 gives from, 1 gives to. A channel going from 1.0 to 0.0 with
// amount 0.08 becomes 0.92. Alpha is not mixed; the result is opaque.
QColor pickerMix(const QColor &from, const QColor &to, qreal amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

// One line of text at the start side of a rectangle, cut with an ellipsis.
void pickerText(QPainter *painter, const QRectF &rect, const QString &text, const TextStyle &style, const QColor &color)
{
    painter->setFont(style.font());
    painter->setPen(color);
    // The rows are laid out right to left whatever the view's direction.
    paintLeadingText(*painter, Qt::RightToLeft, rect, text);
}

} // namespace

PermissionTreeModel::PermissionTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

// The group list is owned here, but its entries are only positions in tree->entries(). If the
// tree's content changes, another reset must follow before a row is read, or the positions point
// at the wrong entries.
void PermissionTreeModel::reset(const PermissionTree *tree, QList<PermissionGroup> groups, const OrderedIdSet *selection,
                                std::function<bool(qint64)> changeable)
{
    beginResetModel();
    m_tree = tree;
    m_groups = std::move(groups);
    m_selection = selection;
    m_changeable = std::move(changeable);
    endResetModel();
}

// Cheaper than reset: the rows stay, so the view keeps its open panels and its current row. Call
// it after the selection has changed, since data() reads the marks from there.
void PermissionTreeModel::marksChanged()
{
    for (int group = 0; group < m_groups.size(); ++group) {
        const int count = int(m_groups.at(group).entries.size());
        // An empty group has no last row; count - 1 would ask for row -1 and give an invalid
        // index.
        if (count == 0)
            continue;
        const QModelIndex parent = index(group, 0);
        Q_EMIT dataChanged(index(0, 0, parent), index(count - 1, 0, parent), {Qt::CheckStateRole});
    }
}

// Searches the filtered groups one by one, so a permission hidden by the search gives an invalid
// index even though the tree contains it.
QModelIndex PermissionTreeModel::entryIndex(qint64 id) const
{
    if (!m_tree)
        return {};
    for (int group = 0; group < m_groups.size(); ++group) {
        const QList<qsizetype> &entries = m_groups.at(group).entries;
        for (int row = 0; row < entries.size(); ++row) {
            if (m_tree->entries().at(entries.at(row)).id == id)
                return createIndex(row, 0, quintptr(group + 1));
        }
    }
    return {};
}

QModelIndex PermissionTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, 0, pickerGroupRow) : QModelIndex();
    // Only group rows have children; a parent that is itself an entry gets none, which keeps the
    // model at two levels.
    if (parent.internalId() != pickerGroupRow || parent.row() >= m_groups.size())
        return {};
    if (row >= m_groups.at(parent.row()).entries.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex PermissionTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == pickerGroupRow)
        return {};
    // Undoes the plus one of index(): an entry with internal id 3 belongs to group row 2.
    return createIndex(int(child.internalId() - 1), 0, pickerGroupRow);
}

int PermissionTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != pickerGroupRow || parent.row() >= m_groups.size())
        return 0;
    return int(m_groups.at(parent.row()).entries.size());
}

int PermissionTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Turns an index into its entry in two steps: the internal id picks the group, and the row picks a
// position that leads into the tree's entry list. Gives null for a group row, an invalid index or
// one outside the current groups, so callers must check. The pointer is into the tree and is not
// to be kept across a reset.
const PermissionEntry *PermissionTreeModel::entryAt(const QModelIndex &index) const
{
    if (!m_tree || !index.isValid() || index.internalId() == pickerGroupRow)
        return nullptr;
    const qsizetype group = qsizetype(index.internalId() - 1);
    if (group >= m_groups.size() || index.row() >= m_groups.at(group).entries.size())
        return nullptr;
    return &m_tree->entries().at(m_groups.at(group).entries.at(index.row()));
}

QVariant PermissionTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Group rows are answered here in full, because entryAt gives null for them.
    if (index.internalId() == pickerGroupRow) {
        if (index.row() >= m_groups.size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return m_groups.at(index.row()).name;
        case GroupRole:
            return true;
        default:
            return {};
        }
    }
    const PermissionEntry *entry = entryAt(index);
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return entry->title;
    case DescriptionRole:
    case Qt::AccessibleDescriptionRole:
        return QString(u"شناسهٔ "_s + persianDigits(entry->id));
    case Qt::CheckStateRole:
        // The mark is looked up in the owner's set on each call and not stored in the model;
        // without a selection the entries read as unchecked.
        return m_selection && m_selection->contains(entry->id) ? Qt::Checked : Qt::Unchecked;
    case PermissionIdRole:
        return entry->id;
    case GroupRole:
        return false;
    default:
        return {};
    }
}

Qt::ItemFlags PermissionTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == pickerGroupRow)
        return Qt::ItemIsEnabled;
    const PermissionEntry *entry = entryAt(index);
    if (!entry)
        return Qt::NoItemFlags;
    // The model does not override setData, so the checkable flag only describes the row; the
    // switch itself goes through SecurityPermissionPicker::setMarked.
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
    // Without a changeable function an entry stays disabled. The delegate reads this flag to
    // choose the greyed colours.
    if (m_changeable && m_changeable(entry->id))
        flags |= Qt::ItemIsEnabled;
    return flags;
}

// Two text lines plus 8 above and below, at least 52, rounded up, plus the gap under the tile.
// Line spacings of 20 and 16 give 52, so the row is 58; 24 and 20 give 60, so the row is 66.
// contentHeight multiplies by this value, so sizeHint must return the same height.
int PermissionTreeDelegate::rowHeight()
{
    const Theme &theme = currentTheme();
    const qreal text = theme.bodyMedium.lineSpacing() + theme.bodySmall.lineSpacing();
    return int(std::ceil(qMax<qreal>(52, text + 2 * 8))) + pickerRowGap;
}

QSize PermissionTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {qMax(120, option.rect.width()), rowHeight()};
}

void PermissionTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = currentTheme();
    const qreal ratio = painter->device()->devicePixelRatioF();
    const bool group = index.data(PermissionTreeModel::GroupRole).toBool();
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap belongs to the row's height but is left unpainted at the bottom, which separates the
    // tiles without any spacing in the view.
    QRectF tile = QRectF(option.rect).adjusted(0, 0, 0, -pickerRowGap);
    if (!group)
        tile.adjust(pickerPadding, 0, -pickerPadding, 0);
    // The half-pixel inset keeps the one-pixel outline inside the tile. The same shape serves for
    // the fill, the outline and the focus ring.
    QPainterPath shape;
    shape.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), group ? 16 : 12, group ? 16 : 12);
    if (group) {
        // The model knows nothing of open panels, so the chevron's direction is asked of the view
        // that is painting.
        const auto *view = qobject_cast<const QTreeView *>(option.widget);
        const bool expanded = view && view->isExpanded(index);
        painter->fillPath(shape, theme.colors.primaryContainer);
        const QColor ink = theme.colors.onPrimaryContainer;
        const qreal middle = tile.center().y();
        // Positions are set from the physical edges: the tune icon on the right, where a
        // right-to-left row starts, and the chevron on the left.
        const QRectF tune(tile.right() - pickerPadding - pickerIcon, middle - pickerIcon / 2.0, pickerIcon, pickerIcon);
        painter->drawPixmap(tune.topLeft(), iconPixmap(u"round/tune"_s, ink, pickerIcon, ratio));
        const QRectF chevron(tile.left() + pickerPadding, middle - 12, 24, 24);
        painter->drawPixmap(chevron.topLeft(),
                            iconPixmap(expanded ? u"round/expand_more"_s : u"round/chevron_left"_s, ink, 24, ratio));
        TextStyle title = theme.titleSmall;
        title.weight = QFont::Bold;
        // The title fills the space between the icons with one padding on each side. On a tile
        // from 0 to 400 the chevron ends at 36 and the tune icon starts at 366, so the text runs
        // from 48 to 354.
        const QRectF text(chevron.right() + pickerPadding, tile.top(), tune.left() - chevron.right() - 2 * pickerPadding,
                          tile.height());
        pickerText(painter, text, index.data(Qt::DisplayRole).toString(), title, ink);
    } else {
        const bool marked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
        QColor tint = theme.colors.primary;
        // A marked tile gets a faint tint, 8 percent of the primary colour over the surface, so
        // the text colours stay the same for marked and unmarked rows.
        painter->fillPath(shape, marked ? pickerMix(theme.colors.surface, tint, 0.08) : theme.colors.surface);
        painter->setPen(QPen(marked ? theme.colors.primary : theme.colors.outlineVariant, 1));
        painter->drawPath(shape);
        // The check box at the end of the row (the left in right-to-left).
        const QRectF box(tile.left() + pickerPadding, tile.center().y() - pickerCheck / 2.0, pickerCheck, pickerCheck);
        QPainterPath boxShape;
        // The inset is half of the 1.5 pen, so the stroke stays within the 24-pixel box.
        boxShape.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        QColor boxFill = marked ? theme.colors.primary : theme.colors.surface;
        QColor boxEdge = marked ? theme.colors.primary : theme.colors.outline;
        // Runs after the normal colours are chosen and replaces both, so a disabled entry still
        // shows whether it is marked, but in grey.
        if (!enabled) {
            boxFill = marked ? theme.disabledForeground : theme.colors.surface;
            boxEdge = theme.disabledForeground;
        }
        painter->fillPath(boxShape, boxFill);
        painter->setPen(QPen(boxEdge, 1.5));
        painter->drawPath(boxShape);
        if (marked)
            painter->drawPixmap(QRectF(box.left() + 3, box.top() + 3, 18, 18),
                                iconPixmap(u"round/check"_s, theme.colors.onPrimary, 18, ratio), QRectF());
        // The text takes what the box leaves. On a tile from 12 to 388 the box ends at 48, so the
        // text runs from 60 to 376, a width of 316.
        const qreal textLeft = box.right() + pickerPadding;
        const qreal textWidth = tile.right() - pickerPadding - textLeft;
        const qreal titleHeight = theme.bodyMedium.lineSpacing();
        const qreal descriptionHeight = theme.bodySmall.lineSpacing();
        // The two lines are centred as one block, so they stay in the middle when the row is
        // taller than its text.
        const qreal top = tile.center().y() - (titleHeight + descriptionHeight) / 2;
        pickerText(painter, QRectF(textLeft, top, textWidth, titleHeight), index.data(Qt::DisplayRole).toString(),
                   theme.bodyMedium, enabled ? theme.colors.onSurface : theme.disabledForeground);
        pickerText(painter, QRectF(textLeft, top + titleHeight, textWidth, descriptionHeight),
                   index.data(PermissionTreeModel::DescriptionRole).toString(), theme.bodySmall,
                   enabled ? theme.colors.onSurfaceVariant : theme.disabledForeground);
    }
    // Drawn last so that the ring lies over the tile's fill and outline. The brush is cleared
    // because drawPath would otherwise also fill the shape.
    if (focused) {
        painter->setPen(QPen(theme.colors.primary, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shape);
    }
    painter->restore();
}

PermissionTreeView::PermissionTreeView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    // The branch arrows and the indentation are turned off because the delegate draws its own
    // chevron and insets the entry tiles itself.
    setRootIsDecorated(false);
    setIndentation(0);
    // Lets the view measure one row and use that height for the rest, which is valid only while
    // sizeHint does not depend on the index.
    setUniformRowHeights(true);
    // Clicks already fold and open panels through activatedRow; the built-in double-click would
    // toggle them a second time.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // One column: the delegate draws the focus on the row's rounded tile; the view's own
    // row-wide focus frame would be a square around it.
    setAllColumnsShowFocus(false);
    setItemDelegate(new PermissionTreeDelegate(this));
    // Mouse clicks and key presses leave through the same signal, so the picker handles both in
    // one place.
    connect(this, &QTreeView::clicked, this, &PermissionTreeView::activatedRow);
    makeKeyboardPressable(this, [this](const QModelIndex &index) { Q_EMIT activatedRow(index); });
}

// Counts each group row, plus the entries of the groups that are open. Three groups with one open
// on four entries make 7 rows, which is 406 pixels at a row height of 58.
int PermissionTreeView::contentHeight() const
{
    const QAbstractItemModel *rows = model();
    if (!rows)
        return 0;
    int count = 0;
    for (int group = 0; group < rows->rowCount(); ++group) {
        const QModelIndex index = rows->index(group, 0);
        ++count;
        if (isExpanded(index))
            count += rows->rowCount(index);
    }
    return count * PermissionTreeDelegate::rowHeight();
}

// Must be called after any change to the rows or the open panels. The view has no scroll bars, so
// rows beyond a stale height would be cut off.
void PermissionTreeView::fitHeight()
{
    setFixedHeight(contentHeight());
}

void PermissionTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // The page's list scrolls, not the view: bring the row with the focus into sight there,
    // clear of what floats over the page.
    if (!current.isValid() || !hasFocus())
        return;
    bringIntoView(viewport(), visualRect(current));
}

SecurityPermissionPicker::SecurityPermissionPicker(PortalClient *client, bool heldOnly, QWidget *parent)
    : QWidget(parent), m_client(client), m_heldOnly(heldOnly)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_search = new FormTextField(u"جست‌وجوی دسترسی"_s);
    m_search->setTextDirection(Qt::RightToLeft);
    new FieldIcon(m_search->lineEdit(), u"round/search"_s, m_search->label());
    connect(m_search, &FormTextField::textChanged, this, [this](const QString &text) {
        // setQuery stores the text before it writes to the field, so the signal caused by that
        // write finds the texts equal and stops here instead of rebuilding twice.
        if (text != m_query)
            setQuery(text);
    });
    column->addWidget(m_search);
    m_count = new TextBlock;
    m_count->setTextStyle(currentTheme().labelLarge);
    column->addWidget(m_count);
    m_model = new PermissionTreeModel(this);
    m_view = new PermissionTreeView;
    m_view->setModel(m_model);
    connect(m_view, &PermissionTreeView::activatedRow, this, &SecurityPermissionPicker::activate);
    // The arrow keys fold and open panels too: the page keeps what the user left.
    for (auto signal : {&QTreeView::expanded, &QTreeView::collapsed}) {
        connect(m_view, signal, this, [this, signal](const QModelIndex &index) {
            // The state is kept by group name, not by row, because rows shift with each search and
            // a model reset drops the view's own expansion.
            m_expanded.insert(index.data(Qt::DisplayRole).toString(), signal == &QTreeView::expanded);
            m_view->fitHeight();
        });
    }
    column->addWidget(m_view);
    m_empty = new TextBlock(u"دسترسی مطابق جست‌وجو پیدا نشد."_s);
    m_empty->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(m_empty);
    // Puts the picker in a consistent state before setPermissions is called: the model gets its
    // pointer to the tree, and the count reads zero because there is no selection yet.
    rebuild();
}

void SecurityPermissionPicker::setPermissions(const QList<QJsonObject> &permissions, OrderedIdSet *selection)
{
    // The model points at this member and still holds positions into the old tree, so nothing may
    // read a row between this assignment and rebuild.
    m_tree = PermissionTree(permissions);
    m_selection = selection;
    rebuild();
}

void SecurityPermissionPicker::setQuery(const QString &text)
{
    m_query = text;
    if (m_search->text() != text)
        m_search->setText(text);
    // The panels open when a search starts and fold again when it is cleared.
    const bool searching = !PermissionTree::searchText(text.trimmed()).isEmpty();
    // Only the change between searching and not searching drops the remembered panels. Typing a
    // second letter keeps a panel the user folded; clearing the field returns to the folded
    // default.
    if (searching != m_searching) {
        m_searching = searching;
        m_expanded.clear();
    }
    rebuild();
}

bool SecurityPermissionPicker::isChangeable(qint64 id) const
{
    const QPointer<PortalClient> client = m_client;
    // The client is held by a QPointer, so once it is destroyed the inner check answers false
    // instead of using a dead object.
    return permissionChangeable(id, m_heldOnly, [client](qint64 permission) { return client && client->adminAllows(permission); });
}

bool SecurityPermissionPicker::setMarked(qint64 id, bool marked)
{
    if (!m_selection || !isChangeable(id))
        return false;
    // Looks in the whole tree and not in the shown groups, so an entry hidden by the current
    // search can still be switched.
    const bool listed = std::any_of(m_tree.entries().cbegin(), m_tree.entries().cend(),
                                    [id](const PermissionEntry &entry) { return entry.id == id; });
    if (!listed)
        return false;
    if (marked)
        m_selection->insert(id);
    else
        m_selection->remove(id);
    // Follows the change to the set, because the model and the count both read from it. changed()
    // comes last, so its receivers find the marks and the count up to date, and it is emitted even
    // if the id already had this mark.
    m_model->marksChanged();
    refreshCount();
    Q_EMIT changed();
    return true;
}

void SecurityPermissionPicker::setGroupExpanded(const QString &group, bool expanded)
{
    // Recorded even when the group is not shown now, so the state applies once a rebuild brings it
    // back.
    m_expanded.insert(group, expanded);
    // There is no early exit: the state belongs to the name, so rows that share a name open and
    // fold together.
    for (int row = 0; row < m_model->groups().size(); ++row) {
        if (m_model->groups().at(row).name == group)
            m_view->setExpanded(m_model->index(row, 0), expanded);
    }
    m_view->fitHeight();
}

bool SecurityPermissionPicker::isGroupExpanded(const QString &group) const
{
    for (int row = 0; row < m_model->groups().size(); ++row) {
        if (m_model->groups().at(row).name == group)
            return m_view->isExpanded(m_model->index(row, 0));
    }
    return false;
}

// Resolves the positions in each group to permission ids, so the result stays meaningful after a
// later rebuild.
QList<QPair<QString, QList<qint64>>> SecurityPermissionPicker::shownGroups() const
{
    QList<QPair<QString, QList<qint64>>> shown;
    for (const PermissionGroup &group : m_model->groups()) {
        QList<qint64> ids;
        for (qsizetype position : group.entries)
            ids.append(m_tree.entries().at(position).id);
        shown.append({group.name, ids});
    }
    return shown;
}

void SecurityPermissionPicker::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.data(PermissionTreeModel::GroupRole).toBool()) {
        setGroupExpanded(index.data(Qt::DisplayRole).toString(), !m_view->isExpanded(index));
        return;
    }
    const qint64 id = index.data(PermissionTreeModel::PermissionIdRole).toLongLong();
    // Asks for the opposite of the current mark. setMarked does the checks, so a press on a
    // disabled entry or without a selection changes nothing.
    setMarked(id, !(m_selection && m_selection->contains(id)));
}

void SecurityPermissionPicker::rebuild()
{
    QList<PermissionGroup> groups = m_tree.groups(m_query);
    // Read before the list is moved into the model; afterwards groups can no longer be relied on.
    const bool none = groups.isEmpty();
    const QPointer<PortalClient> client = m_client;
    const bool heldOnly = m_heldOnly;
    // The function given to the model captures the client pointer and the mode rather than the
    // picker, and applies the same rule as isChangeable, so greyed rows and refused switches
    // agree.
    m_model->reset(&m_tree, std::move(groups), m_selection, [client, heldOnly](qint64 id) {
        return permissionChangeable(id, heldOnly, [client](qint64 permission) { return client && client->adminAllows(permission); });
    });
    applyExpansion();
    m_view->setVisible(!none);
    m_empty->setVisible(none);
    refreshCount();
}

// Runs right after a reset, when the panels are folded, so it only needs to open some. A panel
// without a remembered state takes m_searching as its default: open during a search, folded
// otherwise.
void SecurityPermissionPicker::applyExpansion()
{
    const QList<PermissionGroup> &groups = m_model->groups();
    bool all = true;
    for (const PermissionGroup &group : groups)
        all = all && m_expanded.value(group.name, m_searching);
    // With everything open, a single expandAll avoids opening the groups one at a time, where each
    // expanded signal would refit the height again.
    if (all && !groups.isEmpty()) {
        m_view->expandAll();
    } else {
        for (int row = 0; row < groups.size(); ++row) {
            if (m_expanded.value(groups.at(row).name, m_searching))
                m_view->setExpanded(m_model->index(row, 0), true);
        }
    }
    // Needed even if no panel was opened, since the number of group rows may have changed without
    // any expanded signal.
    m_view->fitHeight();
}

// Counts the owner's set and not the shown rows, so the number does not move with the search. Ids
// below firstPermissionId may be in the set but are left out: two ids above the limit and one
// below it count as 2.
void SecurityPermissionPicker::refreshCount()
{
    qsizetype count = 0;
    if (m_selection) {
        for (qint64 id : m_selection->values())
            count += id >= firstPermissionId ? 1 : 0;
    }
    m_count->setText(persianDigits(qint64(count)) + u" دسترسی انتخاب شده"_s);
}

} // namespace korvath

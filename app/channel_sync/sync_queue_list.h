#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace korvath {

class SyncQueueState;

// The rows of the transfer queue as a model: one row per message or album, its title,
// description and whether it is selected. Rows are measured and painted only as they show,
// so thousands of events cost no widgets.
class SyncQueueModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { DescriptionRole = Qt::UserRole + 1, SelectedRole };

    SyncQueueModel(const SyncQueueState *state, QObject *parent = nullptr);

    void setReview(bool review) { m_review = review; }
    // The events changed (loaded, appended, emptied): every row anew.
    void reload();
    // Only the selection changed.
    void selectionChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A row's title: the representative's preview when it is not blank (shown untrimmed),
    // else its kind followed by " بدون متن ثبت‌شده".
    static QString titleOf(const QJsonObject &event);
    static QString descriptionOf(const QJsonObject &event, bool review);

private:
    const SyncQueueState *m_state;
    bool m_review = false;
};

// Paints a row as a selectable tile: the title on up to four lines, the description under
// it, and the check mark at the start.
class SyncQueueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int titleLines = 4;
    // The height of a row whose title and description take one line each.
    static int oneLineRowHeight();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list of rows; a click, Enter or Space on a row toggles it. However much stands above it,
// it keeps room for its first few rows whole, at their height as they stand (rows still to
// come as one line each).
class SyncQueueView : public QListView
{
    Q_OBJECT

public:
    explicit SyncQueueView(QWidget *parent = nullptr);

    static constexpr int minimumRows = 3;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    void setModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    void rowToggled(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height of the first minimumRows rows at the list's width.
    int leadingRowsHeight() const;
    // Asks the layout again once that height changed (other rows, another width).
    void remeasure();

    int m_rowsHeight = 0;
};

} // namespace korvath

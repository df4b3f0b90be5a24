/*
 * Shows the sync queue as a right-to-left list of tiles with check marks. The model keeps no rows
 * of its own and reads the shared queue state on each call, so after that state changes reload()
 * must announce new rows, or selectionChanged() new marks. The delegate measures and paints
 * through one text layout, which keeps row heights and drawn lines in step. The view derives its
 * minimum height from its leading rows, and a press only emits rowToggled; changing the selection
 * is left to the receiver.
 */
#include "channel_sync/sync_queue_list.h"

#include "channel_sync/sync_queue_state.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "core/text/whole_characters.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int queueRowPadding = 14;
constexpr int queueCheckSize = 24;
constexpr int queueRowGap = 8;
// No row shows more of a preview than fits four lines.
constexpr qsizetype queuePreviewCap = 800;

// Names a message that has no text; whatever is neither video nor photo is simply a message.
QString mediaNoun(const QString &media)
{
    if (media == u"video"_s)
        return u"ویدئو"_s;
    if (media == u"photo"_s)
        return u"تصویر"_s;
    return u"پیام"_s;
}

// Names the kind in the description line, where documents are told apart and the rest counts as
// text.
QString kindNoun(const QString &media)
{
    if (media == u"video"_s)
        return u"ویدئو"_s;
    if (media == u"photo"_s)
        return u"تصویر"_s;
    if (media == u"document"_s)
        return u"فایل"_s;
    return u"متن"_s;
}

// Lays out text right to left at a width, at most maxLines lines; answers the height and,
// when painting, draws it with the last line cut.
qreal queueLayoutText(QPainter *painter, const QString &text, const TextStyle &style, const QPointF &origin, qreal width,
                      int maxLines, const QColor &color)
{
    QTextLayout layout(text, style.font());
    QTextOption option(Qt::AlignRight);
    // Set explicitly, so a preview that begins with Latin letters still runs right to left.
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    QList<QTextLine> shown;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the next createLine(), which continues where this line
        // ends.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (style.lineSpacing() - line.height()) / 2));
        y += style.lineSpacing();
        shown.append(line);
        ++lines;
    }
    // Asks for one line beyond those kept; a valid one means text was left over.
    const bool cut = layout.createLine().isValid();
    layout.endLayout();
    if (painter) {
        painter->setPen(color);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QTextLine &line = shown.at(i);
            if (cut && i == shown.size() - 1) {
                // Takes all the text from the last line's start, so the elision has something to
                // cut. simplified() folds line breaks into spaces to make it a single line.
                const QString rest = text.mid(line.textStart());
                const QString elided = QFontMetricsF(style.font()).elidedText(rest.simplified(), Qt::ElideLeft, width);
                painter->setFont(style.font());
                paintLeadingText(*painter, Qt::RightToLeft, QRectF(origin.x(), origin.y() + line.y(), width, style.lineSpacing()),
                                 elided);
            } else {
                line.draw(painter, origin);
            }
        }
    }
    // The height is lines times spacing, for example 3 lines of 20 give 60.
    return y;
}

} // namespace

// The state is borrowed, not owned, and must outlive the model.
SyncQueueModel::SyncQueueModel(const SyncQueueState *state, QObject *parent) : QAbstractListModel(parent), m_state(state)
{
}

// Call it after the state has changed; the reset makes views drop their old indexes and ask again.
void SyncQueueModel::reload()
{
    beginResetModel();
    endResetModel();
}

void SyncQueueModel::selectionChanged()
{
    // With no rows the last index would be row -1, so nothing is sent.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

int SyncQueueModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_state->rows().size());
}

QVariant SyncQueueModel::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index from before the state shrank.
    if (!index.isValid() || index.row() >= m_state->rows().size())
        return {};
    const SyncQueueState::Row &row = m_state->rows().at(index.row());
    // A row can stand for several events; its representative is the position in items() of the one
    // shown.
    const QJsonObject &event = m_state->items().at(row.representative);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return wholeCharactersLeft(titleOf(event), queuePreviewCap);
    case DescriptionRole:
    case Qt::AccessibleDescriptionRole:
        return descriptionOf(event, m_review);
    case SelectedRole:
        return m_state->isSelected(row);
    default:
        return {};
    }
}

QString SyncQueueModel::titleOf(const QJsonObject &event)
{
    const QJsonValue preview = event.value(u"preview"_s);
    // A preview of nothing but spaces counts as missing, but a real one is returned untrimmed.
    if (preview.isString() && !preview.toString().trimmed().isEmpty())
        return preview.toString();
    return mediaNoun(jsonTextForm(event.value(u"media"_s))) + u" بدون متن ثبت‌شده"_s;
}

QString SyncQueueModel::descriptionOf(const QJsonObject &event, bool review)
{
    QString text = kindNoun(jsonTextForm(event.value(u"media"_s)));
    // Only the JSON value true counts as retryable; the number 1 or the text "true" does not.
    if (review)
        text += event.value(u"canRetry"_s) == QJsonValue(true) ? u" · ناموفق پیش از ارسال؛ قابل بازگشت به صف"_s
                                                                : u" · نیازمند بررسی مقصد"_s;
    // A missing group and a null one both mean that the event is no album.
    const QJsonValue group = event.value(u"groupId"_s);
    if (!group.isUndefined() && !group.isNull())
        text += u" · آلبوم"_s;
    const QJsonValue created = event.value(u"createdTimeUtc"_s);
    text += u" · "_s + (created.isString() ? persianDateValue(created.toString()) : QString());
    text += u" · پیام "_s + persianDigits(wholeCharactersLeft(jsonTextForm(event.value(u"sourceMessageId"_s)), 40));
    return text;
}

void SyncQueueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = currentTheme();
    const bool selected = index.data(SyncQueueModel::SelectedRole).toBool();
    // The gap belongs to the row's height but not to the tile, so neighbouring tiles stay apart.
    const QRectF tile = QRectF(option.rect).adjusted(0, 0, 0, -queueRowGap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the tile.
    path.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter->fillPath(path, selected ? theme.colors.primaryContainer : theme.colors.surfaceContainerLow);
    painter->setPen(QPen(selected ? theme.colors.primary : theme.colors.outlineVariant, 1));
    painter->drawPath(path);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme.colors.primary, 2));
        painter->drawPath(path);
    }
    // The check mark at the start of the row (the right in right-to-left).
    const QRectF check(tile.right() - queueRowPadding - queueCheckSize, tile.top() + queueRowPadding, queueCheckSize,
                       queueCheckSize);
    painter->drawPixmap(check.topLeft(),
                        iconPixmap(selected ? u"round/check_circle"_s : u"round/radio_button_unchecked"_s,
                                   selected ? theme.colors.primary : theme.colors.onSurfaceVariant, queueCheckSize,
                                   painter->device()->devicePixelRatioF()));
    // Three paddings: at both edges and between text and mark. A tile 400 wide leaves 400 - 42 -
    // 24 = 334 for text.
    const qreal textWidth = tile.width() - 3 * queueRowPadding - queueCheckSize;
    const QPointF origin(tile.left() + queueRowPadding, tile.top() + queueRowPadding);
    const qreal titleHeight = queueLayoutText(painter, index.data(Qt::DisplayRole).toString(), theme.bodyMedium, origin,
                                              textWidth, titleLines, theme.colors.onSurface);
    queueLayoutText(painter, index.data(SyncQueueModel::DescriptionRole).toString(), theme.bodySmall,
                    origin + QPointF(0, titleHeight + 4), textWidth, 3, theme.colors.onSurfaceVariant);
    painter->restore();
}

// Must use the same widths, line limits and 4-pixel space as paint(), or text is clipped or leaves
// a hole.
QSize SyncQueueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = currentTheme();
    // Before the view has a width, 400 is assumed; a narrower rectangle is raised to 120.
    const int width = qMax(120, option.rect.width() > 0 ? option.rect.width() : 400);
    const qreal textWidth = width - 3 * queueRowPadding - queueCheckSize;
    const qreal title = queueLayoutText(nullptr, index.data(Qt::DisplayRole).toString(), theme.bodyMedium, {}, textWidth,
                                        titleLines, {});
    const qreal description = queueLayoutText(nullptr, index.data(SyncQueueModel::DescriptionRole).toString(),
                                              theme.bodySmall, {}, textWidth, 3, {});
    // A title of 24 and a description of 20 give 48, which exceeds the mark's 24; with padding 76,
    // with the gap 84.
    const int height = int(std::ceil(qMax<qreal>(queueCheckSize, title + 4 + description))) + 2 * queueRowPadding;
    return {width, height + queueRowGap};
}

// Follows the sizeHint() formula for one title line and one description line; change both
// together.
int SyncQueueDelegate::oneLineRowHeight()
{
    const Theme &theme = currentTheme();
    const qreal text = theme.bodyMedium.lineSpacing() + 4 + theme.bodySmall.lineSpacing();
    return int(std::ceil(qMax<qreal>(queueCheckSize, text))) + 2 * queueRowPadding + queueRowGap;
}

int SyncQueueView::leadingRowsHeight() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Before the first layout the viewport may have no width, so the widget's own width stands in.
    const int across = viewport()->width() > 0 ? viewport()->width() : width() - 2 * frameWidth();
    option.rect = QRect(0, 0, qMax(0, across), 0);
    const int count = model() ? model()->rowCount() : 0;
    int height = 0;
    for (int row = 0; row < minimumRows; ++row) {
        // Rows that do not exist count as one-line rows, so an empty or short queue still reserves
        // its space.
        height += row < count && itemDelegate() ? itemDelegate()->sizeHint(option, model()->index(row, 0)).height()
                                                : SyncQueueDelegate::oneLineRowHeight();
    }
    return height;
}

void SyncQueueView::remeasure()
{
    const int height = leadingRowsHeight();
    // updateGeometry() can cause another resize, which calls this again; stopping at an equal
    // height ends that circle.
    if (height == m_rowsHeight)
        return;
    m_rowsHeight = height;
    updateGeometry();
}

void SyncQueueView::setModel(QAbstractItemModel *model)
{
    // Otherwise the former model would go on triggering measurements here.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &SyncQueueView::remeasure);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SyncQueueView::remeasure);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SyncQueueView::remeasure);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SyncQueueView::remeasure);
        // A selection change also arrives here, but leaves the height equal and so goes no
        // further.
        connect(model, &QAbstractItemModel::dataChanged, this, &SyncQueueView::remeasure);
    }
    remeasure();
}

void SyncQueueView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Rows grow taller as the list narrows.
    remeasure();
}

QSize SyncQueueView::minimumSizeHint() const
{
    return {QListView::minimumSizeHint().width(), leadingRowsHeight() + 2 * frameWidth()};
}

QSize SyncQueueView::sizeHint() const
{
    // Keeps the preferred size from falling below the minimum.
    return QListView::sizeHint().expandedTo(minimumSizeHint());
}

SyncQueueView::SyncQueueView(QWidget *parent) : QListView(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The marks come from SelectedRole, so Qt's own selection is switched off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    // Rows are measured a batch at a time, so a long queue never holds up a frame.
    setLayoutMode(QListView::Batched);
    // A queue of 100 rows is laid out in three passes: 40, 40 and 20.
    setBatchSize(40);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new SyncQueueDelegate(this));
    // Mouse and keyboard lead to the same signal, so the receiver handles a toggle in one place.
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { Q_EMIT rowToggled(index.row()); });
    makeKeyboardPressable(this, [this](const QModelIndex &index) { Q_EMIT rowToggled(index.row()); });
}

} // namespace korvath

/*
 * Draws a row of equal segments inside one rounded frame, with a child button over each segment
 * for input and focus. The row owns the selection and the enabled flags, and refreshStates()
 * copies them into the buttons, so code that changes either must call it. relayout() places the
 * buttons, and paintEvent() reads their geometry back for fills, dividers and captions. A click on
 * another segment stores the selection and then emits the signal, while setSelectedIndex() on its
 * own emits nothing.
 */
#include "core/kit/segmented_button.h"

#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

namespace {

constexpr int segmentIcon = 18;
constexpr int segmentPadding = 12;

// Takes input and focus for one segment; the row paints it.
class Segment : public QAbstractButton
{
public:
    explicit Segment(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        makeKeyboardPressable(this);
        // Makes Qt send the hover events that event() answers with a repaint.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    // A copy of the segment's foreground, written by refreshStates(); it goes stale if the theme,
    // selection or enabled state changes without that call.
    QColor layerColor;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest nothing is painted, and the row's own drawing underneath shows unchanged.
        if (!isEnabled() || !(underMouse() || isDown() || hasFocus()))
            return;
        QPainter painter(this);
        QColor layer = layerColor;
        // Pressed or focused wins over hovered: 12 percent rather than 8.
        layer.setAlphaF(isDown() || hasFocus() ? 0.12f : 0.08f);
        painter.fillRect(rect(), layer);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }

    // Clicking the selected segment keeps it selected.
    void nextCheckState() override { setChecked(true); }
};

} // namespace

SegmentedButton::SegmentedButton(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        refreshStates();
        update();
    });
}

int SegmentedButton::addSegment(const QString &label, const QString &iconName)
{
    auto *button = new Segment(this);
    button->setText(label);
    const int index = count();
    m_segments.append(Entry{button, iconName, true});
    // The handler keeps the index it was given here, which stays right as long as segments are
    // only appended.
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        // Choosing the selected segment again emits nothing; the refresh just brings the buttons
        // back in line with the row.
        if (index == m_selected) {
            refreshStates();
            return;
        }
        // Stored before the signal, so that a slot asking the row for its colours or selection
        // finds the new state.
        setSelectedIndex(index);
        Q_EMIT selectionChanged(index);
    });
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
    refreshStates();
    // Adding a segment need not resize the row, so no resizeEvent() can be relied on to place the
    // new button.
    relayout();
    updateGeometry();
    return index;
}

QAbstractButton *SegmentedButton::segment(int index) const
{
    return index >= 0 && index < count() ? m_segments.at(index).button : nullptr;
}

void SegmentedButton::setSelectedIndex(int index)
{
    // An index out of range clears the selection: with three segments, 3 is stored as -1.
    m_selected = index >= 0 && index < count() ? index : -1;
    refreshStates();
    update();
}

void SegmentedButton::setSegmentEnabled(int index, bool enabled)
{
    if (index < 0 || index >= count())
        return;
    // Disabling the selected segment leaves it selected; only its colours and its response to
    // input change.
    m_segments[index].enabled = enabled;
    refreshStates();
    update();
}

bool SegmentedButton::isSegmentEnabled(int index) const
{
    // The row's own state counts as well, so a disabled row shows every segment disabled while
    // their separate flags survive.
    return index >= 0 && index < count() && m_segments.at(index).enabled && isEnabled();
}

void SegmentedButton::setButtonHeight(int height)
{
    m_height = height;
    updateGeometry();
    relayout();
}

void SegmentedButton::setShowSelectedIcon(bool show)
{
    m_showSelectedIcon = show;
    // The check mark takes part in segmentWidthHint(), so the preferred width can change with it.
    updateGeometry();
    update();
}

SegmentedButtonStyle SegmentedButton::segmentedStyle() const
{
    // Built from the current theme on each call, so there is no stored style to refresh.
    return veskSegmentedButtonStyle(currentTheme().colors, m_height);
}

QColor SegmentedButton::segmentBackground(int index) const
{
    return segmentedStyle().background(index == m_selected, isSegmentEnabled(index));
}

QColor SegmentedButton::segmentForeground(int index) const
{
    return segmentedStyle().foreground(index == m_selected, isSegmentEnabled(index));
}

void SegmentedButton::refreshStates()
{
    for (int i = 0; i < count(); ++i) {
        // The cast holds because addSegment() stores nothing but Segment objects.
        auto *button = static_cast<Segment *>(m_segments.at(i).button);
        // Only the segment's own flag is passed, since Qt keeps a child disabled while its parent
        // is.
        button->setEnabled(m_segments.at(i).enabled);
        button->setChecked(i == m_selected);
        button->layerColor = segmentForeground(i);
        button->update();
    }
}

int SegmentedButton::segmentWidthHint() const
{
    const QFont font = segmentedStyle().font;
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const Entry &entry = m_segments.at(i);
        // When the check mark is shown, each segment reserves room for it, so that selecting one
        // does not cut a caption that fitted before.
        const bool icon = !entry.iconName.isEmpty() || m_showSelectedIcon;
        widest = qMax(widest, lineWidth(font, entry.button->text()) + (icon ? segmentIcon + 8 : 0));
    }
    // A widest label of 60 with an icon needs 60 + 18 + 8 + 24 = 110, and as all segments are
    // equal, three of them ask for 330.
    return widest + 2 * segmentPadding;
}

QSize SegmentedButton::sizeHint() const
{
    // A row with no segments still asks for the padding of one, 24 pixels.
    return QSize(qMax(1, count()) * segmentWidthHint(), m_height);
}

QSize SegmentedButton::minimumSizeHint() const
{
    return QSize(count() * (2 * segmentPadding), m_height);
}

void SegmentedButton::relayout()
{
    if (count() == 0)
        return;
    // Equal segments, the first on the start side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal step = qreal(width()) / count();
    for (int i = 0; i < count(); ++i) {
        // Both edges are rounded from the same step, so neighbours share an edge without gap or
        // overlap. A width of 100 in three gives edges 0, 33, 67 and 100; in a right-to-left
        // layout the first cell then moves to 67.
        const int left = qRound(step * i);
        const int right = qRound(step * (i + 1));
        QRect cell(left, 0, right - left, height());
        if (rtl)
            cell.moveLeft(width() - right);
        m_segments.at(i).button->setGeometry(cell);
    }
}

void SegmentedButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SegmentedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The colours depend on the row's enabled state, and each button holds a copy of one.
        refreshStates();
        update();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        relayout();
    }
    QWidget::changeEvent(event);
}

void SegmentedButton::paintEvent(QPaintEvent *)
{
    if (count() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SegmentedButtonStyle style = segmentedStyle();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, style.radius, style.radius);

    painter.save();
    // The fills are plain rectangles; the clip gives the outer segments their rounded corners.
    painter.setClipPath(shape);
    for (int i = 0; i < count(); ++i)
        painter.fillRect(m_segments.at(i).button->geometry(), segmentBackground(i));
    // The clip has to go before the border is drawn, or the half of the stroke outside the shape
    // would be cut off.
    painter.restore();

    painter.setPen(QPen(style.border, style.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Starts at 1 because each divider stands on the start edge of its segment, and the first one
    // has the frame there.
    for (int i = 1; i < count(); ++i) {
        const QRect cell = m_segments.at(i).button->geometry();
        // QRect::right() is the last pixel inside the cell: for a cell from 33 to 67 it is 66, and
        // the shared edge is 67.
        const qreal x = rtl ? cell.right() + 1 : cell.left();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }

    painter.setFont(style.font);
    const QFontMetricsF metrics(style.font);
    for (int i = 0; i < count(); ++i) {
        const Entry &entry = m_segments.at(i);
        const QRect cell = entry.button->geometry().adjusted(segmentPadding, 0, -segmentPadding, 0);
        const QColor foreground = segmentForeground(i);
        // The check mark takes the place of the selected segment's own icon, so there is never
        // more than one to make room for.
        const QString icon = i == m_selected && m_showSelectedIcon ? QStringLiteral("round/check") : entry.iconName;
        const int iconSpace = icon.isEmpty() ? 0 : segmentIcon + 8;
        const int available = qMax(0, cell.width() - iconSpace);
        const QString caption = fittedLine(style.font, entry.button->text(), available);
        const int total = iconSpace + qMin(available, qCeil(metrics.horizontalAdvance(caption)));
        // Icon, gap and caption are centred as one block. In a cell 86 wide inside its padding, an
        // icon and a caption of 40 take 26 + 40 = 66, which leaves 10 on either side.
        const int start = cell.left() + (cell.width() - total) / 2;
        int textX = start;
        if (!icon.isEmpty()) {
            // In a right-to-left layout the icon ends the block: with a total of 66 it stands at
            // start + 48, 8 pixels after a caption of 40 that begins at start.
            const int iconX = rtl ? start + total - segmentIcon : start;
            painter.drawPixmap(iconX, (height() - segmentIcon) / 2,
                               iconPixmap(icon, foreground, segmentIcon, devicePixelRatioF()));
            if (!rtl)
                textX += iconSpace;
        }
        painter.setPen(foreground);
        painter.drawText(QRect(textX, 0, total - iconSpace, height()), Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
}

} // namespace korvath

/*
 * Paints a clickable row by hand on top of QAbstractButton, which supplies the clicks and holds
 * the label text. The setters store their values and ask for a repaint, or for a new layout when
 * the base height changes; paintEvent then works the whole look out from those fields, the
 * widget's state and the current theme. Icons, badge and text are positioned as if the row read
 * left to right and go through placed, so mirroring is done in one spot.
 */
#include "core/kit/icon_row.h"

#include "core/kit/focus_mark.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int rowMargin = 16;
constexpr int endGap = 8;

} // namespace

IconRow::IconRow(const QString &label, const QString &iconName, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName), m_label(currentTheme().bodyLarge)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    makeKeyboardPressable(this);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void IconRow::setIconSize(int size, int gap)
{
    m_iconSize = size;
    m_iconGap = gap;
    update();
}

void IconRow::setLabelStyle(const TextStyle &style)
{
    m_label = style;
    update();
}

void IconRow::setBaseHeight(int height)
{
    m_baseHeight = height;
    updateGeometry();
}

void IconRow::setEndIcon(const QString &name, ThemeColor color, int size)
{
    m_endIcon = name;
    m_endColor = std::move(color);
    m_endSize = size;
    update();
}

void IconRow::setFramed(int radius)
{
    m_radius = radius;
    if (radius > 0)
        setFocusMarkShape(this, radius);
    update();
}

void IconRow::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    update();
}

void IconRow::setIconBadge(bool shown)
{
    m_badge = shown;
    update();
}

void IconRow::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize IconRow::sizeHint() const
{
    // The text scale can raise the height but not lower it: a base of 56 gives 84 at scale 1.5 and
    // stays 56 at 0.8.
    return QSize(280, qMax(m_baseHeight, qRound(m_baseHeight * textScaleOf(this))));
}

bool IconRow::event(QEvent *event)
{
    // The hover tint is not stored: paintEvent asks underMouse(), so entering and leaving need
    // only a repaint.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

QRect IconRow::placed(const QRect &logical) const
{
    // In a right-to-left row 300 wide, an icon 22 wide at x 16 lands at 300 - 16 - 22 = 262.
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void IconRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    const QColor accent = isEnabled() ? theme.colors.primary : theme.disabledForeground;

    QColor ground = theme.colors.surfaceContainerLow;
    // The tints stack, selection first and hover or press over it, so a selected row still answers
    // the pointer.
    if (m_selected)
        ground = blendOver(ground, theme.colors.primary, 0.10);
    const bool tinted = isEnabled() && (underMouse() || isDown());
    if (tinted)
        ground = blendOver(ground, theme.colors.primary, isDown() ? 0.12 : 0.06);
    if (m_radius > 0) {
        paintRoundedBox(painter, QRectF(rect()), m_radius, ground, m_selected ? theme.colors.primary : theme.colors.outlineVariant);
    } else if (tinted || m_selected) {
        // A flat row that is neither tinted nor selected fills nothing, and whatever lies behind
        // it shows through.
        painter.fillRect(rect(), ground);
    }

    const QRect icon = placed(QRect(rowMargin, (height() - m_iconSize) / 2, m_iconSize, m_iconSize));
    painter.drawPixmap(icon, iconPixmap(m_iconName, accent, m_iconSize, devicePixelRatioF()));
    if (m_badge) {
        // With the default sizes the icon spans x 16 to 38 from y 17, and the badge starts at 28,
        // 11, so it sticks out by 6 above and beyond the icon's end.
        const QRect badge = placed(QRect(rowMargin + m_iconSize - 10, (height() - m_iconSize) / 2 - 6, 16, 16));
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.error);
        painter.drawEllipse(badge);
        painter.setPen(theme.colors.onError);
        painter.setFont(TextStyle{10, QFont::Bold}.font());
        painter.drawText(badge, Qt::AlignCenter, u"!"_s);
    }
    int end = rowMargin;
    if (!m_endIcon.isEmpty()) {
        const QRect mark = placed(QRect(width() - rowMargin - m_endSize, (height() - m_endSize) / 2, m_endSize, m_endSize));
        // A disabled row, or a mark whose colour was left empty, falls back to the disabled
        // colour; the check also keeps an empty function from being called.
        const QColor color = isEnabled() && m_endColor ? m_endColor(theme) : theme.disabledForeground;
        painter.drawPixmap(mark, iconPixmap(m_endIcon, color, m_endSize, devicePixelRatioF()));
        end += m_endSize + endGap;
    }

    // By default the text starts at 16 + 22 + 14 = 52; an end mark of 20 raises the space kept at
    // the end from 16 to 44.
    const int start = rowMargin + m_iconSize + m_iconGap;
    // Bold goes on a copy, so the row gets its own weight back once it is deselected.
    TextStyle label = m_label;
    if (m_selected)
        label.weight = QFont::Bold;
    painter.setPen(isEnabled() ? theme.colors.onSurface : theme.disabledForeground);
    painter.setFont(label.font());
    if (m_subtitle.isEmpty()) {
        paintLeadingText(painter, this, placed(QRect(start, 0, width() - start - end, height())), text());
        return;
    }
    // Both lines share the height less 8 above and below: at 56 each gets 20, and the label's
    // bottom and the subtitle's top meet at y 28.
    const int half = (height() - 16) / 2;
    paintLeadingText(painter, this, placed(QRect(start, 8, width() - start - end, half)), text(), Qt::AlignBottom);
    painter.setPen(isEnabled() ? theme.colors.onSurfaceVariant : theme.disabledForeground);
    painter.setFont(theme.bodySmall.font());
    paintLeadingText(painter, this, placed(QRect(start, 8 + half, width() - start - end, half)), m_subtitle, Qt::AlignTop);
}

} // namespace korvath

#include "core/kit/chip.h"

#include "core/kit/focus_mark.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/leading_text.h"
#include "core/kit/rounded_surface.h"
#include "core/text/display_text.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace korvath {

namespace {

constexpr int chipHeight = 32;
constexpr int chipIcon = 18;
// The text keeps this far from an edge; an icon keeps its own room before it.
constexpr int textPadding = 16;
constexpr int iconPadding = 8;
// A chosen item's close button, centred in the chip's height at its end.
constexpr int removeSize = 28;
constexpr int removeGlyph = 16;
constexpr int removeMargin = (chipHeight - removeSize) / 2;

} // namespace

Chip::Chip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, qreal(currentTheme().chipRadius)});
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(currentTheme().titleSmall.font());
    // As wide as its text, but a row may make it narrower.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateGeometry();
        refreshToolTip();
        update();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

Chip *Chip::chosenItem(const QString &label, std::function<void()> remove, QWidget *parent)
{
    auto *chip = new Chip(label, parent);
    chip->m_item = true;
    chip->setCheckable(false);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setAttribute(Qt::WA_Hover, false);
    // The pointer shows what lies under the chip: the card that opens the choice.
    chip->unsetCursor();
    if (remove) {
        chip->m_remove = new IconButton(QStringLiteral("round/close"), QStringLiteral("حذف ") + label, chip);
        chip->m_remove->setGlyphSize(removeGlyph);
        chip->m_remove->setFixedSize(removeSize, removeSize);
        connect(chip->m_remove, &QAbstractButton::clicked, chip, std::move(remove));
    }
    chip->updateGeometry();
    return chip;
}

void Chip::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

bool Chip::showsIcon() const
{
    return isChecked() || !m_iconName.isEmpty();
}

bool Chip::chosen() const
{
    return isChecked() || m_item;
}

QColor Chip::backgroundColor() const
{
    const ColorScheme &c = currentTheme().colors;
    if (!isEnabled()) {
        QColor disabled = c.onSurface;
        disabled.setAlphaF(chosen() ? 0.12f : 0.0f);
        return disabled;
    }
    return chosen() ? c.secondaryContainer : QColor(Qt::transparent);
}

QColor Chip::foregroundColor() const
{
    const Theme &theme = currentTheme();
    if (!isEnabled())
        return theme.disabledForeground;
    return chosen() ? theme.colors.onSecondaryContainer : theme.colors.onSurfaceVariant;
}

QColor Chip::borderColor() const
{
    const ColorScheme &c = currentTheme().colors;
    if (!isEnabled()) {
        QColor disabled = c.onSurface;
        disabled.setAlphaF(0.12f);
        return disabled;
    }
    return chosen() ? c.secondaryContainer : c.outlineVariant;
}

int Chip::startPadding() const
{
    return showsIcon() ? iconPadding + chipIcon + iconPadding : textPadding;
}

int Chip::endPadding() const
{
    return m_remove ? removeMargin + removeSize + removeMargin : textPadding;
}

QSize Chip::sizeHint() const
{
    return QSize(lineWidth(font(), text()) + startPadding() + endPadding(), chipHeight);
}

QSize Chip::minimumSizeHint() const
{
    // Room for a letter and the ellipsis at least.
    const int least = lineWidth(font(), text().left(1) + QChar(0x2026)) + startPadding() + endPadding();
    return QSize(qMin(least, sizeHint().width()), chipHeight);
}

QRect Chip::textRect() const
{
    return layoutDirection() == Qt::RightToLeft ? rect().adjusted(endPadding(), 0, -startPadding(), 0)
                                                : rect().adjusted(startPadding(), 0, -endPadding(), 0);
}

void Chip::refreshToolTip()
{
    // The test fittedLine cuts by.
    const bool cut = QFontMetricsF(font()).horizontalAdvance(text()) > textRect().width();
    setToolTip(cut ? plainToolTip(text()) : QString());
}

void Chip::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_remove) {
        const QRect end(width() - removeMargin - removeSize, removeMargin, removeSize, removeSize);
        m_remove->setGeometry(QStyle::visualRect(layoutDirection(), rect(), end));
    }
    refreshToolTip();
}

bool Chip::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave
        || event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

bool Chip::hitButton(const QPoint &position) const
{
    // A chosen item lets a press through to what it stands on.
    return !m_item && QAbstractButton::hitButton(position);
}

void Chip::paintBox(QPainter &painter) const
{
    const int radius = currentTheme().chipRadius;
    paintRoundedBox(painter, QRectF(rect()), radius, backgroundColor(), borderColor());
    const bool focused = showsKeyboardFocus(this);
    if (!m_item && isEnabled() && (underMouse() || isDown() || focused)) {
        QColor layer = foregroundColor();
        layer.setAlphaF(isDown() || focused ? 0.12f : 0.08f);
        paintRoundedBox(painter, QRectF(rect()), radius, layer);
    }
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter);
    const QColor foreground = foregroundColor();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (showsIcon()) {
        const QString icon = isChecked() ? QStringLiteral("round/check") : m_iconName;
        const int iconX = rtl ? width() - iconPadding - chipIcon : iconPadding;
        painter.drawPixmap(iconX, (height() - chipIcon) / 2, iconPixmap(icon, foreground, chipIcon, devicePixelRatioF()));
    }
    const QRect box = textRect();
    painter.setPen(foreground);
    painter.setFont(font());
    const QString caption = fittedLine(font(), text(), box.width());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace korvath

#include "core/kit/chip.h"

#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/rounded_surface.h"
#include "core/text/display_text.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace korvath {

namespace {

constexpr int chipHeight = 32;
constexpr int chipIcon = 18;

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

QColor Chip::backgroundColor() const
{
    const ColorScheme &c = currentTheme().colors;
    if (!isEnabled()) {
        QColor disabled = c.onSurface;
        disabled.setAlphaF(isChecked() ? 0.12f : 0.0f);
        return disabled;
    }
    return isChecked() ? c.secondaryContainer : QColor(Qt::transparent);
}

QColor Chip::foregroundColor() const
{
    const Theme &theme = currentTheme();
    if (!isEnabled())
        return theme.disabledForeground;
    return isChecked() ? theme.colors.onSecondaryContainer : theme.colors.onSurfaceVariant;
}

QColor Chip::borderColor() const
{
    const ColorScheme &c = currentTheme().colors;
    if (!isEnabled()) {
        QColor disabled = c.onSurface;
        disabled.setAlphaF(0.12f);
        return disabled;
    }
    return isChecked() ? c.secondaryContainer : c.outlineVariant;
}

int Chip::padding() const
{
    return showsIcon() ? 8 + chipIcon + 8 + 16 : 32;
}

QSize Chip::sizeHint() const
{
    return QSize(lineWidth(font(), text()) + padding(), chipHeight);
}

QSize Chip::minimumSizeHint() const
{
    // Room for a letter and the ellipsis at least.
    const int least = lineWidth(font(), text().left(1) + QChar(0x2026)) + padding();
    return QSize(qMin(least, sizeHint().width()), chipHeight);
}

QRect Chip::textRect() const
{
    if (!showsIcon())
        return rect().adjusted(16, 0, -16, 0);
    return layoutDirection() == Qt::RightToLeft ? rect().adjusted(16, 0, -(8 + chipIcon + 8), 0)
                                                : rect().adjusted(8 + chipIcon + 8, 0, -16, 0);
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
    refreshToolTip();
}

bool Chip::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave
        || event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

void Chip::paintBox(QPainter &painter) const
{
    const int radius = currentTheme().chipRadius;
    paintRoundedBox(painter, QRectF(rect()), radius, backgroundColor(), borderColor());
    if (isEnabled() && (underMouse() || isDown() || hasFocus())) {
        QColor layer = foregroundColor();
        layer.setAlphaF(isDown() || hasFocus() ? 0.12f : 0.08f);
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
        const int iconX = rtl ? width() - 8 - chipIcon : 8;
        painter.drawPixmap(iconX, (height() - chipIcon) / 2, iconPixmap(icon, foreground, chipIcon, devicePixelRatioF()));
    }
    const QRect box = textRect();
    painter.setPen(foreground);
    painter.setFont(font());
    const QString caption = fittedLine(font(), text(), box.width());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace korvath

/*
 * Paints a rounded background whose colours are functions of the theme, evaluated at each paint,
 * so a theme change only has to trigger a repaint.
 */
#include "channel_sync/sync_card.h"

#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korvath {

SyncCard::SyncCard(ThemeColor fill, ThemeColor border, int radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
    // update() has several overloads; qOverload<>() picks the one without arguments.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SyncCard::setColors(ThemeColor fill, ThemeColor border)
{
    m_fill = std::move(fill);
    m_border = std::move(border);
    update();
}

QColor SyncCard::fillColor() const
{
    // An empty colour function means transparent, not an error.
    return m_fill ? m_fill(currentTheme()) : QColor(Qt::transparent);
}

QColor SyncCard::borderColor() const
{
    return m_border ? m_border(currentTheme()) : QColor(Qt::transparent);
}

void SyncCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the one-pixel outline inside the widget: at a width of 100 the
    // path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(path, fillColor());
    const QColor border = borderColor();
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
}

} // namespace korvath

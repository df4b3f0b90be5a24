/*
 * Paints a rounded pane with an optional outline, working its colours out from the current theme
 * at each paint, so a theme change needs only a repaint.
 */
#include "sports/sports_pane.h"

#include "core/kit/screen_metrics.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korvath {

QColor SportsPane::tint(const Theme &theme)
{
    return blendOver(theme.colors.surface, theme.colors.primary, theme.dark ? 0.08 : 0.04);
}

// An empty fill falls back to tint(), while an empty border stays empty and means no outline.
SportsPane::SportsPane(ThemeColor fill, int radius, ThemeColor border, QWidget *parent)
    : QWidget(parent), m_fill(fill ? std::move(fill) : ThemeColor(&SportsPane::tint)), m_border(std::move(border)), m_radius(radius)
{
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SportsPane::setColors(ThemeColor fill, ThemeColor border)
{
    m_fill = fill ? std::move(fill) : ThemeColor(&SportsPane::tint);
    m_border = std::move(border);
    update();
}

void SportsPane::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1 pixel outline on pixel centres, so the widget's edge does
    // not cut it.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(path, m_fill(theme));
    if (m_border) {
        painter.setPen(QPen(m_border(theme), 1));
        painter.drawPath(path);
    }
}

} // namespace korvath

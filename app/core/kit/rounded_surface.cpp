/*
 * Paints rounded boxes whose colours are looked up in the theme at paint time, so a theme change
 * needs no more than a repaint. The widget hands its look to paintSurface(), which resolves the
 * colours and passes them to paintRoundedBox(), where the drawing is done.
 */
#include "core/kit/rounded_surface.h"

#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korvath {

SurfaceLook outlinedLook(qreal radius, ThemeColor fill)
{
    if (!fill)
        fill = [](const Theme &theme) { return theme.colors.surface; };
    return {.fill = std::move(fill), .outline = [](const Theme &theme) { return theme.colors.outlineVariant; }, .radius = radius};
}

void paintRoundedBox(QPainter &painter, const QRectF &area, qreal radius, const QColor &fill, const QColor &outline,
                     qreal outlineWidth, qreal inset)
{
    QPainterPath path;
    // A stroke is centred on its path: with inset 0.5 and width 1 it covers the pixel from 0 to 1
    // inside the area.
    path.addRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
    // Restoring afterwards keeps the antialiasing hint from leaking into the caller's later
    // drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0)
        painter.fillPath(path, fill);
    if (outline.isValid() && outline.alpha() > 0)
        painter.strokePath(path, QPen(outline, outlineWidth));
    painter.restore();
}

void paintSurface(QPainter &painter, const QRectF &area, const SurfaceLook &look, const Theme &theme)
{
    // A missing outline becomes an invalid QColor, which paintRoundedBox() leaves undrawn.
    paintRoundedBox(painter, area, look.radius, look.fill ? look.fill(theme) : QColor(Qt::transparent),
                    look.outline ? look.outline(theme) : QColor(), look.outlineWidth, look.inset);
}

RoundedSurface::RoundedSurface(SurfaceLook look, QWidget *parent) : QWidget(parent), m_look(std::move(look))
{
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QColor RoundedSurface::fillColor() const
{
    return m_look.fill ? m_look.fill(currentTheme()) : QColor(Qt::transparent);
}

QColor RoundedSurface::outlineColor() const
{
    // Transparent here, where paintSurface() passes an invalid colour; neither one is drawn.
    return m_look.outline ? m_look.outline(currentTheme()) : QColor(Qt::transparent);
}

void RoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), m_look, currentTheme());
}

RoundedSurface *dividerRule(QWidget *parent)
{
    auto *rule = new RoundedSurface({.fill = [](const Theme &theme) { return theme.divider; }, .radius = 0, .inset = 0}, parent);
    rule->setFixedHeight(1);
    return rule;
}

} // namespace korvath

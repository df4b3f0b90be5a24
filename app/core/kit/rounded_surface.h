#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

class QPainter;

namespace korvath {

// How a rounded box of the design looks: a theme fill, an optional theme outline, its corners.
struct SurfaceLook
{
    ThemeColor fill;
    // No outline when empty.
    ThemeColor outline;
    qreal radius = 16;
    qreal outlineWidth = 1;
    // The shape sits this far inside its area, so that a one-pixel outline falls on whole
    // pixels; a box without an outline that meets its neighbours edge to edge takes 0.
    qreal inset = 0.5;
};

// The common card: a theme fill (the surface unless given) inside a one-pixel outline-variant
// border.
SurfaceLook outlinedLook(qreal radius, ThemeColor fill = {});

// Paints the look's box on the area in the theme's colours.
void paintSurface(QPainter &painter, const QRectF &area, const SurfaceLook &look, const Theme &theme);
// The same box in colours already chosen, for a widget whose box follows its own state (pressed,
// focused, selected); no outline where it is invalid or transparent.
void paintRoundedBox(QPainter &painter, const QRectF &area, qreal radius, const QColor &fill, const QColor &outline = {},
                     qreal outlineWidth = 1, qreal inset = 0.5);

// A widget that paints a SurfaceLook behind its children and repaints when the theme changes:
// the cards, panes, bars and chips that are nothing but a rounded box.
class RoundedSurface : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedSurface(SurfaceLook look, QWidget *parent = nullptr);

    const SurfaceLook &look() const { return m_look; }
    // The colours the look takes in the current theme (transparent where it has none).
    QColor fillColor() const;
    QColor outlineColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SurfaceLook m_look;
};

// A one-pixel rule across its width in the theme's divider colour: a square fill that meets its
// neighbours (an inset would leave it no height).
RoundedSurface *dividerRule(QWidget *parent = nullptr);

} // namespace korvath

#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace korvath {

// The supporter mosaic: a faint line motif (an outline, a four-pointed star and a small
// circle, designed in a 96 square) scaled to 80 and tiled from the top-left corner, never
// mirrored. Painted in `color` when given, else in the faint colour of the page (light or
// dark) or of the brand gradient.
class SupporterMosaic
{
public:
    SupporterMosaic(bool dark = false, bool page = false, std::optional<QColor> color = std::nullopt);

    static constexpr qreal designSize = 96;
    static constexpr qreal cellSize = 80;

    bool dark() const { return m_dark; }
    bool page() const { return m_page; }
    std::optional<QColor> color() const { return m_color; }
    QColor strokeColor() const;

    // Top-left corners of the motifs that an area of this size holds.
    static QList<QPointF> motifOrigins(const QSizeF &size);
    // Paints the mosaic over the area at the painter's origin, clipped to it; only motifs that
    // touch `exposed` (when given) are drawn.
    void paint(QPainter &painter, const QSizeF &size, const QRectF &exposed = {}) const;
    // Whether a widget that painted `previous` must paint again.
    bool shouldRepaint(const SupporterMosaic &previous) const;

    bool operator==(const SupporterMosaic &other) const { return !shouldRepaint(other); }

private:
    bool m_dark;
    bool m_page;
    std::optional<QColor> m_color;
};

} // namespace korvath

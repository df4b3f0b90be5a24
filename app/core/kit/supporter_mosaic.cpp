/*
 * Strokes one shared line path over a grid of square cells. paint() takes the grid from
 * motifOrigins(), skips the cells away from the exposed area and draws the rest in strokeColor();
 * shouldRepaint() compares the three values that colour is chosen from.
 */
#include "core/kit/supporter_mosaic.h"

#include <QPainter>
#include <QPainterPath>

namespace korvath {

namespace {

// The motif in cell coordinates (already scaled from the 96 design square to 80).
const QPainterPath &motif()
{
    // Built on the first call and then shared by all mosaics, as neither area nor colour is part
    // of it. Points are multiplied by 80 / 96, so the outline's tip at x = 96 lands on 80 and
    // touches the next cell's left tip.
    static const QPainterPath path = [] {
        const qreal scale = SupporterMosaic::cellSize / SupporterMosaic::designSize;
        auto polygon = [scale](std::initializer_list<QPointF> points) {
            QPolygonF result;
            for (const QPointF &point : points)
                result << point * scale;
            result << result.first();
            return result;
        };
        QPainterPath result;
        result.addPolygon(polygon({{48, 0}, {60, 24}, {84, 36}, {96, 48}, {72, 60}, {60, 84}, {48, 96}, {36, 72},
                                   {12, 60}, {0, 48}, {24, 36}, {36, 12}}));
        result.closeSubpath();
        result.addPolygon(polygon({{48, 22}, {56, 40}, {74, 48}, {56, 56}, {48, 74}, {40, 56}, {22, 48}, {40, 40}}));
        result.closeSubpath();
        result.addEllipse(QPointF(48, 48) * scale, 6 * scale, 6 * scale);
        return result;
    }();
    return path;
}

} // namespace

SupporterMosaic::SupporterMosaic(bool dark, bool page, std::optional<QColor> color)
    : m_dark(dark), m_page(page), m_color(color)
{
}

QColor SupporterMosaic::strokeColor() const
{
    if (m_color)
        return *m_color;
    // fromRgba() keeps the alpha byte, 0x18 or 0x10 of 255 here, which is what makes the lines
    // faint.
    if (m_page)
        return QColor::fromRgba(m_dark ? 0x187BB9FF : 0x100755AD);
    return QColor::fromRgba(0x16D7EBFF);
}

QList<QPointF> SupporterMosaic::motifOrigins(const QSizeF &size)
{
    QList<QPointF> origins;
    // Cells cut off at the right or bottom count too: 200 × 100 gives x = 0, 80, 160 and y = 0,
    // 80, so six origins.
    for (qreal y = 0; y < size.height(); y += cellSize) {
        for (qreal x = 0; x < size.width(); x += cellSize)
            origins.append(QPointF(x, y));
    }
    return origins;
}

void SupporterMosaic::paint(QPainter &painter, const QSizeF &size, const QRectF &exposed) const
{
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.setPen(QPen(strokeColor(), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF wanted = exposed.isNull() ? QRectF(QPointF(0, 0), size) : exposed;
    const QPainterPath &path = motif();
    for (const QPointF &origin : motifOrigins(size)) {
        // Strokes reach half a pixel beyond their cell.
        if (!QRectF(origin, QSizeF(cellSize, cellSize)).adjusted(-1, -1, 1, 1).intersects(wanted))
            continue;
        painter.drawPath(path.translated(origin));
    }
    painter.restore();
}

bool SupporterMosaic::shouldRepaint(const SupporterMosaic &previous) const
{
    return m_page != previous.m_page || m_dark != previous.m_dark || m_color != previous.m_color;
}

} // namespace korvath

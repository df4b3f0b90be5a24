#pragma once

#include <QWidget>

namespace korvath {

class ClockAnimation;

// The brand logo on its blue tile, beating once every 1250 ms. Still (scale 1.0) while motion
// is reduced. Hidden from screen readers. The widget leaves room around the tile for the beat
// (the tile grows by up to 9 %), so it is a little larger than `size`.
class HeartbeatLogo : public QWidget
{
    Q_OBJECT

public:
    explicit HeartbeatLogo(int size = 112, QWidget *parent = nullptr);

    static constexpr int cycleMs = 1250;
    static constexpr qreal peakScale = 1.09;
    // The brand blue of the tile.
    static QColor tileColor();
    // The logo artwork as a resource path (an SVG of the client's own).
    static QString logoResource();

    int tileSize() const { return m_size; }
    // Extra room on each side of the tile for the beat.
    int beatMargin() const;
    // The current scale of the tile.
    qreal beat() const;
    bool isBeating() const;

    // The scale at a point of the cycle, `progress` in [0, 1).
    static qreal scaleAt(qreal progress);
    // Draws the tile with the logo, unscaled, into the square.
    static void paintTile(QPainter &painter, const QRectF &tile);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followMotion();

    int m_size;
    ClockAnimation *m_controller;
};

} // namespace korvath

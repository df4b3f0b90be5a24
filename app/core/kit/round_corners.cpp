/*
 * Rounds a widget by laying a child over it that paints the area outside the corners, so the
 * widget's own painting stays as it is. The overlay follows its target through an event filter: a
 * resize refits it and its mask, and a new child makes it raise itself again. The public function
 * only creates the overlay, which the target then owns as its child.
 */
#include "core/kit/round_corners.h"

#include "core/kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

namespace {

class CornerMask : public QWidget
{
public:
    CornerMask(QWidget *target, int radius, ThemeColor outside, ThemeColor border, bool topOnly)
        : QWidget(target), m_radius(radius), m_outside(std::move(outside)), m_border(std::move(border)), m_topOnly(topOnly)
    {
        // The overlay covers the whole target, so without this it would take the clicks meant for
        // what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        target->installEventFilter(this);
        fit();
        raise();
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize) {
                fit();
            } else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
                // A new child is stacked above its siblings and could otherwise cover the corners.
                raise();
            }
        }
        // The target still handles each event itself.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor outside = m_outside ? m_outside(theme) : theme.pageBackground;
        // Each corner: its square without the quarter circle, clipped to the square.
        const qreal r = m_radius;
        // In a QRectF right() and bottom() are the true edges, so the squares need no + 1 here,
        // unlike the QRects in fit().
        const QRectF box(rect());
        const QPointF centres[] = {{box.left() + r, box.top() + r}, {box.right() - r, box.top() + r},
                                   {box.left() + r, box.bottom() - r}, {box.right() - r, box.bottom() - r}};
        const QRectF squares[] = {{box.left(), box.top(), r, r}, {box.right() - r, box.top(), r, r},
                                  {box.left(), box.bottom() - r, r, r}, {box.right() - r, box.bottom() - r, r, r}};
        for (int i = 0; i < (m_topOnly ? 2 : 4); ++i) {
            QPainterPath corner;
            // The quarter circle lies in both shapes, counts twice and stays unfilled. The other
            // three quarters count once and would be filled, but the clip to the square drops
            // them.
            corner.setFillRule(Qt::OddEvenFill);
            corner.addRect(squares[i]);
            corner.addEllipse(centres[i], r, r);
            painter.save();
            painter.setClipRect(squares[i]);
            painter.fillPath(corner, outside);
            painter.restore();
        }
        if (m_border) {
            QPainterPath outline;
            // Half a pixel inwards, a pen of width 1 covers whole pixels along the edge.
            outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            painter.setPen(QPen(m_border(theme), 1));
            painter.drawPath(outline);
        }
    }

private:
    void fit()
    {
        setGeometry(parentWidget()->rect());
        // Only the corners (and the outline when drawn) take part in painting.
        if (m_border)
            return;
        const int r = m_radius;
        const QRect box = rect();
        QRegion corners;
        corners += QRect(box.left(), box.top(), r, r);
        // QRect::right() is the last pixel, not the edge: with width 100 and radius 16 it is 99,
        // so the square starts at 84 and ends at 99.
        corners += QRect(box.right() - r + 1, box.top(), r, r);
        if (!m_topOnly) {
            corners += QRect(box.left(), box.bottom() - r + 1, r, r);
            corners += QRect(box.right() - r + 1, box.bottom() - r + 1, r, r);
        }
        setMask(corners);
    }

    int m_radius;
    ThemeColor m_outside;
    ThemeColor m_border;
    bool m_topOnly;
};

} // namespace

void roundCorners(QWidget *widget, int radius, ThemeColor outside, ThemeColor border, bool topOnly)
{
    new CornerMask(widget, radius, std::move(outside), std::move(border), topOnly);
}

} // namespace korvath

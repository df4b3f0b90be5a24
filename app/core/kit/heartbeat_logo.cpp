/*
 * Draws a logo on a rounded tile and scales it in a repeating beat. Each change of the animation's
 * value asks for a repaint; paintEvent() turns the value into a scale through beat() and
 * scaleAt(), and paintTile() draws around the widget's centre. followMotion() starts or stills the
 * animation, first from the constructor and again when the reduced-motion setting changes.
 */
#include "core/kit/heartbeat_logo.h"

#include "core/kit/clock_animation.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/state/motion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace korvath {

namespace {

QSvgRenderer &logoRenderer()
{
    // Loaded on the first call and then shared by every tile painted.
    static QSvgRenderer renderer(HeartbeatLogo::logoResource());
    return renderer;
}

} // namespace

HeartbeatLogo::HeartbeatLogo(int size, QWidget *parent)
    : QWidget(parent), m_size(qMax(1, size)), m_controller(new ClockAnimation(0, this))
{
    hideFromScreenReaders(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_controller, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Motion::instance(), &Motion::reducedChanged, this, &HeartbeatLogo::followMotion);
    followMotion();
}

QColor HeartbeatLogo::tileColor()
{
    return QColor(0xFF0755ADu);
}

QString HeartbeatLogo::logoResource()
{
    return QStringLiteral(":/assets/logo.svg");
}

int HeartbeatLogo::beatMargin() const
{
    // Half of the growth falls on each side, rounded up so the peak is not clipped: a tile of 112
    // grows by 10.08, half of that is 5.04, so the margin is 6 and the widget 124 wide.
    return int(std::ceil(m_size * (peakScale - 1.0) / 2.0));
}

qreal HeartbeatLogo::beat() const
{
    return m_controller->isRunning() ? scaleAt(m_controller->value()) : 1.0;
}

bool HeartbeatLogo::isBeating() const
{
    return m_controller->isRunning();
}

qreal HeartbeatLogo::scaleAt(qreal progress)
{
    // Weights out of 100: 12 up (ease-out), 12 down, 12 up, 20 down, 44 at rest.
    static const QEasingCurve easeOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    // Keeps only the fraction, so 1.25 reads as 0.25 and exactly 1.0 starts the next cycle.
    // Halfway through the first fall, t = 0.18 gives 1.09 + (1.01 - 1.09) * 0.5 = 1.05.
    const qreal t = progress - std::floor(progress);
    auto between = [](qreal from, qreal to, qreal amount) { return from + (to - from) * amount; };
    if (t < 0.12)
        return between(1.0, peakScale, easeOut.valueForProgress(t / 0.12));
    if (t < 0.24)
        return between(peakScale, 1.01, (t - 0.12) / 0.12);
    if (t < 0.36)
        return between(1.01, 1.06, (t - 0.24) / 0.12);
    if (t < 0.56)
        return between(1.06, 1.0, (t - 0.36) / 0.20);
    return 1.0;
}

void HeartbeatLogo::paintTile(QPainter &painter, const QRectF &tile)
{
    const qreal side = qMin(tile.width(), tile.height());
    QPainterPath shape;
    shape.addRoundedRect(tile, side * 0.23, side * 0.23);
    painter.fillPath(shape, tileColor());
    const qreal inset = side * 0.18;
    const QRectF inner = tile.adjusted(inset, inset, -inset, -inset);
    QSvgRenderer &renderer = logoRenderer();
    if (!renderer.isValid())
        return;
    // Fitted inside, keeping the artwork's proportions.
    QSizeF art = renderer.viewBoxF().size();
    // An empty view box has no proportions to keep, so the artwork is taken as square.
    if (art.isEmpty())
        art = QSizeF(1, 1);
    art.scale(inner.size(), Qt::KeepAspectRatio);
    const QRectF target(inner.center() - QPointF(art.width() / 2, art.height() / 2), art);
    renderer.render(&painter, target);
}

QSize HeartbeatLogo::sizeHint() const
{
    const int side = m_size + 2 * beatMargin();
    return QSize(side, side);
}

void HeartbeatLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = beat();
    // The origin moves to the centre before scaling, so the tile, laid out around zero, grows
    // evenly on all sides.
    painter.translate(centre);
    painter.scale(scale, scale);
    paintTile(painter, QRectF(-m_size / 2.0, -m_size / 2.0, m_size, m_size));
}

void HeartbeatLogo::followMotion()
{
    if (Motion::reduced()) {
        // Stopped at its start: scale 1.0.
        m_controller->setValue(0);
        update();
        return;
    }
    // A cycle under way is left alone, so a repeated call does not jump the beat back to its
    // start.
    if (!m_controller->isRunning())
        m_controller->repeat(cycleMs);
}

} // namespace korvath

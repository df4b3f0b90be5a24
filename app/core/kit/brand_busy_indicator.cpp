#include "core/kit/brand_busy_indicator.h"

#include "core/kit/accessibility.h"
#include "core/kit/clock_animation.h"
#include "core/kit/loading_label.h"
#include "core/state/motion.h"
#include "core/kit/theme.h"

#include <QPainter>

#include <cmath>

namespace korvath {

BrandBusyIndicator::BrandBusyIndicator(qreal strokeWidth, std::optional<QString> label, QWidget *parent)
    : QWidget(parent), m_strokeWidth(qBound(0.5, strokeWidth, qreal(side) / 2)), m_spin(new ClockAnimation(0, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::ProgressBar);
    setAccessibleName(loadingLabel(label.value_or(QStringLiteral("در حال دریافت"))));
    connect(m_spin, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Motion::instance(), &Motion::reducedChanged, this, &BrandBusyIndicator::followMotion);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    followMotion();
}

QString BrandBusyIndicator::spokenLabel() const
{
    return accessibleName();
}

bool BrandBusyIndicator::isSpinning() const
{
    return m_spin->isRunning();
}

void BrandBusyIndicator::followMotion()
{
    if (Motion::reduced()) {
        m_spin->setValue(0);
        update();
    } else if (!m_spin->isRunning()) {
        m_spin->repeat(cycleMs);
    }
}

void BrandBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_strokeWidth / 2;
    const QRectF box(QRectF(rect()).center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    QPen pen(currentTheme().colors.primary, m_strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);

    // Qt angles: 1/16 degree, counter-clockwise from three o'clock.
    if (!m_spin->isRunning()) {
        painter.drawArc(ring, 90 * 16, -270 * 16);
        return;
    }
    // The arc grows during the first half of the cycle and shrinks in the second while the
    // whole turns; over one cycle both ends advance two full turns, so cycles join seamlessly.
    const qreal t = m_spin->value();
    const qreal grow = t < 0.5 ? t * 2 : (1 - t) * 2;
    const qreal sweep = 12 + (0.5 - std::cos(grow * M_PI) / 2) * 258;
    const qreal base = 462 * t;
    const qreal tail = t < 0.5 ? base : base + 270 - sweep; // degrees clockwise from the top
    const qreal start = 90 - tail;
    painter.drawArc(ring, int(start * 16), int(-sweep * 16));
}

} // namespace korvath

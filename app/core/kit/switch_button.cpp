/*
 * Draws a checkable button as a sliding switch. The checked state picks the colours at once, while
 * m_position, moved by slideTo() and its animation after each toggle, sets the place and size of
 * the thumb. Hover, enabled, theme and position changes only ask for a repaint; paintEvent() then
 * reads the whole state afresh.
 */
#include "core/kit/switch_button.h"

#include "core/kit/focus_mark.h"
#include "core/kit/keyboard_press.h"
#include "core/state/motion.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace korvath {

namespace {

constexpr int trackWidth = 52;
constexpr int trackHeight = 32;
// The track in the middle of the switch's own room.
constexpr int switchWidth = trackWidth + 8;
constexpr int switchHeight = 48;

} // namespace

SwitchButton::SwitchButton(const QString &accessibleLabel, QWidget *parent)
    : QAbstractButton(parent), m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setAccessibleName(accessibleLabel);
    makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, -1});
    // Without this attribute Qt sends no HoverEnter and HoverLeave, which event() relies on to
    // repaint the halo.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The ring goes round the track, the part the eye takes for the switch, inside its 2 px
    // outline: the track's own fill runs on both sides of it.
    const qreal across = (switchWidth - trackWidth) / 2.0 + 1;
    // The insets come to (60 - 52) / 2 + 1 = 5 across and (48 - 32) / 2 + 1 = 9 down, 1 px inside
    // the track's edge.
    const qreal down = (switchHeight - trackHeight) / 2.0 + 1;
    setFocusMarkShape(this, -1, QMarginsF(across, down, across, down));
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
    // toggled fires for clicks and for setChecked() alike, so the thumb follows both.
    connect(this, &QAbstractButton::toggled, this, &SwitchButton::slideTo);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SwitchButton::slideTo(bool on)
{
    const qreal target = on ? 1.0 : 0.0;
    // Stopped first, so that a slide under way can't overwrite the position set directly below. A
    // reversal starts from where the thumb is: switched off at 0.6, it runs from 0.6 to 0.
    m_slide->stop();
    const int duration = Motion::duration(150);
    // A hidden switch jumps to its end position, so one that is checked before it is shown appears
    // already on.
    if (duration == 0 || !isVisible()) {
        m_position = target;
        update();
        return;
    }
    m_slide->setDuration(duration);
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(target);
    m_slide->start();
}

QColor SwitchButton::trackColor() const
{
    const ColorScheme &c = currentTheme().colors;
    if (!isEnabled()) {
        QColor disabled = isChecked() ? c.onSurface : c.surfaceContainerHighest;
        disabled.setAlphaF(isChecked() ? 0.12f : 0.12f);
        return disabled;
    }
    return isChecked() ? c.primary : c.surfaceContainerHighest;
}

QColor SwitchButton::thumbColor() const
{
    const ColorScheme &c = currentTheme().colors;
    if (!isEnabled()) {
        if (isChecked())
            return c.surface;
        QColor disabled = c.onSurface;
        disabled.setAlphaF(0.38f);
        return disabled;
    }
    return isChecked() ? c.onPrimary : c.outline;
}

QSize SwitchButton::sizeHint() const
{
    return QSize(switchWidth, switchHeight);
}

bool SwitchButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave
        || event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &c = currentTheme().colors;
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal radius = trackHeight / 2.0;
    painter.setBrush(trackColor());
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
    } else {
        QColor border = isEnabled() ? c.outline : c.onSurface;
        if (!isEnabled())
            border.setAlphaF(0.12f);
        painter.setPen(QPen(border, 2));
    }
    // The 2 px pen is centred on the path, so insetting by 1 keeps the outline within the 52 × 32
    // track.
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);

    // The thumb grows from 16 to 24 as it slides; off on the start side.
    const qreal diameter = 16 + 8 * m_position;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal startCentre = rtl ? track.right() - radius : track.left() + radius;
    // The two centres lie 52 - 32 = 20 px apart. At position 0.5 the thumb is 10 px along and 20
    // px wide. Right-to-left only swaps the ends, and the formula below stays the same.
    const qreal endCentre = rtl ? track.left() + radius : track.right() - radius;
    const QPointF centre(startCentre + (endCentre - startCentre) * m_position, track.center().y());
    const bool focused = showsKeyboardFocus(this);
    // Drawn before the thumb so that it lies beneath it. At the hinted size the halo just fits: a
    // resting centre is 4 + 16 = 20 px from the widget's side, equal to the halo's radius.
    if (isEnabled() && (underMouse() || focused)) {
        QColor halo = isChecked() ? c.primary : c.onSurface;
        halo.setAlphaF(focused ? 0.12f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(centre, 20, 20);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor());
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

} // namespace korvath

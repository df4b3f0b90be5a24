/*
 * Shows one message strip whose height, offset and opacity all follow a single value, 1 when shown
 * and 0 when closed. The close button and the timer both lead to dismiss(), which takes the value
 * to 0; closed() then runs the owner's callback on a later event loop turn. setMessage() puts the
 * value back to 1, restarts the timer and advances a generation counter, so a close begun for the
 * earlier message drops out. The banner has no layout of its own, so resizes and value changes
 * both place the content through placeContent().
 */
#include "core/kit/transient_session_banner.h"

#include "core/kit/accessibility.h"
#include "core/kit/clock_animation.h"
#include "core/kit/focus_return.h"
#include "core/kit/held_timer.h"
#include "core/text/display_text.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/state/motion.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Falls back to the plain error colour when the theme leaves its container colour unset;
// foreground() tests its own colour in the same way.
QColor background(const Theme &theme)
{
    return theme.colors.errorContainer.isValid() ? theme.colors.errorContainer : theme.colors.error;
}

QColor foreground(const Theme &theme)
{
    return theme.colors.onErrorContainer.isValid() ? theme.colors.onErrorContainer : theme.colors.onError;
}

qreal easeInOut(qreal t)
{
    // Built once and reused, since every animation step evaluates it several times. The curve is
    // symmetric: 0.5 gives 0.5, with slow ends on both sides.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

// The strip itself, in the error-container colours.
class BannerContent : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Reads the theme at each paint, so a theme change needs no more than an update().
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), background(currentTheme()));
    }
};

} // namespace

TransientSessionBanner::TransientSessionBanner(const QString &message, std::function<void()> onDismissed,
                                               QWidget *parent)
    : QWidget(parent),
      m_message(message),
      m_onDismissed(std::move(onDismissed)),
      m_controller(new ClockAnimation(1.0, this)),
      m_timer(new HeldTimer(this))
{
    new FocusReturn(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(boundedDisplayText(message));

    m_content = new BannerContent(this);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(16, 4, 4, 4);
    row->setSpacing(12);
    auto *icon = new IconView(u"round/wifi_off"_s, 22, foreground, m_content);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = new TextBlock(boundedDisplayText(message), m_content);
    m_text->setTextStyle(currentTheme().bodyMedium);
    m_text->setColor(foreground);
    m_text->setMinimumWidth(1);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    auto *close = new IconButton(u"round/close"_s, u"بستن پیام"_s, m_content);
    close->setIconColor(foreground);
    connect(close, &QAbstractButton::clicked, this, &TransientSessionBanner::dismiss);
    row->addWidget(close, 0, Qt::AlignVCenter);
    m_close = close;

    // Off at first because the banner starts fully shown; placeContent() turns it on while the
    // value is below 1.
    auto *fade = new QGraphicsOpacityEffect(m_content);
    fade->setEnabled(false);
    m_content->setGraphicsEffect(fade);

    connect(m_timer, &HeldTimer::timeout, this, &TransientSessionBanner::dismiss);
    // The content is moved here as well as in resizeEvent(), because a step that leaves the
    // rounded height unchanged brings no resize. updateGeometry() makes the parent's layout ask
    // for the new height.
    connect(m_controller, &ClockAnimation::valueChanged, this, [this] {
        placeContent();
        updateGeometry();
    });
    // Both tests matter: a finish counts as a close only if a dismissal is still wanted and the
    // run was heading for 0.
    connect(m_controller, &ClockAnimation::finished, this, [this] {
        if (m_dismissing && m_controller->target() == 0.0)
            closed(m_shown.value());
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    schedule();
}

void TransientSessionBanner::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    m_text->setText(boundedDisplayText(message));
    setAccessibleName(boundedDisplayText(message));
    // Advancing the generation disarms a closed() call already queued for the old message.
    // Clearing the flag before the value is set keeps the finished handler from taking this for a
    // close, and lets dismiss() work again.
    m_shown.advance();
    m_dismissing = false;
    // Fully shown at once; a running close is interrupted and reports nothing.
    m_controller->setValue(1.0);
    schedule();
    // A hidden banner stays silent here; showEvent() announces it once it appears.
    if (isVisible())
        announceLiveRegion(this);
}

void TransientSessionBanner::schedule()
{
    m_timer->start(std::chrono::milliseconds(closeAfterMs));
}

// A second click, or a timeout during the closing motion, returns at once, so onDismissed is not
// queued twice for one close.
void TransientSessionBanner::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    m_timer->stop();
    const int generation = m_shown.value();
    // With reduced motion no animation is started, so the close is reported from here and not from
    // the finished handler.
    if (Motion::reduced()) {
        m_controller->setValue(0.0);
        closed(generation);
        return;
    }
    m_controller->animateTo(0.0, motionMs);
}

void TransientSessionBanner::closed(int generation)
{
    // On the next turn: the close button that started this may still be in its click, and the
    // parent usually deletes the banner in onDismissed.
    QTimer::singleShot(0, this, [this, generation] {
        // A message set between the queuing and this turn fails this test, and the banner stays.
        if (!m_shown.isCurrent(generation) || !m_dismissing)
            return;
        // Called through a local copy: the callback may delete the banner or replace
        // m_onDismissed, which would destroy the function while it runs.
        const std::function<void()> onDismissed = m_onDismissed;
        if (onDismissed)
            onDismissed();
    });
}

qreal TransientSessionBanner::shown() const
{
    return m_controller->value();
}

int TransientSessionBanner::fullHeight(int width) const
{
    const QLayout *layout = m_content->layout();
    if (layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return layout->totalSizeHint().height();
}

// Scales the full height by the eased value: 60 high at value 0.5 gives 30, and 0 once closed, so
// the parent's layout closes the gap gradually.
int TransientSessionBanner::heightForWidth(int width) const
{
    return qRound(fullHeight(width) * easeInOut(m_controller->value()));
}

QSize TransientSessionBanner::sizeHint() const
{
    const QSize full = m_content->layout()->totalSizeHint();
    // The message wraps, so the height is worked out for the current width, or for the preferred
    // one while there is none.
    return QSize(full.width(), heightForWidth(width() > 0 ? width() : full.width()));
}

QSize TransientSessionBanner::minimumSizeHint() const
{
    return QSize(0, 0);
}

void TransientSessionBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void TransientSessionBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    announceLiveRegion(this);
}

void TransientSessionBanner::placeContent()
{
    // Slides down from one banner height above its place, fading in as it comes; the box
    // grows with it and clips what is outside.
    const int full = fullHeight(width());
    const qreal motion = easeInOut(m_controller->value());
    // The content keeps its full height and only moves: with 60 high and motion 0.5 it sits at
    // -30, so its lower half fills the 30 high box.
    m_content->setGeometry(0, -qRound((1.0 - motion) * full), width(), full);
    // The cast relies on the effect the constructor installed; setting another one on m_content
    // would delete it.
    auto *fade = static_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
    fade->setOpacity(motion);
    fade->setEnabled(motion < 1.0);
    // Closed: nothing left to reach with the keyboard either.
    m_content->setVisible(motion > 0.0);
}

} // namespace korvath

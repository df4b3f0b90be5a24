#include "core/kit/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvath {

namespace {

// Offers the wheel to each scroll area around the control, the nearest first, until one
// scrolls; true when one did.
bool scrollAround(QWidget *control, const QWheelEvent *wheel)
{
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (area && area->viewport()->isAncestorOf(control)) {
            QWidget *viewport = area->viewport();
            QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            passed.ignore();
            QCoreApplication::sendEvent(viewport, &passed);
            if (passed.isAccepted())
                return true;
        }
        if (up->isWindow())
            break;
    }
    return false;
}

} // namespace

WheelGuard *WheelGuard::shared()
{
    static QPointer<WheelGuard> guard;
    if (!guard)
        guard = new WheelGuard(QCoreApplication::instance());
    return guard;
}

bool WheelGuard::guards(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

void WheelGuard::guard(QWidget *control)
{
    // A wheel turned over the control would otherwise focus it first, and then change it.
    if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(shared()); // once: a filter installed again moves to the front
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (control->hasFocus())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // Not scrolled here, the wheel goes on to the control's parents as if it were not there.
    wheel->setAccepted(scrollAround(control, wheel));
    return true;
}

} // namespace korvath

#include "core/kit/focus_return.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/focus_keeper.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace korvath {

namespace {

// Posted behind the event that took the focus: the button that closed the area may still be
// in its click, and the page may move the focus on itself.
const QEvent::Type returnCheck = QEvent::Type(QEvent::registerEventType());

bool takesFocusBack(const QWidget *control)
{
    return control && control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

} // namespace

FocusReturn::FocusReturn(QWidget *area) : QObject(area), m_area(area)
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this, &FocusReturn::focusMoved);
}

void FocusReturn::focusMoved(QWidget *old, QWidget *now)
{
    if (!m_area)
        return;
    if (insideArea(m_area, now))
        return;
    // Taken from a control of the area that is hiding or going (with the area or alone), not
    // moved on by the reader from a shown one.
    if (insideArea(m_area, old) && (!old->isVisible() || !m_area->isVisible())) {
        m_taken = now;
        if (!m_pending) {
            m_pending = true;
            QCoreApplication::postEvent(this, new QEvent(returnCheck));
        }
        return;
    }
    if (now && !m_pending)
        m_before = now;
}

void FocusReturn::leave()
{
    QWidget *before = returnable();
    if (before && insideArea(m_area, QApplication::focusWidget()))
        giveTo(before);
}

QWidget *FocusReturn::returnable() const
{
    return takesFocusBack(m_before) && !insideArea(m_area, m_before) ? m_before.data() : nullptr;
}

void FocusReturn::customEvent(QEvent *event)
{
    if (event->type() == returnCheck)
        giveBack();
}

void FocusReturn::giveBack()
{
    m_pending = false;
    if (!m_area)
        return;
    QWidget *current = QApplication::focusWidget();
    // The page put it somewhere itself, or it came back into the area; or what the area's
    // button opened starts at its own first field.
    if (current != m_taken.data() || (insideArea(m_area, current) && current->isVisible())
        || FocusKeeper::instance()->startsAPage(m_area->window()))
        return;
    QWidget *target = returnable();
    // That control is gone: the focus stays where Qt's chain put it, or, with nothing there,
    // goes to the window's first Tab stop.
    if (!target) {
        if (current && current->isVisible())
            return;
        target = nextInReadingOrder(m_area->window(), true);
    }
    if (target)
        giveTo(target);
}

void FocusReturn::giveTo(QWidget *target)
{
    m_before = target;
    // Marked, it is the keyboard's: the reader sees where it went.
    giveFocusInView(target);
}

} // namespace korvath

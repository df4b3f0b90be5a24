#include "core/kit/focus_return.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace korvath {

namespace {

// Posted behind the event that took the focus: the button that closed the area may still be
// in its click, and the page may move the focus on itself.
const QEvent::Type returnCheck = QEvent::Type(QEvent::registerEventType());

bool within(const QWidget *area, const QWidget *widget)
{
    return widget && (widget == area || area->isAncestorOf(widget));
}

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
    if (within(m_area, now))
        return;
    // Taken from a control of the area that is hiding or going (with the area or alone), not
    // moved on by the reader from a shown one.
    if (within(m_area, old) && (!old->isVisible() || !m_area->isVisible())) {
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
    // The page put it somewhere itself, or it came back into the area.
    if (current != m_taken.data() || (within(m_area, current) && current->isVisible()))
        return;
    QWidget *target = nullptr;
    if (takesFocusBack(m_before) && !within(m_area, m_before))
        target = m_before;
    else if (current && current->isVisible())
        return;
    else if (QWidget *window = m_area->window())
        target = nextInReadingOrder(window, true);
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    m_before = target;
    // Marked, it is the keyboard's: the reader sees where it went.
    if (FocusMarks::markedControl() == target)
        bringIntoView(target);
}

} // namespace korvath

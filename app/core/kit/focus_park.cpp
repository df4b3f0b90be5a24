#include "core/kit/focus_park.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QWidget>

namespace korvath {

void FocusPark::park(const QWidget *area)
{
    QWidget *focused = QApplication::focusWidget();
    if (!m_holder || focused == m_holder || !insideArea(area, focused))
        return;
    m_parked = focused;
    m_holder->setFocus(Qt::OtherFocusReason);
}

void FocusPark::giveBack()
{
    QWidget *parked = m_parked;
    m_parked = nullptr;
    if (!parked || !m_holder || !m_holder->hasFocus())
        return;
    if (parked->isEnabled())
        placeOn(parked);
}

void FocusPark::handOn()
{
    QWidget *parked = m_parked;
    m_parked = nullptr;
    if (parked && m_holder && m_holder->hasFocus() && parked->isVisible())
        placeOn(nextInReadingOrder(parked, true));
}

void FocusPark::placeOn(QWidget *control)
{
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    // Marked, it is the keyboard's: in view where what came meanwhile put it.
    if (FocusMarks::markedControl() == control) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bringIntoView(control);
    }
}

} // namespace korvath

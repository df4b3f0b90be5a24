#include "core/kit/focus_park.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QWidget>

namespace korvath {

namespace {

const char *const parkedProperty = "korvathFocusParked";

} // namespace

bool FocusPark::holds(const QWidget *widget)
{
    return widget && widget->property(parkedProperty).toBool();
}

void FocusPark::park(const QWidget *area)
{
    QWidget *focused = QApplication::focusWidget();
    if (!m_holder || focused == m_holder || !insideArea(area, focused))
        return;
    m_parked = focused;
    m_holder->setProperty(parkedProperty, true);
    m_holder->setFocus(Qt::OtherFocusReason);
}

void FocusPark::giveBack()
{
    QWidget *parked = m_parked;
    m_parked = nullptr;
    if (m_holder)
        m_holder->setProperty(parkedProperty, false);
    if (!parked || !m_holder || !m_holder->hasFocus())
        return;
    // A control that stays disabled (a like recorded) hands it on to the control after it.
    QWidget *back = parked->isEnabled() ? parked : parked->isVisible() ? nextInReadingOrder(parked, true) : nullptr;
    if (!back)
        return;
    back->setFocus(Qt::OtherFocusReason);
    // Marked, it is the keyboard's: in view where what came meanwhile put it.
    if (FocusMarks::markedControl() == back) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bringIntoView(back);
    }
}

} // namespace korvath

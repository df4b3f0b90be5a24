/*
 * Moves the focus from a control to a holder before the control is disabled; giveBack or handOn
 * then ends the wait, each using up the remembered control.
 */
#include "core/kit/focus_park.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QWidget>

namespace korvath {

void FocusPark::park(const QWidget *area)
{
    QWidget *focused = QApplication::focusWidget();
    // Parking again while the holder has the focus keeps the control remembered first.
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
    // If still disabled, the control is already forgotten and the focus stays on the holder.
    if (parked->isEnabled())
        giveFocusInView(parked);
}

void FocusPark::handOn()
{
    QWidget *parked = m_parked;
    m_parked = nullptr;
    QWidget *next = parked && m_holder && m_holder->hasFocus() && parked->isVisible() ? nextInReadingOrder(parked, true) : nullptr;
    if (next)
        giveFocusInView(next);
}

} // namespace korvath

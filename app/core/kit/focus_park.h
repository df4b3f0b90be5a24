#pragma once

#include <QPointer>

class QWidget;

namespace korvath {

// Where the keyboard's focus waits while the controls that had it are disabled (a send, a
// write, a like on its way). A control disabled with the focus hands it on down the window, and
// a list scrolls along to where it lands, away from what the reader waits for. Parked, the focus
// stays on a holder that stays (the page, the block, the list), where Escape still reaches the
// page, and goes back to the control once it can take it, unless it moved meanwhile.
class FocusPark
{
public:
    explicit FocusPark(QWidget *holder) : m_holder(holder) {}

    // Before the controls inside `area` are disabled: a focus inside it, not on the holder
    // itself, moves to the holder.
    void park(const QWidget *area);
    // The controls are enabled again: a focus still on the holder returns to the control it
    // was parked from, if that one takes it.
    void giveBack();
    // The control stays disabled for good (a like recorded): a focus still on the holder goes
    // to the control after it.
    void handOn();

private:
    QPointer<QWidget> m_holder;
    QPointer<QWidget> m_parked;
};

} // namespace korvath

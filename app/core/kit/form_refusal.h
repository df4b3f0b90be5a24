#pragma once

#include <QPointer>
#include <QWidget>

namespace korvath {

// The one way a form refuses what it was asked to send, as the desktop does: the focus goes to
// the first control of its first field in error, which comes into view with its message, and
// with the pressed control where both fit, clear of what floats over the page
// (bringAnswerIntoView). A form notes each field's check in its own order, then refuses.
class FormRefusal
{
public:
    // Notes a field's check (the field with its message inside it, or the message apart);
    // returns `passed`.
    bool check(QWidget *field, bool passed, QWidget *message = nullptr);
    bool passed() const { return !m_failed; }
    // When a check failed: moves the focus and the view to the first field in error, and
    // returns true.
    bool refuse();

private:
    bool m_failed = false;
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_message;
};

// The first control inside `field` that Tab reaches, in the focus chain's order; the field
// itself when none does.
QWidget *firstControl(QWidget *field);

// A form refused at this field: its first control takes the focus, and the field with its
// message (null when the field holds it) comes into view, with the control that had the
// focus (the pressed one) where both fit, as the reader's own scroll would bring it: what held
// the list still for the press lets go. Every form refuses through here, FormRefusal included.
void refuseAt(QWidget *field, QWidget *message = nullptr);

} // namespace korvath

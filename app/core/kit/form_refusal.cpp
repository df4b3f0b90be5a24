/*
 * Remembers the first failed check of a form and takes the reader to that field. check() runs once
 * per field, in the form's order, and a later failure does not replace the first. refuse() passes
 * the kept field and message to refuseAt(), which focuses what firstControl() finds.
 */
#include "core/kit/form_refusal.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/inside_area.h"

#include <QApplication>

namespace korvath {

QWidget *firstControl(QWidget *field)
{
    QWidget *candidate = field;
    for (int step = 0; candidate && step < 1000; ++step) {
        if (insideArea(field, candidate) && (candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisible()
            && candidate->isEnabled())
            return candidate;
        candidate = candidate->nextInFocusChain();
        if (candidate == field)
            break;
    }
    return field;
}

bool FormRefusal::check(QWidget *field, bool passed, QWidget *message)
{
    if (!passed && !m_failed) {
        m_failed = true;
        m_field = field;
        m_message = message;
    }
    return passed;
}

bool FormRefusal::refuse()
{
    if (!m_failed)
        return false;
    // A field deleted since its check reads as null here: nothing moves, but the form is still
    // refused.
    if (m_field)
        refuseAt(m_field, m_message);
    return true;
}

void refuseAt(QWidget *field, QWidget *message)
{
    if (!field || !field->isVisible())
        return;
    // Read before setFocus() below, which would make the field's own control the answer.
    QWidget *pressed = QApplication::focusWidget();
    if (pressed && pressed->window() != field->window())
        pressed = nullptr;
    firstControl(field)->setFocus(Qt::OtherFocusReason);
    QList<QWidget *> answer{field};
    if (message)
        answer.append(message);
    // The reader is taken to the field: a list held still for the press lets go of it.
    bringAnswerIntoView(answer, pressed, AnswerMove::Reader);
}

} // namespace korvath

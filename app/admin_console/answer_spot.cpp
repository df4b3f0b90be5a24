#include "admin_console/answer_spot.h"

#include "admin_console/action_answer.h"
#include "admin_console/scroll_hold.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

AnswerSpot::AnswerSpot(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_answer = new ActionAnswer;
    m_column->addWidget(m_answer);
}

void AnswerSpot::addControl(QWidget *control)
{
    m_column->insertWidget(m_lastControl ? m_column->indexOf(m_lastControl) + 1 : m_column->indexOf(m_answer) + 1, control);
    m_lastControl = control;
}

void AnswerSpot::addLine(const QList<QAbstractButton *> &buttons)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QAbstractButton *button : buttons)
        row->addWidget(button, 1);
    addControl(line);
}

void AnswerSpot::addTrailing(QWidget *widget)
{
    m_column->addWidget(widget);
}

void AnswerSpot::answerPresses(QAbstractButton *button)
{
    connect(button, &QAbstractButton::clicked, this, [this, button] { press(button); });
}

void AnswerSpot::press(QAbstractButton *button)
{
    // Where the answer below the button shows without anything moving, it goes there; else
    // above, where the list scrolls by its height to hold the button.
    ScrollHold *hold = ScrollHold::around(this);
    const bool below = !hold || hold->answersBelow(button, m_answer);
    // The answer to the last press may stand on the other side now: the button is held where
    // it was pressed, not where that move leaves it.
    const int pressedAt = hold ? hold->viewTop(button) : 0;
    placeAnswer(below);
    if (hold)
        hold->pin(button, below ? static_cast<QWidget *>(m_answer) : this, pressedAt);
    Q_EMIT pressed(button);
}

void AnswerSpot::placeAnswer(bool below)
{
    const auto wanted = [this, below] { return below && m_lastControl ? m_column->indexOf(m_lastControl) + 1 : 0; };
    if (m_column->indexOf(m_answer) == wanted())
        return;
    m_column->removeWidget(m_answer);
    m_column->insertWidget(wanted(), m_answer);
}

} // namespace korvath

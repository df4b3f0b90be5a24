#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ActionAnswer;

// Buttons with the answer to the last press of one of them, which stands beside the pressed
// button while it comes and goes and keeps the button where it was pressed. Where nothing can
// scroll to hold the button, or the button stands high enough in the view that an answer below
// it shows whole, the answer comes below the spot's buttons, so nothing above them changes;
// lower on a page that scrolls it comes above them and the list scrolls to hold the button,
// until the user scrolls, unless the answer would not show whole (ScrollHold). An editing
// page's footer is one, as is a spot of buttons in a page's body (ConsolePage::makeAnswerSpot).
class AnswerSpot : public QWidget
{
    Q_OBJECT

public:
    explicit AnswerSpot(QWidget *parent = nullptr);

    ActionAnswer *answer() const { return m_answer; }

    // A control after the spot's last one: a button, or a row of them.
    void addControl(QWidget *control);
    // Buttons side by side, sharing the width, as one control: the answer stands right under
    // whichever is pressed.
    void addLine(const QList<QAbstractButton *> &buttons);
    // Pressed, the button (a control of the spot's, or inside one) is held in place and
    // answered here, before the handlers connected after this run.
    void answerPresses(QAbstractButton *button);
    // After the controls and any answer below them: what answers nothing (a way back).
    void addTrailing(QWidget *widget);

Q_SIGNALS:
    // Emitted once the pressed button is held, before the page's own handler runs.
    void pressed(QAbstractButton *button);

private:
    void press(QAbstractButton *button);
    // Puts the answer above the controls, or right below the last of them.
    void placeAnswer(bool below);

    QVBoxLayout *m_column;
    ActionAnswer *m_answer;
    QWidget *m_lastControl = nullptr;
};

} // namespace korvath

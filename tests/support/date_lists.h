#pragma once

#include "press_hand.h"

#include <QStringList>
#include <QWidget>

namespace korvath::test {

// What taking a date sheet's lists by Enter left: how many lists opened, and what went wrong,
// a line each.
struct DateListsTaken
{
    int reached = 0;
    QStringList faults;
};

// Whether the window is a date field's sheet (its year, month and day each open a list).
bool dateSheet(const QWidget *window);

// Opens each list of the date sheet by Enter from its part and presses Enter in it at once, as a
// user who sees the value ticked takes it: the part must say what it said before. Each list is
// closed again as the hand closes what a press opened.
DateListsTaken takeDateListsByEnter(QWidget *sheet, PressHand &hand);

} // namespace korvath::test

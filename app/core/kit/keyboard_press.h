#pragma once

#include <Qt>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QLineEdit;
class QModelIndex;
class QWidget;

namespace korvath {

// How a control the pointer presses is reached from the keyboard.
struct KeyboardStop
{
    // StrongFocus: a click takes the focus as well (a button on its own). TabFocus: only the
    // keyboard does, so that a click leaves the focus where the user types or reads (the icon
    // inside a field, an editor's tool, a link inside a text).
    Qt::FocusPolicy policy = Qt::StrongFocus;
    // The focus ring's shape (setFocusMarkShape): -1 rounds the short sides fully.
    qreal radius = 12;
    qreal inset = 0;
};

// The one way a control that acts on a press of the pointer is reached from the keyboard too:
// it becomes a stop of Tab (in the window's reading order, where it stands), shows the focus
// ring while it has the focus, and Space, Enter and Return without modifiers run `press`, as a
// press of the pointer does. Nothing runs while the control is disabled; a held key presses
// once. Every control the pointer presses takes its keys here, and none handles them itself.
void makeKeyboardPressable(QWidget *control, std::function<void()> press, KeyboardStop stop = {});
// A button: the keys click it, once, as the pointer does (Space as Qt's buttons take it: down
// on the key, clicked when it is let go).
void makeKeyboardPressable(QAbstractButton *button, KeyboardStop stop = {});
// A list whose rows act on a click: the keys act on its current row, as a click on that row
// does. The list keeps its own stop and shows its focus on the row.
void makeKeyboardPressable(QAbstractItemView *list, std::function<void(const QModelIndex &row)> press);

// The button Qt shows inside a line edit for one of its actions (QLineEdit::addAction) made a
// stop of Tab, right after the field, that only the keyboard focuses (a click leaves the caret
// in the field) and that the keys trigger. Null when the field shows no button for the action.
QAbstractButton *makeFieldActionPressable(QLineEdit *field, QAction *action);

} // namespace korvath

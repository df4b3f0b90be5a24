#pragma once

#include <QList>

class QRect;
class QScrollArea;
class QWidget;

namespace korvath {

// Marks a widget that floats over the pages (the shell's bottom bar, an app bar, a pinned
// header): a control the keyboard moves to is scrolled clear of it. The mark ends with the
// widget.
void markFloatingOverPages(QWidget *cover);

// Brings a control into view in every scroll area around it, innermost first: whole in the
// area's view and clear of what floats over that view. In an area that scrolls sideways (a
// strip) the item that holds the control comes whole into view where it fits, in either
// direction of writing. Nothing moves that is already in view.
void bringIntoView(QWidget *control);
// The same for a part of a widget (a row of a list view that the page scrolls, not the view):
// `part` in the widget's own coordinates.
void bringIntoView(QWidget *widget, const QRect &part);
// Gives the focus to a control the program moves it to (a place kept or given back): while the
// keyboard is at work (the control shows its mark, or a text input its caret), it comes into
// view where the layouts under way put it.
void giveFocusInView(QWidget *control);
// The same in one scroll area only (a strip whose own content moved), the page left where it is.
void bringIntoArea(QScrollArea *area, QWidget *control);

// What answers the user (an outcome under a button, a field's message, a limit's line), just
// shown: once the layouts it changed have settled, after what runs now, it is brought whole into
// view, clear of what floats over the view, together with the control that has the focus then
// where both fit, else alone. Nothing moves that already shows.
void bringAnswerIntoView(QWidget *answer);
// How an answer comes into view: moved by the program, what holds a list still stays; or as
// the reader's own scroll would move it (a refusal takes the reader to the field), which lets go
// of what holds the list still until the reader scrolls.
enum class AnswerMove { Program, Reader };
// The same for an answer in several parts, the first of which is seen first where they do not
// all fit, together with `alongside` (a control, or null) where all fit.
void bringAnswerIntoView(const QList<QWidget *> &answer, QWidget *alongside, AnswerMove move = AnswerMove::Program);

} // namespace korvath

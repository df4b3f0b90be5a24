#pragma once

#include <QList>

class QWidget;

namespace korvath {

// The widgets of a window in the order a reader meets them, rather than the order they were
// made in (a list filled when its answer came, a page pushed after the bars around it): each
// widget before what it holds, a parent's children in the order of its layout (a grid's by
// rows, each row from its start), and after them the children it places itself, in the order
// of its children. Windows inside it (dialogs) are left out.
QList<QWidget *> widgetsInReadingOrder(QWidget *window);
// A parent's own children in that order: those its layout holds, then the others; windows
// left out.
QList<QWidget *> childrenInReadingOrder(QWidget *parent);

// Where Tab (next) or Shift+Tab goes from the focused widget in that order, round the window:
// the next widget that takes the focus by Tab, shown and enabled, with its focus proxy as Qt's
// own focus chain has it. Null when there is none, or the widget is not in the window.
QWidget *nextInReadingOrder(QWidget *focused, bool next);

} // namespace korvath

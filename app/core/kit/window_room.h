#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QMenu;
class QWidget;

namespace korvath {

// What opens over the window (a dialog, a sheet, a menu) lies inside it, never past its edges:
// the window is all of the client the user sees, whatever room the screen has around it.

// The window what a widget opens lies over: the widget's own, or, inside a dialog or sheet of the
// kit, the window that one opens over. Null for none.
QWidget *hostWindowOf(const QWidget *widget);
// That window's own area in global coordinates, or the primary screen's free area without one.
QRect windowAreaOf(const QWidget *host);

// Where a menu of `size` opened from `anchor` lies in `area` (all global): under the anchor, or
// above it where there is no room below; its leading edge at the anchor's (the right one from
// right to left); moved the least it needs to lie inside the area, which a menu larger than the
// area fills from its top and leading edge.
QRect menuPlace(QSize size, const QRect &anchor, const QRect &area, Qt::LayoutDirection direction);

// Opens a menu from a control (a row's menu button, a tool), as menuPlace says, inside the window
// the control stands in. Every menu the client opens goes through here.
void popUpInWindow(QMenu *menu, QWidget *anchor);
// The same at a point of the widget (a context menu where the pointer is): the menu starts there.
void popUpInWindow(QMenu *menu, QWidget *over, QPoint globalPoint);

} // namespace korvath

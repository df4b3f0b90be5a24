#pragma once
// TEMPORARY until the navigator's guard lands on main.
class QWidget;
namespace korvath {
inline void noteUnsavedEdits(QWidget *, bool) {}
}

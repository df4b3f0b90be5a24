#pragma once

class QWidget;

namespace korvath {

// Marks a purely decorative widget (and what it draws) as invisible to screen readers. Call it
// in the constructor, before anything asks the widget for its accessible interface.
void hideFromScreenReaders(QWidget *widget);

} // namespace korvath

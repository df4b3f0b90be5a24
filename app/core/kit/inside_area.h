#pragma once

class QWidget;

namespace korvath {

// Whether the widget is the area itself or stands inside it; never for a null one.
bool insideArea(const QWidget *area, const QWidget *widget);

} // namespace korvath

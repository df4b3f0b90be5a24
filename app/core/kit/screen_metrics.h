#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace korvath {

// The logical width of the screen the widget is shown on: its window's width, or, for a widget
// not yet placed in a shown window, the application's window.
int screenWidthOf(const QWidget *widget);
// A picture's decode width: the logical width at the device pixel ratio, rounded up, clamped.
int decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio, int minimum, int maximum);
// The user's text scaling applied to 1; the desktop client has none of its own, so it is 1
// unless setTextScale chose another (the sizes that grow with the text can then be checked).
qreal textScaleOf(const QWidget *widget);
void setTextScale(qreal scale);

// Chevron icons pointing to the reading end and to the reading start of the application's
// layout direction.
QString chevronToReadingEnd();
QString chevronToReadingStart();
QString arrowToReadingEnd();

// A colour laid over another at an opacity, as one opaque colour.
QColor blendOver(const QColor &base, const QColor &over, qreal opacity);

} // namespace korvath

#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QWidget>

namespace korvath::test {

// The pointer comes over the middle of a widget, as the window system tells it.
inline void pointerEnters(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(at, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &enter);
}

// The pointer leaves the widget.
inline void pointerLeaves(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

} // namespace korvath::test

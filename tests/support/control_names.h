#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath::test {

// The control's own class, also one that declares no meta-object of its own.
QString classOf(const QObject *object);
// What a control says it is: its text, else its spoken name.
QString labelOf(const QWidget *widget);
// A control as the faults name it: class, object name, text or accessible name.
QString controlName(const QWidget *widget);
// A control as it is found again once made anew: class, the object names from its window down
// to it, and its label; without its class, what stands for it drawn as another kind; without its
// label, what it has in common with the other items of its list.
enum class Signature { Whole, Classless, Labelless };
QString controlSignature(const QWidget *widget, Signature parts = Signature::Whole);

// The Tab stops of the widgets in `scope` in the order the keyboard meets them (the order Tab
// takes round the window), each once: a widget that hands its focus on stands for the one that
// takes it.
QList<QWidget *> tabStops(const QList<QPointer<QWidget>> &scope);

// Whether `widget` is `holder` or lies inside it.
bool holds(const QWidget *holder, const QWidget *widget);

} // namespace korvath::test

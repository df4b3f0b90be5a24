#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

class QWidget;

namespace korvath {

// Gives a widget an accessible role of its own (a heading, a static text). Call it in the
// constructor, before anything asks the widget for its accessible interface.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Screen readers read the widget as one static text, the label, and nothing of the texts and
// graphics inside it. Calling it again only changes the label.
void labelForScreenReaders(QWidget *widget, const QString &label);

// Turns the widget into one live region labelled `label`: screen readers read the label and
// nothing of the texts and graphics inside it.
void makeLiveRegion(QWidget *widget, const QString &label);

// Tells screen readers that the live region appeared (call when it is shown).
void announceLiveRegion(QWidget *widget);

// Repeats every announcement, so that tests can hear them without a screen reader (the
// platform drops accessibility events while no assistive technology listens).
class Announcements : public QObject
{
    Q_OBJECT

public:
    static Announcements &instance();

Q_SIGNALS:
    void announced(QWidget *widget, const QString &label);
};

} // namespace korvath

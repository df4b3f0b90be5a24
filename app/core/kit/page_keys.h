#pragma once

#include <QObject>

class QKeyEvent;
class QScrollArea;
class QWidget;

namespace korvath {

// The keys that move a page do what the wheel does, wherever the focus is: Page Up and Page
// Down move the page by a view, the up and down arrows by a step, Home and End to its ends.
// Qt's scroll area moves its content only for a focus inside it, and not to its ends: a page
// whose content takes no focus (a history, a text), a page that has the focus itself (as it
// opens) or a control above its list (the app bar) would not move at all. Here a key that no
// control took (a text input keeps the keys it edits with, a list its rows, a button the arrows
// that move the focus on) moves the page: the innermost area around the focus that moves up and
// down, else the largest one shown in the nearest holder of the focus that has one. A strip that
// moves only sideways hands the keys it cannot use on to the page around it. Installed once with
// the focus marks.
class PageKeys : public QObject
{
    Q_OBJECT

public:
    // Watches the application's keys from now on; once is enough, more does nothing.
    static void install();
    // The page a key that no control took moves for a focus on `focused`, or null.
    static QScrollArea *pageFor(QWidget *focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace korvath

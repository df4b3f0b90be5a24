#pragma once

#include <QObject>

class QWidget;

namespace korvath {

// Keeps the wheel from changing a value by the way. A drop-down, spin box or slider without
// the keyboard focus hands the wheel to the scroll area around it, so that a page scrolled
// with the pointer over a form scrolls on and its choices stay as they were; the wheel no
// longer gives such a control the focus either. A control focused by Tab or a click takes the
// wheel as before. The application's style guards every such control it polishes.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    // Whether the widget is of a kind whose value the wheel would change (a scroll bar is not:
    // the wheel is what it is for).
    static bool guards(const QWidget *widget);
    // Guards one control; guarding it again does nothing more.
    static void guard(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    static WheelGuard *shared();
};

} // namespace korvath

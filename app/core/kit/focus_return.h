#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvath {

// Gives the keyboard's focus back when something that comes and goes by itself (a message, a
// notice) goes while it holds it: closed by its own button, by its time or replaced, its
// focused control hides or goes, and the focus returns to the control the reader had before it
// entered the area, shown and marked; when that one is gone, it stays where Qt's own chain put
// it, or, with nothing there, goes to the window's first Tab stop. A focus the page moves on
// itself meanwhile (a page pushed by the button) is left alone. An area that leaves while it
// still shows (a drawer sliding away) says so, and the focus returns at once. It lives as long
// as the area.
class FocusReturn : public QObject
{
    Q_OBJECT

public:
    explicit FocusReturn(QWidget *area);

    // The area leaves, still shown for a moment: a focus inside it returns now to the control
    // the reader had before, if that one takes it; else as the area hides.
    void leave();

protected:
    void customEvent(QEvent *event) override;

private:
    void focusMoved(QWidget *old, QWidget *now);
    void giveBack();
    void giveTo(QWidget *target);
    // The control the reader had before, while it can take the focus back.
    QWidget *returnable() const;

    QPointer<QWidget> m_area;
    // The last control outside the area that had the focus.
    QPointer<QWidget> m_before;
    // Where Qt's chain put the focus it took from the area, until it is given back.
    QPointer<QWidget> m_taken;
    bool m_pending = false;
};

} // namespace korvath

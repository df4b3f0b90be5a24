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
// itself meanwhile (a page pushed by the button) is left alone. It lives as long as the area.
class FocusReturn : public QObject
{
    Q_OBJECT

public:
    explicit FocusReturn(QWidget *area);

protected:
    void customEvent(QEvent *event) override;

private:
    void focusMoved(QWidget *old, QWidget *now);
    void giveBack();

    QPointer<QWidget> m_area;
    // The last control outside the area that had the focus.
    QPointer<QWidget> m_before;
    // Where Qt's chain put the focus it took from the area, until it is given back.
    QPointer<QWidget> m_taken;
    bool m_pending = false;
};

} // namespace korvath

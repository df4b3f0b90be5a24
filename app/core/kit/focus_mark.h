#pragma once

#include <QMarginsF>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace korvath {

class FocusRing;

// The one mark of keyboard focus. While the user works with the keyboard, the control that
// has the focus shows a ring over whatever it paints itself: a 3 px line just inside the
// control's edge, in an ink that stands out from what the control and its surface show there
// and beside it (the theme's primary colour where it does; the surface colour on a filled
// button's own primary, white on the brand's blue), chosen again whenever the control paints
// itself anew. So the ring changes what it covers by more than 3:1, over more than a 2 px line
// round the control, and stands out from what lies beside it, on any surface and in either
// theme. The ring follows the control's shape (see setFocusMarkShape) and the focus, however it
// moves (Tab, a shortcut, a page handing it on), and comes back with the window. A control the
// keyboard moves to (Tab, Shift+Tab, a shortcut) is first brought into view, clear of what
// floats over the page (bringIntoView). A press of the pointer takes the ring away until the
// next key: the pointer shows where the user is.
// Text inputs, spin and combo boxes, lists and scroll areas show their focus their own way
// (the caret, the outlined border, the current item) and get none; a widget other than a
// button or a slider gets one once it gives its shape.
class FocusMarks : public QObject
{
    Q_OBJECT

public:
    // Watches the application's input and focus from now on, keeps the keyboard's place after a
    // click that takes no focus (KeyboardPlace) and lets the keys that move a page move it
    // (PageKeys); once is enough, more does nothing.
    static void install();
    // The control that shows the ring now, or null. While the ring looks at what lies under it,
    // its control paints as marked already.
    static QWidget *markedControl();
    // Whether the user works with the keyboard now: its input came last.
    static bool keyboardInUse();
    // Whether a control of this kind gets the ring when it has the focus.
    static bool takesMark(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusMarks(QObject *parent);
    void follow(QWidget *focused);
    void unmark();

    // Whether the last input came from the keyboard.
    bool m_keyboard = false;
    QPointer<FocusRing> m_ring;
    // Chooses the ring's ink again once its control has painted itself anew.
    QTimer m_inkCheck;
    // The control the keyboard pressed last, or the one the press handed the focus on to, until
    // other input comes: what the press grows or moves around it (more of a list, a form loaded
    // anew) leaves it in view.
    QPointer<QWidget> m_pressed;
    // A press is followed, until other input comes: its control may have gone meanwhile.
    bool m_following = false;
    QTimer m_pressedInView;
};

// Whether the control shows the keyboard's focus: it has the focus and its ring. The tint a
// control gives its focus goes with the ring, so a click leaves none.
bool showsKeyboardFocus(const QWidget *control);

// The shape of the control's ring: a rounded rectangle of this corner radius, inset from the
// control's edges by inset; a negative radius rounds the short sides fully (a pill, a circle).
// Without it a control gets corners of 12.
void setFocusMarkShape(QWidget *control, qreal radius, qreal inset = 0);
// The same with an inset of its own on each side: the part of a wider control that the eye
// takes for the control (a switch's track).
void setFocusMarkShape(QWidget *control, qreal radius, const QMarginsF &insets);
// The outline of the control's shape, moved `inset` further inside, in its own coordinates.
QPainterPath focusMarkOutline(const QWidget *control, qreal inset = 0);

} // namespace korvath

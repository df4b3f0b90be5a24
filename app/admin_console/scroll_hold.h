#pragma once

#include "core/kit/whole_widget.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace korvath {

// Keeps a pressed button where it stood in its scroll area's view while what is above it comes
// and goes (an answer, a message, a form made anew), until the user scrolls; a list too short to
// scroll that far gets the room it lacks below its end. What answers the press, between the top
// of its holder and the button, stays whole in view: where both do not fit, the button gives
// way. A page that fits its view without that answer is never scrolled for it: the answer comes
// above the button and the button moves down, so nothing of the page leaves the view. A refused
// form (refuseAt) moves the list as the user's scroll does, and the button is let go.
// While it holds, what it holds is what the user acts on now: a press of the pointer elsewhere in
// the list moves the hold to the control pressed, a key to the control with the focus (typed
// into, reached by Tab), each where it stands then; a press or a key outside the scroll area lets
// go. Made once the scroll area holds its list: when the list's layout is a column, the room goes
// at its end.
class ScrollHold : public QObject
{
    Q_OBJECT

public:
    explicit ScrollHold(QScrollArea *scroll);

    // The hold of the scroll area that shows the widget, made on first asking; null outside one.
    static ScrollHold *around(QWidget *widget);

    QScrollArea *scrollArea() const;
    // The room below the list, only ever taken to hold a button in place; what the list gains
    // later goes before it.
    QWidget *room() const { return m_room; }

    // From now on the widget stays where it stands in the view now. What answers the press
    // stands in `answers`, if given: above the anchor (a holder of both, from its top down to
    // the anchor), or right below it (a widget beside it, whose end comes into view as far as
    // the anchor's top allows). Given where the anchor stood in the view when it was pressed
    // (before its answer was moved), it goes back there.
    void pin(QWidget *anchor, QWidget *answers = nullptr, std::optional<int> pressedAt = std::nullopt);
    // The pinned widget was made anew (a row's card): the new one stays where the old one was
    // pinned. Nothing while nothing is pinned, nor once the user acted on something else.
    void repin(QWidget *anchor);
    // Where a widget of the list stands in the view now.
    int viewTop(const QWidget *widget) const;
    void release();
    bool isPinned() const { return m_pinned.has_value(); }
    // Whether the list fits its view without the widget (an answer that stands in it now), as
    // laid out by the next frame: then nothing can be scrolled to hold a button.
    bool fitsWithout(QWidget *answer);
    // Whether the answer to a press of the button goes below it, as laid out by the next frame:
    // where the list fits its view without the answer, or where the button stands in the upper
    // half of the view, the answer shows below it and nothing moves; lower on a list that
    // scrolls, an answer below would push the button up to show it.
    bool answersBelow(QWidget *button, QWidget *answer);
    // Scrolls so that the pinned widget stands where it was pinned.
    void hold();
    // Puts the list back at a place it had (before its rows were made anew), once they are laid
    // out: rows made anew may take a few frames to reach their heights, so it goes on as the
    // list's reach grows, until the list stands there, the user moves it or anything else does.
    void scrollBack(int value);
    // Forgets a place scrollBack has not reached yet (a new load is on its way).
    void stopScrollingBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes the anchor and watches what moves it within the list.
    void watchAnchor(QWidget *anchor);
    int anchorTop() const;
    // The list's height without the room.
    int contentHeight() const;
    // Where the answer to the press starts in the list: the top of its holder, else the anchor's.
    int answerTop() const;
    // The height an answer below the anchor takes in the list now, with its spacing.
    int answerBelowHeight() const;
    // The height a widget of the list takes in its column now, with its spacing; none hidden.
    static int takenHeight(const QWidget *widget);
    // One step of scrollBack, whenever the list's reach changes.
    void moveBack();
    // The user pressed or typed (the application's input, heard while something is held): what
    // they act on is held from now on, where it stands.
    void heard(QObject *receiver, QEvent *event);
    void actedOn(QWidget *control);

    // Its viewport, list and bars go after its destructor has begun, through this hold.
    WholeWidget<QScrollArea> m_scroll;
    QBoxLayout *m_column = nullptr;
    QWidget *m_room;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_answers;
    QPointer<QWidget> m_answerBelow;
    // The page fitted its view without the answer when the button was pressed.
    bool m_fits = false;
    // Where the anchor stood in the view when it was pinned.
    std::optional<int> m_pinned;
    // What is held is what the user acted on after the press pinned (repin leaves it).
    bool m_movedByUser = false;
    bool m_holding = false;
    // Hears the application's input once something was held.
    QObject *m_input = nullptr;
    // Where scrollBack is taking the list, and the value it last gave it.
    std::optional<int> m_back;
    int m_backSet = 0;
};

} // namespace korvath

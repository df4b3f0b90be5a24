#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace korvath {

// The keyboard's place after a click that takes no focus. A press on a part of a window that
// takes no focus (a slide's caption, the slider dragged, a line of text, a card's ground) moves
// nothing in Qt: the focus stays where it was, or nowhere, and the next Tab would start from
// the window's first control. Here the place pressed is kept instead: the next Tab goes to the
// first Tab stop after it in reading order, Shift+Tab to the last one before it, as a browser
// does. A press on a Tab stop that takes the focus, or inside the one that holds it, keeps
// nothing: Tab goes on from that control. What takes the focus on a click without being a Tab
// stop (the shell's frame, a text to copy from) keeps the place all the same. The place is forgotten once the focus moves (a page
// opened by the click, a key that moved it) or is used. Scroll bars keep no place.
class KeyboardPlace : public QObject
{
    Q_OBJECT

public:
    // Watches the application's presses and keys from now on; once is enough, more does nothing.
    static void install();
    // The widget whose place the next Tab starts from, or null.
    static QWidget *kept();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void pressed(QWidget *widget, quint64 time);
    bool tabbed(QWidget *receiver, bool next);
    void forget();
    QWidget *place() const;

    // The pressed widget and its ancestors up to its window, the pressed one first: a part
    // that went since (a card made anew) leaves its place to the nearest that stays.
    QList<QPointer<QWidget>> m_chain;
    QPointer<QWidget> m_window;
    // The last press seen, which its parents may see again.
    QPointer<QWidget> m_pressedWidget;
    quint64 m_pressTime = 0;
};

} // namespace korvath

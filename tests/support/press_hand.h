#pragma once

#include "place_checks.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QAbstractButton;
class QDialog;

namespace korvath {
class PageNavigator;
}

namespace korvath::test {

// How the press sweep presses a control, as the hand does (a click, Enter, Space, or typing into
// an input), and reads what the press did: the windows, menus and pages it opened, what it
// asked of the host, what it changed or emitted, what it announced and the field messages it
// brought up. It takes the scene before a press and brings it back after: menus and dialogs
// close, pushed pages leave.
class PressHand
{
public:
    // Menu: Enter on the control opens its menu, and the menu's entry named by the text is taken
    // by Enter.
    enum class Way { Click, Enter, Space, Type, Escape, Menu };

    // The windows shown, the page on top of every navigator and the overlay, taken before a
    // press.
    struct Scene
    {
        struct Top
        {
            QPointer<PageNavigator> navigator;
            QPointer<QWidget> page;
            int depth = 0;
            QList<QPointer<QWidget>> pages;
        };
        QList<QPointer<QWidget>> windows;
        QList<Top> tops;
        bool overlay = false;

        static QList<QWidget *> shownWindows();
        bool shows(const QWidget *window) const;
    };

    // settle: waits until what a press started has ended; outside: how many calls the client
    // made outside the window so far (the host's).
    PressHand(std::function<bool()> settle, std::function<qsizetype()> outside);

    // Something a place lays over itself that is no window (the shell's drawer): whether it is
    // open, and how it closes.
    void setOverlay(std::function<bool()> open, std::function<void()> close);

    Scene scene() const;
    // Whether every window and page of the scene stands as it did, and nothing more is shown.
    bool stands(const Scene &before) const;
    // Brings the scene back as a user does: menus and dialogs close by Escape (else by their
    // close or cancel button), pushed pages leave by Escape (else by their app bar's way back;
    // a page that asks whether to leave its edits is left without saving), the overlay closes.
    // What no user's way closed is closed by the program and said by unclosed().
    void restore(const Scene &before);
    // What restore() had to close itself since this was last asked, each as "what: why".
    QStringList unclosed() { return std::exchange(m_unclosed, {}); }
    bool settle() const { return m_settle(); }

    // Gives the control the keyboard, in its window made active; whether it took it.
    bool focus(QWidget *stop);
    // Presses the control one way and waits until what it started has ended. What it announces
    // is heard while `context` lives (the control itself when none); `typed` is what typing
    // types, or the menu entry taken.
    // When a dialog the press closes gives the keyboard back to the window under it.
    enum class GiveBack { AtOnce, OnceEnded };
    PressEffects press(QWidget *stop, Way way, QObject *context = nullptr, const QString &typed = {},
                       GiveBack giveBack = GiveBack::AtOnce);
    // Types into the input, as the hand does: what was there goes first.
    static void type(QWidget *input, const QString &text);

private:
    struct Listening;
    static void act(QWidget *stop, Way way, const QPointer<QWidget> &guard, const QString &typed);
    void readEffects(PressEffects &effects, const Listening &listening, const Scene &before) const;

    std::function<bool()> m_settle;
    std::function<qsizetype()> m_outside;
    std::function<bool()> m_overlayOpen;
    std::function<void()> m_closeOverlay;
    QStringList m_unclosed;

    // Closes a dialog as a user does; false when neither Escape nor its button did.
    bool closeDialog(QDialog *dialog);
    // Leaves the top page of the navigator as a user does; false when no user's way did.
    bool leavePage(PageNavigator *navigator);
};

// The button a user closes a dialog with, without choosing anything: a kit dialog's cancel (its
// only action when it has one), else a button saying "بستن" or "انصراف"; null when it has none.
QAbstractButton *closeButtonOf(QWidget *dialog);
// Whether the dialog asks whether to leave a page's unsaved edits.
bool asksToLeave(const QWidget *dialog);

// Controls whose keys are their own (typing, stepping a value): a click on them picks a place or
// a value, it does not press them.
bool keysOfItsOwn(const QWidget *widget);
// What a page or dialog is, for sweeping each once: its class and, for a page, the route it was
// opened at (numbers left out, so that one article stands for all).
QString placeKind(const QWidget *opened);
QString wayName(PressHand::Way way);
// The entries of the menu open now, enabled and shown, by their text.
QStringList menuEntries();
// Makes the window active, as the desktop does for the window under a dialog that closed.
void activate(QWidget *window);

} // namespace korvath::test

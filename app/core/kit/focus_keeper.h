#pragma once

#include "core/kit/focused_control.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

namespace korvath {

class FocusHints;

// The one keeper of the keyboard's place, made once for the application with the focus marks;
// no page has to ask for it. It follows the control that has the focus in each window and, when
// that control goes, hides or goes off without the reader moving the focus (a rebuild, a
// question answered, a list emptied, a page closed by itself), hands the focus on, marked and in
// view. Its rules, by the numbers the code refers to:
//  1. The focus goes to the control now in the lost one's place (FocusedControl's rules: itself
//     shown again, the same one made anew, the one standing where it stood, a like one nearest),
//     else to the counterpart its part named as it settled, else to the control standing
//     nearest where it stood; never to nothing, the page itself or the app bar while the page
//     shows a control that takes it.
//  2. Meanwhile the page holds the focus (Escape still reaches it): while a part around the lost
//     control loads (FocusHints::awaitContent, until settle), while the control is off during a
//     write of its part or page (FocusHints::setWorking, a busy page), until it is on again,
//     and for a few turns while its successor is about to be shown. A control off with no write
//     under way is not waited for, nor one still off once the write ended.
//  3. A focus the reader or the page moved meanwhile (Tab, a click, a field chosen) is left where
//     it went; one lost as its page left the screen (another page on top) is the page's again
//     when it comes back (rule 5).
//  4. A page a press opens starts at its first field, else its first control below its app bar,
//     as soon as it shows one (startPage).
//  5. A page in front again once what covered it left gives the focus to the control that opened
//     it, or the one now in its place; a page that showed something new meanwhile starts at its
//     first field (returnToPage).
//  6. A window left for a dialog keeps its control: should it go meanwhile (the rows made anew
//     for the question asked), its page holds the focus until the dialog is gone, and the place
//     is found in what the answer brought.
//  7. What an area that comes and goes by itself hands back (FocusReturn) is that area's.
class FocusKeeper : public QObject
{
    Q_OBJECT

public:
    // Once is enough, more does nothing.
    static void install();
    // The keeper, installed if it was not yet.
    static FocusKeeper *instance();
    // The window's focus widget, whether or not the window is the active one: an inactive
    // window has no application focus (a dialog's window may hold it), but keeps the widget it
    // gives it back to.
    static QWidget *focusOf(const QWidget *window);

    // Rule 4: `page` is shown in front by a press.
    void startPage(QWidget *page);
    // Rule 5: `page` is in front again; `opener` is the control that opened what left
    // (`leaving`, on its way out).
    void returnToPage(QWidget *page, const FocusedControl &opener, QWidget *leaving = nullptr);
    // The control with the focus of the window `widget` stands in, where it stands on its page
    // now: what a page pushed from it will give the focus back to.
    FocusedControl focusedIn(QWidget *widget) const;
    // Rule 2: a focused control of a navigator's top page hid or went off, and Qt asks the
    // navigator for the next one: the page holds the focus while the keeper finds its place.
    void holdOnPage(QWidget *focused, QWidget *page);

    // Whether a page of the window waits to start at its first field.
    bool startsAPage(const QWidget *window) const;

    // From FocusHints.
    void settled(FocusHints *hints);
    void letGo(QWidget *going);
    void workChanged(FocusHints *hints);
    bool waitingIn(const QWidget *area) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    // What the keeper follows in one window.
    struct Watch
    {
        QPointer<QWidget> window;
        FocusedControl focused;
        // The control went; its place is being found.
        bool lost = false;
        // Where Qt's own chain put the focus as the control went: no choice of the page's.
        QPointer<QWidget> chainPick;
        // A control off while a write runs, waited for (rule 2).
        QPointer<QWidget> waitedFor;
        int turns = 0;
        bool checkPosted = false;
        // A page opened that waits for its first control (rule 4).
        QPointer<QWidget> starting;
        bool startPosted = false;
        // The page that left, until it is deleted: what opened it takes up its work again then
        // (its controls on again).
        QPointer<QWidget> leaving;
        // A control is let go by its part now.
        bool lettingGo = false;
        // The focus went to nowhere from a control that stayed shown and on.
        bool clearedOnly = false;
        // The place waited for work under way since the control went.
        bool workWaited = false;
    };

    FocusKeeper();
    Watch &watchOf(QWidget *window);
    Watch *findWatch(const QObject *window);
    void focusMoved(QWidget *old, QWidget *now);
    void track(Watch &watch, QWidget *control);
    // `going`: the control is being deleted.
    void lose(Watch &watch, QWidget *chainPick, bool going = false);
    void postCheck(Watch &watch);
    void check(Watch &watch);
    void postStart(Watch &watch);
    void start(Watch &watch);
    // Rule 2's hold: the lost control's page takes the focus.
    void hold(Watch &watch);
    // Holds and looks again a turn later, for what is still to be shown.
    void waitATurn(Watch &watch);
    // Takes the focus from `focused` without counting it lost.
    static void clearQuietly(Watch &watch, QWidget *focused);
    // Whether work that may bring a control back runs: counted work, the page that left still
    // going, or a part around the lost control working.
    static bool workUnderWay(const Watch &watch, const QList<FocusHints *> &around);
    // The control off in the lost one's place (rules 1 to 4), else the off Tab stop nearest it.
    static QWidget *offInItsPlace(const FocusedControl &lost);
    void place(Watch &watch, QWidget *target);
    // The hints of the parts around the lost control, innermost first.
    static QList<FocusHints *> hintsAround(const FocusedControl &focused);
    static bool handedBackByItsArea(const QWidget *control);
    static bool dialogStandsOver(const QWidget *window);
    void controlGone(QObject *gone);

    std::vector<std::unique_ptr<Watch>> m_watches;
    // The control the last press acted on, until other input comes.
    FocusedControl m_pressed;
};

} // namespace korvath

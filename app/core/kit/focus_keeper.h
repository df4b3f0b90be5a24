#pragma once

#include "core/kit/reading_place.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

namespace korvath {

// Keeps the keyboard's focus on something shown while an area changes what it shows without
// the reader (a slide moves on, a card is made again from live data, a load replaces its form).
// The area is what changes (a list, a step's form), never a page's app bar. Its rules, by the
// numbers the code refers to:
//  1. When the control that has the focus inside the area is hidden or goes while the area stays
//     on screen, the focus moves to the control that now stands in its place, shown: itself
//     shown again (a pager the area hid while it loaded), else the one control of its name
//     under the same names, where any of them is named (a row known by its record's key, made
//     anew wherever the list now puts it), else the control of its kind standing
//     just where it stood (the same row's button made anew, whatever it says now; the next
//     row's once its own row went), else the one of the same name under the same names (the
//     same card's button made anew), else one of the same name (the button of the slide now
//     shown), or, for a control without a name, one of its kind that says the same (a retry),
//     or of another kind (a choice drawn filled once chosen); else a neighbour of it in the same
//     named group (a pager's other button when its own is disabled at the list's end). Of
//     several that fit as well, the one nearest where the lost control stood: the first at or
//     after its place in reading order, else the last before it.
//  2. With no such control, it goes to the counterpart the area named as it settled (the
//     confirmation shown for a form sent), else to the control that now stands nearest where the
//     lost one stood: the first Tab stop of the area at or after its place in reading order (the
//     next row's button once its own row went, the list's next control), else the last one
//     before it; with none in the area, to the next Tab stop after the area.
//  3. An area inside another kept one that waits for the same focus leaves it to the outer one;
//     an outer one that loads nothing leaves it to an area inside that loads anew.
//  4. While the area loads (awaitContent) a focus it loses waits, and settle() hands it on once
//     the area shows what it loaded.
//  5. A focus the reader moved elsewhere (Tab, a click, another page) is left alone, and so is
//     one the area lost as it left the screen.
//  6. A focus handed on keeps its mark and comes into view.
//  7. A part the area is about to hide or delete lets its focus go first (letGo): Qt would hand
//     it on down the area as the part hides, and a list scrolls along to it. It then waits for
//     its place as in 1.
//  8. While its page works, the page holding the focus for the area (a write under way), the
//     focus waits for the control in its place, itself or the one made anew while the page
//     works, to be enabled: it is not handed on down the area, which would scroll the list
//     away from the control and its answer. Hidden or gone meanwhile, its place is found as in 1.
//  9. What the area shows instead of what it showed (the next step of a form, another page of a
//     list: settleAnew, or showNextAnew as its load starts) starts at its first field: a focus
//     it lost, or one still inside it, goes there, not to the pressed control's counterpart.
class FocusKeeper : public QObject
{
    Q_OBJECT

public:
    explicit FocusKeeper(QWidget *area);

    // The area starts a load: a focus lost until settle() waits for what it shows.
    void awaitContent()
    {
        m_awaiting = true;
        ++m_loads;
    }
    // The area shows what it will show for now: a focus still waiting gets its place. Runs
    // once what is under way is done (the widgets a rebuild shows later included), so it may be
    // called right after a rebuild. `counterpart` (inside the area) stands for a lost control
    // that has none of its kind in what is shown now (rule 2).
    void settle(QWidget *counterpart = nullptr);
    // The same when the area shows something new in place of what it showed (rule 9): the focus
    // goes to `first` (inside the area), else to the area's first Tab stop.
    void settleAnew(QWidget *first = nullptr);
    // The area's next settle() is for something shown in place of what it showed (another page
    // of a list asked for): it acts as settleAnew() with what `first` finds then (rule 9). For
    // an area whose settle is called by the part that loads (a section, a view of a read).
    void showNextAnew(std::function<QWidget *()> first);
    // The keeper of `area`, or null.
    static FocusKeeper *of(const QWidget *area);
    // Whether a focus lost from the area is waiting for a place.
    bool waiting() const { return m_waiting; }
    // The area is about to hide or delete `going`: a focus on it or inside it leaves it now
    // (rule 7).
    void letGo(QWidget *going);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMoved(QWidget *old, QWidget *now);
    void check();
    void place();
    void holdForBackgroundWindow();
    bool enclosedInWaiting() const;
    bool heldInside(const QWidget *lost) const;
    // The control in the lost one's place (rule 1); with `coming`, one about to be shown
    // counts too.
    QWidget *successor(bool coming, bool disabledToo = false) const;
    // Where the focus goes when nothing stands in the lost control's place (rule 2).
    QWidget *fallback(QWidget *counterpart) const;
    void track(QWidget *control);
    // Waits for the disabled control to be enabled or hidden (rule 8).
    void awaitEnabled(QWidget *control);
    // Whether the focus waits, its page working, for the control in its place to be enabled
    // (rule 8).
    bool heldWhileWorking();

    QPointer<QWidget> m_area;
    // The control that has the focus in the area; the raw pointer still matches while it is
    // being destroyed, when the guarded one may not.
    const QWidget *m_focused = nullptr;
    QPointer<QWidget> m_focusedAlive;
    // The names from the control up to the area, the control's first.
    QStringList m_names;
    // Where it stood in the area.
    ReadingPlace m_place;
    QString m_label;
    const QMetaObject *m_kind = nullptr;
    // The last loss happened as the control hid or went, or was let go.
    bool m_forced = false;
    bool m_lettingGo = false;
    bool m_waiting = false;
    bool m_awaiting = false;
    // Tells a settle queued for an earlier load from the current one's. A count, not a
    // LoadGeneration: the area's own holds its loads and their requests, and a queued event
    // can only be ignored.
    int m_loads = 0;
    int m_turns = 0;
    QPointer<QWidget> m_counterpart;
    // The area shows something new: the focus starts at its first field (rule 9).
    bool m_anew = false;
    // The next settle shows something new, its first field found by this (rule 9).
    std::function<QWidget *()> m_nextFirst;
    bool m_nextAnew = false;
    // The control the focus waits for while it is disabled (rule 8).
    QPointer<QWidget> m_disabled;
};

} // namespace korvath

#pragma once

#include "core/kit/reading_place.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace korvath {

// Whether the keeper may hand the focus to a control: shown, enabled (unless `disabledToo`), a
// Tab stop of its own, and no part of a page's app bar or a dialog's title bar, which is never
// where a change inside the page leaves the reader. The one test every move of the keeper makes.
bool takesKeptFocus(const QWidget *candidate, bool disabledToo = false);
// Marks the bar over a dialog (its title, its close) as a page's app bar is: no place the keeper
// gives the focus to while the dialog shows anything else.
void markTitleBar(QWidget *bar);
bool inTitleBar(const QWidget *widget);
// Shown, or about to be: nothing between it and `scope` was hidden on purpose (a layout shows a
// widget it was given once the event that gave it is done).
bool shownOrComing(const QWidget *scope, const QWidget *widget);
// A page, a navigator, a window, or a widget that takes no focus of its own (a stack's page Qt
// gave it to): what holds the focus while the keeper finds its place, never a place for it.
bool holdsFocusOnly(const QWidget *widget);
// The page a control stands on: the top page of the innermost navigator around it, else its
// window.
QWidget *scopeOf(QWidget *control);
// The first field of `area` (a text input, a spin or combo box) that shows in its view, else its
// first control, below any app bar; null when it shows none yet.
QWidget *firstFieldOf(QWidget *area);

// What the keeper knows of the control that had the focus, taken while it still stood, to find
// its place once it went: the same control made anew, else a like control nearest where it stood,
// else the control standing nearest its place. Its rules, by the numbers the keeper refers to:
//  1. The control itself, shown again and enabled (a pager the list hid while it loaded).
//  2. Where the control, or a part around it, has a name (a row known by its record) and that
//     part went: the one part made anew under the same names, wherever it stands now, and in it
//     the control of its kind under the same names; of several, the one that says the same,
//     else the one at its place among them; with none of its kind, one that says the same drawn
//     otherwise (a state turned).
//  3. What now stands just where it stood, of its kind (the same row's button made anew, the next
//     row's once its own row went).
//  4. Where its row went with it: a like control (of its kind and name, in parts of the same kinds)
//     in the nearest part around it that still stands and holds any control, when it holds one:
//     the first at or after its place in reading order, else the last before it (the next row's
//     button, the previous row's after the last); one that says the same comes first, of its
//     kind, else drawn otherwise (a choice filled once chosen). Else a neighbour in the named
//     part around it (a pager's other button, its own off at the list's end).
//  5. With none of those, the Tab stop of its page nearest its place, as Tab would go on from it:
//     the first at or after its place in reading order, else the last before it.
class FocusedControl
{
public:
    FocusedControl() = default;
    // Notes `control` where it stands on `scope` now.
    FocusedControl(QWidget *control, QWidget *scope);

    bool isEmpty() const { return !m_raw; }
    // The control, while it lives.
    QWidget *control() const { return m_control; }
    // Matches the control while it is being destroyed too, when its guard may be cleared.
    bool is(const QWidget *widget) const { return widget && widget == m_raw; }
    QWidget *scope() const { return m_scope; }
    // The parts it stood in that are still there, innermost first, then its page.
    QList<QWidget *> partsLeft() const;
    // Whether controls made for its page are still to be shown (a rebuild's, shown once the
    // event that made them is done).
    bool partsComing() const;
    // Its page gone with it (a navigator inside a page deleted): the nearest part above the page
    // that still shows, or null.
    QWidget *standingAbove() const;
    bool insideScope(const QWidget *widget) const;

    // The control now in its place by rules 1 to 4; `coming`: one about to be shown counts too;
    // `disabledToo`: one disabled counts too.
    QWidget *successor(bool coming = false, bool disabledToo = false) const;
    // The Tab stop nearest where it stood (rule 5); `within`: only inside that part.
    QWidget *nearest(bool disabledToo = false, QWidget *within = nullptr) const;
    // Whether `candidate` is the control made anew under the same names (rule 2).
    bool isNamedAs(const QWidget *candidate) const;

private:
    QWidget *named(bool coming, bool disabledToo) const;
    QWidget *alike(bool coming, bool disabledToo) const;
    QWidget *neighbourInGroup(bool coming, bool disabledToo) const;
    bool fits(const QWidget *candidate, bool coming, bool disabledToo) const;
    // The parts around the control that still stand, innermost first, up to the scope.
    QList<QWidget *> standingParts() const;

    const QWidget *m_raw = nullptr;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_scope;
    // The object names from the control up to the scope, the control's first.
    QStringList m_names;
    // The control's kind and those of the parts around it, up to the scope.
    QList<const QMetaObject *> m_kinds;
    QList<QPointer<QWidget>> m_parts;
    // Above its page, up to the window, innermost first.
    QList<QPointer<QWidget>> m_above;
    QString m_label;
    // The deepest of the names that is set (0: the control's own), or -1; and the control's place
    // among the like controls in that part.
    qsizetype m_named = -1;
    qsizetype m_twin = 0;
    ReadingPlace m_place;
};

} // namespace korvath

#pragma once

#include "control_names.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace korvath::test {

// Where the keyboard may be after a press that leaves its page standing (also once a dialog the
// press opened has closed, answered or not, and once a page it opened has closed) is held to
// one rule, the first part that names a control deciding:
// - where the press refused a form (brought up field messages, the first of them under a field
//   the user types into), its first field in error, and nothing else: the first Tab stop
//   inside the nearest widget that holds one around the first of the field messages shown after
//   the press, in reading order;
// - the pressed control where it still stands: the same widget, or the one made anew in its
//   place (of its kind, where it stood, what stands before it unchanged in kind: a row's state
//   turned, its words now another row's), made anew elsewhere (of the same kind, name path and
//   label, and the same in number among those, as the sweep finds a stop again), or drawn anew
//   as another kind (a choice drawn filled once chosen); or else its counterpart, what the press
//   brought up beside it: the first Tab stop, in reading order, of what is new on the page (a
//   list's first item when the list shows another page from its top), the first field among it
//   (a step opened inside the page) and the first of it like the pressed control;
// - gone, hidden or disabled for good: its counterpart, what the press brought up in its stead:
//   the first of what is new in the nearest widget around it that still stands, or stands made
//   anew of its class and name (a confirmation in place of a row's button, the pager's other
//   button once this one has nothing to turn to), the first field of what is new (the next step
//   of a form), the first of what is new like it (a list opened anew from one of its items);
// - with none, the control now nearest where it stood: among the controls like it (likeKind:
//   the same action on the other rows of its list) the next one, or the one before when it was
//   the last; with none like it, the two controls on either side of its place, counted from the
//   stop before it that still stands and from the one after it (what came between may lie on
//   either side of it).
// Nothing else: not a neighbour of a control that still stands, nor a list's pager in place of
// its last row, nor a control of the app bar unless it was pressed there (with nothing of the
// page left to take it, the app bar's controls are all there is). A page a press opens starts
// at its first field, or with none at its first control below the app bar (firstControl).

// Where a control stood among the Tab stops of its page, taken before it is pressed.
struct PressedPlace
{
    QPointer<QWidget> control;
    QString signature;
    QList<QPointer<QWidget>> stops;
    QStringList signatures;
    QStringList classless;
    // Each stop's like kind (likeKind, spoken), and its class and name path without its label.
    QStringList kinds;
    QStringList labelless;
    // The widgets the control stood in, the nearest first, up to the scope's own, and the class
    // and name of each that has a name (empty when it has none).
    QList<QPointer<QWidget>> around;
    QStringList aroundNames;
    // The control's class and name path, without its label.
    QString kind;
    // The control's index among the stops, -1 when it is none of them.
    qsizetype at = -1;
};
PressedPlace pressedPlace(const QList<QPointer<QWidget>> &scope, QWidget *control);
// What like controls share (the cards of a list, the same action on each of its rows): class,
// object name, a button's text and the classes of the widgets it stands in, up to `scope`; with
// `spoken`, an icon's button's spoken name too (the same action on another row says the same,
// another action drawn alike does not).
QString likeKind(const QWidget *widget, const QList<QPointer<QWidget>> &scope, bool spoken = false);

// Where the focus may be after a press, by the rule above: the controls, and which part of the
// rule named each.
struct Landing
{
    QList<const QWidget *> controls;
    QStringList why;
};
// Among the Tab stops of `scope` as they stand now; `messages`: the field messages shown after
// the press; `refused`: the press brought some of them up, and only the first field in error
// will do.
Landing landingAfter(const PressedPlace &before, const QList<QPointer<QWidget>> &scope,
                     const QList<QPointer<QWidget>> &messages = {}, bool refused = false);
// Whether `focus` is where landingAfter allows.
bool keptPlace(const PressedPlace &before, const QList<QPointer<QWidget>> &scope, const QWidget *focus,
               const QList<QPointer<QWidget>> &messages = {}, bool refused = false);
// The control a page just opened starts at: its first field that shows in its view, or with none
// its first control below its app bar; null when it has no control.
QWidget *firstControl(const QWidget *page);

// Whether the control lies in a page's app bar.
bool inPageAppBar(const QWidget *control);
// A field the user types into.
bool takesText(const QWidget *widget);
// What the rule allowed, for a fault to name.
QString expectedLanding(const Landing &landing);

} // namespace korvath::test

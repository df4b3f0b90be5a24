#pragma once

// Where the keyboard's focus goes and what the view shows of it: one rule per case.
//
// Run on their own, made once with the theme; no page asks for them:
// - FocusKeeper: the keyboard's place in every window. When the control with the focus goes,
//   hides or goes off without the reader moving the focus (a rebuild, a question answered, a
//   list emptied, a page closed by itself), the focus goes to the same control made anew, else
//   its counterpart, else the control standing nearest where it stood, in view; never nothing,
//   the page or the app bar (but where a page has nothing else left once its work is done: a
//   form sent for good). A page a press opens starts at its first field; a page in front
//   again gives the focus to the control that opened what left. Its page holds the focus
//   meanwhile: while a part loads, and while a control is off during a write (a busy page).
// - FocusMarks: the ring on the control the keyboard is at; a control the keyboard moves to
//   (Tab, a shortcut) comes into view, clear of what floats over the page; the control a key
//   pressed stays in view while the press grows or moves things around it.
// - KeyboardPlace: a click on what takes no focus keeps the place there for the next Tab.
// - PageNavigator: Escape and the back keys leave the top page; Tab goes in reading order.
// - PageKeys: Page Up, Page Down, the arrows, Home and End that no control takes move the page,
//   as the wheel does.
//
// A page tells the keeper what only it knows (FocusHints on the part concerned):
// - a part loads what it shows: awaitContent before the load, settle after (with the counterpart
//   of a control that has nothing in its place now), letGo before hiding a part with the focus;
// - a part shows something new in place of what it showed (a form's next step, a state signed
//   in): settleAnew, with its first field where it is not the first the keeper would find;
// - another page of a paged list is asked for: showPageFromTop (news_pagination.h), which tells
//   the part that loads it (showNextAnew);
// - a control goes off while a write runs: setWorking on its part, or the navigator's setBusy
//   for the page; the focus waits for it, and goes on past it once the write ends with it off.
// A page calls one of these, by what happens:
// - what holds a list still while the reader acts on it (ScrollHold, ListPlace in the console):
//   made once with the list, told the offset to restore after a rebuild;
// - something that comes and goes by itself (a message, a notice, the drawer) closes:
//   FocusReturn, made once with the area;
// - a form refuses what it was asked to send: refuseAt, or FormRefusal for a form that checks
//   its fields in order; the focus goes to the first field in error, shown with its message,
//   and what holds a list still until the reader scrolls lets go;
// - an answer to a press is just shown (an outcome, a field's message): bringAnswerIntoView;
// - the program moves the focus itself (a list that opens on its chosen row): giveFocusInView;
// - a control must show without taking the focus: bringIntoView (bringIntoArea in one area);
// - a widget floats over the pages (a bar): markFloatingOverPages, so that all of the above
//   keep clear of it;
// - a dialog that keeps the keys inside it (a sheet): Qt's own modality; the keeper leaves its
//   window's place alone until it closes.
// Before reading where a widget stands, what was just shown or hidden is laid out with
// layOutPending.
//
// One sequence, a console list's row deleted by key: Space on a row's "حذف" asks its question;
// Enter accepts it and the dialog goes, the window's focus still on "حذف". The write starts: the
// page is busy (setBusy), the row's buttons go off and Qt hands the focus to the page, which
// holds it (the keeper waits for "حذف" to be on again). The write ends and the list is read
// again: its part awaits its content, lets the rows go and settles once the new rows show. The
// row is gone, so the focus goes to the next row's "حذف", standing where the deleted one stood,
// or the previous row's after the last, marked and in view, the list held where it was.

#include "core/kit/focus_hints.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_keeper.h"
#include "core/kit/focus_mark.h"
#include "core/kit/focus_return.h"
#include "core/kit/form_refusal.h"
#include "core/kit/keyboard_place.h"
#include "core/kit/page_keys.h"
#include "core/kit/pending_layouts.h"

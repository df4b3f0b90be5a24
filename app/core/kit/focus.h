#pragma once

// Where the keyboard's focus goes and what the view shows of it: one rule per case.
//
// Run on their own, installed once with the theme; nobody calls them:
// - FocusMarks: the ring on the control the keyboard is at; a control the keyboard moves to
//   (Tab, a shortcut) comes into view, clear of what floats over the page; the control a key
//   pressed stays in view while the press grows or moves things around it.
// - KeyboardPlace: a click on what takes no focus keeps the place there for the next Tab.
// - PageKeys: Page Up, Page Down, the arrows, Home and End that no control takes move the page,
//   as the wheel does.
//
// A page calls one of these, by what happens:
// - a part of an area is rebuilt, hidden or replaced by a load, with the focus in it:
//   FocusKeeper (awaitContent before the load, settle after, letGo before hiding a part);
// - another page of a paged list is asked for: showPageFromTop (news_pagination.h), which
//   tells the keeper of the part that loads it (showNextAnew);
// - a control is disabled while a write or a send is under way: FocusPark (park, giveBack);
// - something that comes and goes by itself (a message, a notice, the drawer) closes:
//   FocusReturn, made once with the area;
// - a form refuses what it was asked to send: refuseAt, or FormRefusal for a form that checks
//   its fields in order; the focus goes to the first field in error, shown with its message,
//   and what holds a list still until the reader scrolls lets go;
// - an answer to a press is just shown (an outcome, a field's message): bringAnswerIntoView;
// - the program moves the focus itself (a place kept, a focus given back): giveFocusInView;
// - a control must show without taking the focus: bringIntoView (bringIntoArea in one area);
// - a widget floats over the pages (a bar): markFloatingOverPages, so that all of the above
//   keep clear of it.
// Before reading where a widget stands, what was just shown or hidden is laid out with
// layOutPending.

#include "core/kit/focus_in_view.h"
#include "core/kit/focus_keeper.h"
#include "core/kit/focus_mark.h"
#include "core/kit/focus_park.h"
#include "core/kit/focus_return.h"
#include "core/kit/form_refusal.h"
#include "core/kit/keyboard_place.h"
#include "core/kit/page_keys.h"
#include "core/kit/pending_layouts.h"

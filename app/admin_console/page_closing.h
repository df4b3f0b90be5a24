#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace korvath {

// Pushes a page on the navigator above `place` and completes once the page is gone (popped,
// replaced or deleted), telling the console page of `place` that its child closed (a reload
// right after keeps its list's place). Completes at once, deleting the page, when there is no
// navigator.
QCoro::Task<> pushAndWait(QWidget *place, QWidget *page, QString route);

// Closes a page: pops it when it is on top of its navigator, else deletes it. The program's
// own way out (after a save): it asks nothing.
void closePage(QWidget *page);
// The user's way out of a page (its own back or cancel button): through the navigator's
// goBack, as Escape and the app bar's back go, so unsaved edits and a request waiting for its
// follow-up are asked about first and a busy page stays. A page on no navigator is closed.
void leavePage(QWidget *page);

} // namespace korvath

#pragma once

#include "admin_console/guarded_write.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace korvath {

// What a page pushed by pushAndWait leaves its opener to know once it has gone.
struct PageLeft
{
    // A write of the page may have reached the server without the page learning how it ended
    // (its answer lost, a server failure after it applied it): what the opener lists may no
    // longer be what the server holds, so the opener reads its list again before it is relied
    // on. Whether the page saved is the page's own signal.
    bool outcomeUnknown = false;
};

// Pushes a page on the navigator above `place` and completes once the page is gone (popped,
// replaced or deleted), telling the console page of `place` that its child closed (a reload
// right after keeps its list's place). Completes at once, deleting the page, when there is no
// navigator.
QCoro::Task<PageLeft> pushAndWait(QWidget *place, QWidget *page, QString route);

// A write of the page that holds `within` ended without a known outcome: the opener waiting for
// that page (pushAndWait) hears it when the page has gone. Nothing outside such a page.
void noteOutcomeUnknown(QWidget *within);
// The same send, noting on the page a failure whose outcome is unknown as it passes it on.
GuardedWrite::Send notingOutcome(QWidget *page, GuardedWrite::Send send);

// Closes a page: pops it when it is on top of its navigator, else deletes it. The program's
// own way out (after a save): it asks nothing.
void closePage(QWidget *page);
// The user's way out of a page (its own back or cancel button): through the navigator's
// goBack, as Escape and the app bar's back go, so unsaved edits and a request waiting for its
// follow-up are asked about first and a busy page stays. A page on no navigator is closed.
void leavePage(QWidget *page);

} // namespace korvath

#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace korvath {

// Pushes a page on the navigator above `place` and completes once the page is gone (popped,
// replaced or deleted). Completes at once, deleting the page, when there is no navigator.
QCoro::Task<> pushAndWait(QWidget *place, QWidget *page, QString route);

// Closes a page: pops it when it is on top of its navigator, else deletes it.
void closePage(QWidget *page);

} // namespace korvath

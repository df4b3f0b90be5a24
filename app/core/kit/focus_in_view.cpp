#include "core/kit/focus_in_view.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <utility>

namespace korvath {

namespace {

// Room kept between a control brought into view and the edge of what shows it.
constexpr int focusClearance = 12;

QList<QPointer<QWidget>> &floatingCovers()
{
    static QList<QPointer<QWidget>> covers;
    return covers;
}

// How far content moves (toward higher coordinates) along one axis so that [start, end) stands
// within [low, high): nothing when it already does, else with some room to spare where there is
// room; its start first when it is longer than the band.
int focusShiftInto(int start, int end, int low, int high)
{
    if (start >= low && end <= high)
        return 0;
    const int spare = qBound(0, (high - low - (end - start)) / 2, focusClearance);
    if (start < low || end - start > high - low)
        return low + spare - start;
    return high - spare - end;
}

// The child of `holder` that holds the control (the control itself when it is one).
QWidget *heldItemOf(QWidget *holder, QWidget *control)
{
    QWidget *item = control;
    while (item->parentWidget() && item->parentWidget() != holder)
        item = item->parentWidget();
    return item->parentWidget() == holder ? item : control;
}

// The rows of the area's view that nothing floating covers above the control's columns, in the
// view's coordinates.
std::pair<int, int> rowsClearOfCovers(QScrollArea *area, QWidget *control)
{
    QWidget *view = area->viewport();
    QWidget *window = view->window();
    int low = 0;
    int high = view->height();
    const int left = control->mapTo(view, QPoint(0, 0)).x();
    const int right = left + control->width() - 1;
    for (const QPointer<QWidget> &cover : std::as_const(floatingCovers())) {
        // What scrolls with the list, or holds the control, is no cover of it.
        if (!cover || !cover->isVisible() || cover->window() != window || cover->isAncestorOf(control)
            || area->widget()->isAncestorOf(cover))
            continue;
        const QRect over(view->mapFrom(window, cover->mapTo(window, QPoint(0, 0))), cover->size());
        if (!over.intersects(view->rect()) || over.right() < left || over.left() > right)
            continue;
        if (over.center().y() >= view->height() / 2)
            high = qMin(high, over.top());
        else
            low = qMax(low, over.bottom() + 1);
    }
    return {low, qMax(low, high)};
}

} // namespace

void markFloatingOverPages(QWidget *cover)
{
    QList<QPointer<QWidget>> &covers = floatingCovers();
    covers.removeIf([](const QPointer<QWidget> &each) { return each.isNull(); });
    if (cover && !covers.contains(cover))
        covers.append(cover);
}

void bringIntoArea(QScrollArea *area, QWidget *control)
{
    if (!area || !control || !area->widget() || !area->widget()->isAncestorOf(control))
        return;
    QWidget *view = area->viewport();
    // Sideways, the whole item (a strip's card) where it fits, else the control.
    QWidget *item = heldItemOf(area->widget(), control);
    QWidget *across = item->width() <= view->width() ? item : control;
    const int left = across->mapTo(view, QPoint(0, 0)).x();
    const int dx = focusShiftInto(left, left + across->width(), 0, view->width());
    if (dx != 0) {
        // In right to left the bar counts from the right end: a larger value moves the content
        // to the right (Qt's own ensureWidgetVisible takes it the other way).
        QScrollBar *bar = area->horizontalScrollBar();
        bar->setValue(bar->value() + (area->isRightToLeft() ? dx : -dx));
    }
    const auto [low, high] = rowsClearOfCovers(area, control);
    const int top = control->mapTo(view, QPoint(0, 0)).y();
    const int dy = focusShiftInto(top, top + control->height(), low, high);
    if (dy != 0) {
        QScrollBar *bar = area->verticalScrollBar();
        bar->setValue(bar->value() - dy);
    }
}

void bringIntoView(QWidget *control)
{
    if (!control)
        return;
    // Innermost first: a strip brings its card in before the page brings in the strip.
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area && area->widget() && area->widget()->isAncestorOf(control))
            bringIntoArea(area, control);
        if (up->isWindow())
            break;
    }
}

} // namespace korvath

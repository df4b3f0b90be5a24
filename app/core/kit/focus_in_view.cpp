#include "core/kit/focus_in_view.h"

#include "core/kit/focus_mark.h"
#include "core/kit/pending_layouts.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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

// The rows [top, bottom) the widgets take in the area's view together.
std::pair<int, int> rowsOf(QScrollArea *area, const QList<QWidget *> &widgets)
{
    int top = 0;
    int bottom = 0;
    bool first = true;
    for (QWidget *widget : widgets) {
        const int at = widget->mapTo(area->viewport(), QPoint(0, 0)).y();
        top = first ? at : qMin(top, at);
        bottom = first ? at + widget->height() : qMax(bottom, at + widget->height());
        first = false;
    }
    return {top, bottom};
}

void showAnswerNow(const QList<QPointer<QWidget>> &parts, const QPointer<QWidget> &alongside, AnswerMove move)
{
    QList<QWidget *> answer;
    for (const QPointer<QWidget> &part : parts) {
        if (part && part->isVisible())
            answer.append(part);
    }
    if (answer.isEmpty())
        return;
    layOutPending();
    // Innermost first, each area moving what it holds of the answer.
    for (QWidget *up = answer.first()->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(answer.first()))
            continue;
        QList<QWidget *> held;
        for (QWidget *part : std::as_const(answer)) {
            if (area->widget()->isAncestorOf(part))
                held.append(part);
        }
        const auto [low, high] = rowsClearOfCovers(area, answer.first());
        auto [top, bottom] = rowsOf(area, held);
        if (bottom - top > high - low) {
            // Too tall for the view: its first part comes first.
            const auto [firstTop, firstBottom] = rowsOf(area, {answer.first()});
            top = firstTop;
            bottom = firstBottom;
        } else if (alongside && alongside->isVisible() && area->widget()->isAncestorOf(alongside)) {
            const auto [withTop, withBottom] = rowsOf(area, held + QList<QWidget *>{alongside});
            if (withBottom - withTop <= high - low) {
                top = withTop;
                bottom = withBottom;
            }
        }
        const int dy = focusShiftInto(top, bottom, low, high);
        if (dy == 0)
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        // The reader's move is a slider action, as their wheel or keys make.
        if (move == AnswerMove::Reader)
            bar->setSliderPosition(bar->value() - dy);
        else
            bar->setValue(bar->value() - dy);
    }
}

} // namespace

void markFloatingOverPages(QWidget *cover)
{
    QList<QPointer<QWidget>> &covers = floatingCovers();
    covers.removeIf([](const QPointer<QWidget> &each) { return each.isNull(); });
    if (cover && !covers.contains(cover))
        covers.append(cover);
}

namespace {

// Moves the area up or down so that its rows from `top` to `bottom` (the viewport's) stand clear
// of what covers it.
void shiftRowsInto(QScrollArea *area, QWidget *control, int top, int bottom)
{
    const auto [low, high] = rowsClearOfCovers(area, control);
    const int dy = focusShiftInto(top, bottom, low, high);
    if (dy != 0)
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - dy);
}

// Runs `bring` on every scroll area that holds `widget`, innermost first: a strip brings its
// card in before the page brings in the strip.
template<typename Bring>
void throughAreasOf(QWidget *widget, const Bring &bring)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            bring(area);
        if (up->isWindow())
            break;
    }
}

} // namespace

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
    const int top = control->mapTo(view, QPoint(0, 0)).y();
    shiftRowsInto(area, control, top, top + control->height());
}

void bringAnswerIntoView(QWidget *answer)
{
    if (!answer)
        return;
    // The control that has the focus once the press has run (a form gives it back after a send).
    QTimer::singleShot(0, answer, [answer] { showAnswerNow({answer}, QApplication::focusWidget(), AnswerMove::Program); });
}

void bringAnswerIntoView(const QList<QWidget *> &answer, QWidget *alongside, AnswerMove move)
{
    if (answer.isEmpty() || !answer.first())
        return;
    QList<QPointer<QWidget>> parts;
    for (QWidget *part : answer)
        parts.append(part);
    QTimer::singleShot(0, answer.first(),
                       [parts, held = QPointer<QWidget>(alongside), move] { showAnswerNow(parts, held, move); });
}

void bringIntoView(QWidget *control)
{
    if (control)
        throughAreasOf(control, [control](QScrollArea *area) { bringIntoArea(area, control); });
}

void bringIntoView(QWidget *widget, const QRect &part)
{
    if (!widget)
        return;
    throughAreasOf(widget, [widget, part](QScrollArea *area) {
        const int top = widget->mapTo(area->viewport(), part.topLeft()).y();
        shiftRowsInto(area, widget, top, top + part.height());
    });
}

void giveFocusInView(QWidget *control)
{
    control->setFocus(Qt::OtherFocusReason);
    // Where the keyboard is at work: the control shows its mark, or is a text input, which shows
    // its focus its own way; in a window in the background (a dialog over it) the mark comes
    // with the window, and so must the view.
    if (FocusMarks::markedControl() == control
        || (FocusMarks::keyboardInUse() && control->window()->focusWidget() == control)) {
        layOutPending();
        bringIntoView(control);
    }
}

} // namespace korvath

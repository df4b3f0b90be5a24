#include "admin_console/scroll_hold.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/pending_layouts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <utility>

namespace korvath {

namespace {

// Hands a hold the application's presses, keys and focus moves, and lets them through.
class InputWatch : public QObject
{
public:
    InputWatch(QObject *parent, std::function<void(QObject *, QEvent *)> heard) : QObject(parent), m_heard(std::move(heard)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::FocusIn:
            m_heard(watched, event);
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_heard;
};

// The control a press in the list falls on: the innermost widget under the pointer that the
// keyboard can reach too, else the widget under the pointer. Outside the list, that widget.
QWidget *controlUnder(QWidget *under, const QWidget *list)
{
    if (!list || !list->isAncestorOf(under))
        return under;
    for (QWidget *up = under; up != list; up = up->parentWidget()) {
        if (up->focusPolicy() != Qt::NoFocus)
            return up;
    }
    return under;
}

} // namespace

ScrollHold::ScrollHold(QScrollArea *scroll) : QObject(scroll), m_scroll(scroll), m_room(new QWidget)
{
    QWidget *list = scroll->widget();
    m_column = list ? qobject_cast<QBoxLayout *>(list->layout()) : nullptr;
    // Room is made below a column only.
    if (m_column && m_column->direction() != QBoxLayout::TopToBottom)
        m_column = nullptr;
    m_room->setFixedHeight(0);
    // Hidden while it holds nothing, so that it takes no spacing either.
    m_room->hide();
    if (m_column)
        m_column->addWidget(m_room);
    else
        m_room->setParent(scroll);
    // The user scrolled: the button need not stay where it was pressed any more, nor the list go
    // back to an earlier place.
    connect(scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        release();
        stopScrollingBack();
    });
    connect(scroll->verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &ScrollHold::moveBack);
    // A banner or a message that comes or goes changes the list's size when the layout runs:
    // that is when the button is put back.
    if (list)
        list->installEventFilter(this);
}

ScrollHold *ScrollHold::around(QWidget *widget)
{
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget))
            continue;
        if (auto *made = scroll->findChild<ScrollHold *>(QString(), Qt::FindDirectChildrenOnly))
            return made;
        return new ScrollHold(scroll);
    }
    return nullptr;
}

QScrollArea *ScrollHold::scrollArea() const
{
    return m_scroll.get();
}

void ScrollHold::pin(QWidget *anchor, QWidget *answers, std::optional<int> pressedAt)
{
    QWidget *list = m_scroll->widget();
    if (!anchor || !list || !list->isAncestorOf(anchor) || !anchor->isVisible() || !m_scroll->isVisible())
        return;
    layOutPending();
    watchAnchor(anchor);
    m_movedByUser = false;
    m_answers = answers && answers->isAncestorOf(anchor) ? answers : nullptr;
    m_answerBelow = answers && !answers->isAncestorOf(anchor) && list->isAncestorOf(answers) ? answers : nullptr;
    m_pinned = pressedAt.value_or(anchorTop());
    // From now on what the user acts on is what is held; heard for the hold's life, and passed
    // over while nothing is held.
    if (!m_input) {
        m_input = new InputWatch(this, [this](QObject *receiver, QEvent *event) { heard(receiver, event); });
        QCoreApplication::instance()->installEventFilter(m_input);
    }
    // The answer to the last press still stands by the button: the page is measured without it.
    const int anchorInList = anchor->mapTo(list, QPoint(0, 0)).y();
    m_fits = contentHeight() - (anchorInList - answerTop()) - answerBelowHeight() <= m_scroll->viewport()->height();
    // Moved already by the answer's move: put back now. An answer below that stands there
    // already comes into view now: nothing may move the anchor again to bring it.
    if (*m_pinned != anchorTop() || (m_answerBelow && m_answerBelow->isVisible()))
        hold();
}

void ScrollHold::heard(QObject *receiver, QEvent *event)
{
    // A page under another one hears nothing; nor does what the user does in another window (a
    // question the press opened).
    if (!m_pinned || !m_scroll.whole() || !m_scroll->isVisible() || !receiver->isWidgetType())
        return;
    QWidget *window = m_scroll->window();
    if (static_cast<QWidget *>(receiver)->window() != window)
        return;
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key goes from the control with the focus out to its parents: each time the same one.
        actedOn(QApplication::focusWidget());
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            break;
        // The keyboard brings the control it moves to into view (the focus marks do it too, which
        // then moves nothing): it is held where that leaves it.
        auto *control = static_cast<QWidget *>(receiver);
        if (m_scroll->widget() && m_scroll->widget()->isAncestorOf(control))
            bringIntoView(control);
        actedOn(control);
        break;
    }
    default: {
        // A press goes from the widget under the pointer out to its parents: each time the same one.
        const QPoint at = window->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        QWidget *under = window->childAt(at);
        actedOn(under ? controlUnder(under, m_scroll->widget()) : window);
        break;
    }
    }
}

void ScrollHold::actedOn(QWidget *control)
{
    if (!control || control == m_anchor)
        return;
    QWidget *list = m_scroll->widget();
    if (list && list->isAncestorOf(control)) {
        // Where it stands as the user acts, before anything their act lays out.
        pin(control, nullptr, viewTop(control));
        m_movedByUser = m_pinned.has_value();
        return;
    }
    // The area's own parts (its bars, what covers the list while a page is busy) take nothing
    // from it; anything else in the window is the user gone elsewhere.
    if (control != m_scroll.get() && !m_scroll->isAncestorOf(control))
        release();
}

void ScrollHold::repin(QWidget *anchor)
{
    QWidget *list = m_scroll->widget();
    // Moved on by the user since, the hold stays where they act.
    if (!m_pinned || m_movedByUser || !anchor || !list || !list->isAncestorOf(anchor))
        return;
    watchAnchor(anchor);
    hold();
}

void ScrollHold::watchAnchor(QWidget *anchor)
{
    m_anchor = anchor;
    // Whatever moves the anchor within the list moves one of these.
    for (QWidget *step = anchor; step && step != m_scroll->widget(); step = step->parentWidget())
        step->installEventFilter(this);
}

int ScrollHold::viewTop(const QWidget *widget) const
{
    return widget->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
}

void ScrollHold::release()
{
    m_pinned.reset();
}

int ScrollHold::anchorTop() const
{
    return viewTop(m_anchor);
}

int ScrollHold::contentHeight() const
{
    QWidget *list = m_scroll->widget();
    const int natural = list->layout() && list->layout()->hasHeightForWidth() ? list->layout()->totalHeightForWidth(list->width())
                                                                              : list->minimumSizeHint().height();
    if (!m_column || m_room->isHidden())
        return natural;
    // Shown, the room also brings the column's spacing before it.
    return natural - m_room->height() - qMax(0, m_column->spacing());
}

int ScrollHold::answerBelowHeight() const
{
    return takenHeight(m_answerBelow);
}

int ScrollHold::takenHeight(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return 0;
    const QLayout *layout = widget->parentWidget() ? widget->parentWidget()->layout() : nullptr;
    return widget->height() + (layout ? qMax(0, layout->spacing()) : 0);
}

bool ScrollHold::fitsWithout(QWidget *answer)
{
    if (!m_scroll->widget())
        return true;
    layOutPending();
    return contentHeight() - takenHeight(answer) <= m_scroll->viewport()->height();
}

bool ScrollHold::answersBelow(QWidget *button, QWidget *answer)
{
    if (fitsWithout(answer))
        return true;
    return viewTop(button) + button->height() <= m_scroll->viewport()->height() / 2;
}

int ScrollHold::answerTop() const
{
    QWidget *list = m_scroll->widget();
    const QWidget *top = m_answers && m_answers->isVisible() ? m_answers.data() : m_anchor.data();
    return top->mapTo(list, QPoint(0, 0)).y();
}

bool ScrollHold::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_scroll.whole())
        return false;
    // The list itself moves as it scrolls; the widgets watched inside it move when laid out.
    const bool list = watched == m_scroll->widget();
    if (m_pinned && ((list && event->type() == QEvent::Resize) || (!list && event->type() == QEvent::Move)))
        hold();
    return QObject::eventFilter(watched, event);
}

void ScrollHold::hold()
{
    if (!m_pinned || !m_anchor || m_holding || !m_anchor->isVisible() || !m_scroll->isVisible())
        return;
    m_holding = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    QWidget *list = m_scroll->widget();
    const int view = m_scroll->viewport()->height();
    const int anchorInList = m_anchor->mapTo(list, QPoint(0, 0)).y();
    // A page that fits its view keeps its top: scrolled to hold the button, what is above the
    // answer would leave the view for nothing.
    int wanted = m_fits ? 0 : anchorInList - *m_pinned;
    // The button stays in view, and the answer above it whole, before it if both do not fit.
    wanted = qMax(wanted, anchorInList + m_anchor->height() - view);
    const int answerInList = answerTop();
    if (answerInList < anchorInList)
        wanted = qMin(wanted, answerInList - (m_column ? qMax(0, m_column->spacing()) : 0));
    // An answer below the button comes into view, as far as the button's top allows.
    if (m_answerBelow && m_answerBelow->isVisible()) {
        const int answerEnd = m_answerBelow->mapTo(list, QPoint(0, m_answerBelow->height())).y();
        wanted = qMax(wanted, qMin(answerEnd - view, anchorInList));
    }
    wanted = qMax(0, wanted);
    // A list too short to scroll that far gets the room it lacks below its end.
    if (m_column) {
        const int lacking = wanted + view - contentHeight();
        // Shown, the room also brings the column's spacing before it.
        const int spacing = qMax(0, m_column->spacing());
        if (wanted == 0 || lacking <= 0) {
            m_room->setFixedHeight(0);
            m_room->hide();
        } else {
            m_room->setFixedHeight(qMax(0, lacking - spacing));
            m_room->show();
        }
    }
    if (wanted == bar->value()) {
        m_holding = false;
        return;
    }
    // Run from the list's resize, this comes before the scroll area widens its range to the
    // new height: the range it will take is taken now, or the value would be cut to the old.
    const int reach = qMax(0, list->height() - view);
    if (bar->maximum() < reach)
        bar->setMaximum(reach);
    // The range may grow only once the list is laid out with its room: then this runs again.
    bar->setValue(qBound(0, wanted, bar->maximum()));
    m_holding = false;
}

void ScrollHold::scrollBack(int value)
{
    layOutPending();
    m_back = value;
    m_backSet = m_scroll->verticalScrollBar()->value();
    moveBack();
}

void ScrollHold::stopScrollingBack()
{
    m_back.reset();
}

void ScrollHold::moveBack()
{
    if (!m_back || !m_scroll.whole())
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Moved by something else meanwhile (a field brought into view, say): that place wins.
    if (bar->value() != m_backSet) {
        m_back.reset();
        return;
    }
    bar->setValue(qMin(*m_back, bar->maximum()));
    m_backSet = bar->value();
    if (m_backSet == *m_back)
        m_back.reset();
}

} // namespace korvath

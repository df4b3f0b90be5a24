#include "admin_console/scroll_hold.h"

#include "core/kit/pending_layouts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace korvath {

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
    m_answers = answers && answers->isAncestorOf(anchor) ? answers : nullptr;
    m_answerBelow = answers && !answers->isAncestorOf(anchor) && list->isAncestorOf(answers) ? answers : nullptr;
    m_pinned = pressedAt.value_or(anchorTop());
    // The answer to the last press still stands by the button: the page is measured without it.
    const int anchorInList = anchor->mapTo(list, QPoint(0, 0)).y();
    m_fits = contentHeight() - (anchorInList - answerTop()) - answerBelowHeight() <= m_scroll->viewport()->height();
    // Moved already by the answer's move: put back now.
    if (*m_pinned != anchorTop())
        hold();
}

void ScrollHold::repin(QWidget *anchor)
{
    QWidget *list = m_scroll->widget();
    if (!m_pinned || !anchor || !list || !list->isAncestorOf(anchor))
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

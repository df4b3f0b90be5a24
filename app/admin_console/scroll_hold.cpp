#include "admin_console/scroll_hold.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace korvath {

namespace {

// The first control inside a widget that the keyboard can reach, in the order Tab takes them.
QWidget *firstControl(QWidget *field)
{
    QWidget *candidate = field;
    for (int step = 0; candidate && step < 1000; ++step) {
        if ((candidate == field || field->isAncestorOf(candidate)) && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->isVisible() && candidate->isEnabled())
            return candidate;
        candidate = candidate->nextInFocusChain();
        if (candidate == field)
            break;
    }
    return field;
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

void ScrollHold::pin(QWidget *anchor)
{
    QWidget *list = m_scroll->widget();
    if (!anchor || !list || !list->isAncestorOf(anchor) || !anchor->isVisible() || !m_scroll->isVisible())
        return;
    layOutNow();
    m_anchor = anchor;
    m_pinned = anchorTop();
    // Whatever moves the anchor within the list moves one of these.
    for (QWidget *step = anchor; step && step != list; step = step->parentWidget())
        step->installEventFilter(this);
}

void ScrollHold::release()
{
    m_pinned.reset();
}

void ScrollHold::layOutNow()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    // A layout that changes a widget's size asks its parent's layout again: twice catches up.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_layingOut = false;
}

int ScrollHold::anchorTop() const
{
    return m_anchor->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
}

bool ScrollHold::eventFilter(QObject *watched, QEvent *event)
{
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
    const int wanted = bar->value() + anchorTop() - *m_pinned;
    if (wanted == bar->value()) {
        m_holding = false;
        return;
    }
    // A list too short to scroll that far gets the room it lacks below its end.
    QWidget *list = m_scroll->widget();
    if (m_column) {
        const int natural = list->layout()->hasHeightForWidth() ? list->layout()->totalHeightForWidth(list->width())
                                                                : list->minimumSizeHint().height();
        // Shown, the room also brings the column's spacing before it.
        const int spacing = qMax(0, m_column->spacing());
        const int taken = m_room->isHidden() ? 0 : m_room->height() + spacing;
        const int lacking = wanted + m_scroll->viewport()->height() - (natural - taken);
        if (lacking <= 0) {
            m_room->setFixedHeight(0);
            m_room->hide();
        } else {
            m_room->setFixedHeight(qMax(0, lacking - spacing));
            m_room->show();
        }
    }
    // Run from the list's resize, this comes before the scroll area widens its range to the
    // new height: the range it will take is taken now, or the value would be cut to the old.
    const int reach = qMax(0, list->height() - m_scroll->viewport()->height());
    if (bar->maximum() < reach)
        bar->setMaximum(reach);
    // The range may grow only once the list is laid out with its room: then this runs again.
    bar->setValue(qBound(0, wanted, bar->maximum()));
    m_holding = false;
}

void ScrollHold::scrollBack(int value)
{
    layOutNow();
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
    if (!m_back)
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

void ScrollHold::refuse(QWidget *field)
{
    if (!field || !field->isVisible())
        return;
    if (ScrollHold *hold = around(field))
        hold->refuseAt(field);
    else
        firstControl(field)->setFocus(Qt::OtherFocusReason);
}

void ScrollHold::refuseAt(QWidget *field)
{
    QWidget *list = m_scroll->widget();
    if (!field || !list || !list->isAncestorOf(field) || !field->isVisible())
        return;
    firstControl(field)->setFocus(Qt::OtherFocusReason);
    layOutNow();
    QWidget *viewport = m_scroll->viewport();
    const int top = field->mapTo(viewport, QPoint(0, 0)).y();
    if (top >= 0 && top + field->height() <= viewport->height())
        return;
    // Out of view: brought into it, which is a move of the user's list, so the button is free.
    release();
    if (field->height() + 48 <= viewport->height()) {
        m_scroll->ensureWidgetVisible(field, 0, 24);
        return;
    }
    // Taller than the view: its top comes first, where its message stands above its controls.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(qBound(0, field->mapTo(list, QPoint(0, 0)).y() - 24, bar->maximum()));
}

} // namespace korvath

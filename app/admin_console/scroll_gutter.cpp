#include "admin_console/scroll_gutter.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace korvath {

ScrollGutter::ScrollGutter(QScrollArea *scroll, QLayout *column)
    : QObject(scroll), m_scroll(scroll), m_column(column), m_margins(column->contentsMargins())
{
    // The view narrows or widens by the bar's width when the bar comes or goes.
    scroll->viewport()->installEventFilter(this);
    fit();
}

bool ScrollGutter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll.whole() && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

void ScrollGutter::fit()
{
    if (!m_column)
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int room = bar->isVisibleTo(m_scroll.get()) ? 0 : bar->sizeHint().width();
    QMargins margins = m_margins;
    // The bar stands at the list's trailing edge: on the left in a right-to-left page.
    if (m_scroll->isRightToLeft())
        margins.setLeft(margins.left() + room);
    else
        margins.setRight(margins.right() + room);
    if (margins != m_column->contentsMargins())
        m_column->setContentsMargins(margins);
}

} // namespace korvath

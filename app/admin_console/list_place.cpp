/*
 * Remembers scroll bar values so that a list whose rows are rebuilt can return to where it stood;
 * a kept place is handed over once, through take, or expires.
 */
#include "admin_console/list_place.h"

#include "admin_console/scroll_hold.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace korvath {

ListPlace::ListPlace(QWidget *page, QScrollArea *scroll, ScrollHold *hold)
    : QObject(page), m_page(page), m_scroll(scroll), m_hold(hold)
{
}

void ListPlace::noteWrite()
{
    m_writePlace = m_scroll->verticalScrollBar()->value();
}

void ListPlace::keepCurrent()
{
    keep(m_scroll->verticalScrollBar()->value());
}

void ListPlace::keepLastWrite()
{
    keep(m_writePlace);
}

void ListPlace::backToLastWrite()
{
    m_hold->scrollBack(m_writePlace);
}

// Taking clears the place, so a second load in the same turn of the event loop gets none.
std::optional<int> ListPlace::take()
{
    return std::exchange(m_kept, std::nullopt);
}

void ListPlace::keep(int place)
{
    m_kept = place;
    // Only for a load that starts right away.
    QTimer::singleShot(0, this, [this] { m_kept.reset(); });
}

void ListPlace::toTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
    QTimer::singleShot(0, this, [this] {
        // The page may have been hidden before the timer fired; its list is then left alone.
        if (m_page->isVisible())
            m_scroll->verticalScrollBar()->setValue(0);
    });
}

} // namespace korvath

#include "core/kit/window_room.h"

#include "core/kit/shaped_dialog.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace korvath {

namespace {

// The window's area where it has one; else the screen's, or the client's own size.
QRect areaFor(const QWidget *widget)
{
    return windowAreaOf(widget ? hostWindowOf(widget) : nullptr);
}

void popUpAt(QMenu *menu, const QRect &place)
{
    menu->popup(place.topLeft());
    // Qt keeps a menu on the screen, not in the window, and from right to left may shift it by
    // its width: it stands where it was placed.
    if (menu->pos() != place.topLeft())
        menu->move(place.topLeft());
}

} // namespace

QWidget *hostWindowOf(const QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    // A sheet opened from another sheet or dialog of the kit lies over the same window as it:
    // kept inside that one, not inside the smaller dialog under it.
    if (const auto *under = qobject_cast<const ShapedDialog *>(window); under && under->hostWindow())
        return under->hostWindow();
    return window;
}

QRect windowAreaOf(const QWidget *host)
{
    if (host)
        return QRect(host->mapToGlobal(QPoint(0, 0)), host->size());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 460, 740);
}

QRect menuPlace(QSize size, const QRect &anchor, const QRect &area, Qt::LayoutDirection direction)
{
    const int width = size.width();
    const int height = size.height();
    const int left = direction == Qt::RightToLeft ? anchor.right() + 1 - width : anchor.left();
    int top = anchor.bottom() + 1;
    if (top + height > area.bottom() + 1 && anchor.top() - height >= area.top())
        top = anchor.top() - height;
    QRect place(left, top, width, height);
    // Inside the area: past its far edges first, so that one larger than the area starts at its
    // top and leading edge.
    if (place.bottom() > area.bottom())
        place.moveBottom(area.bottom());
    if (place.top() < area.top())
        place.moveTop(area.top());
    if (direction == Qt::RightToLeft) {
        if (place.left() < area.left())
            place.moveLeft(area.left());
        if (place.right() > area.right())
            place.moveRight(area.right());
    } else {
        if (place.right() > area.right())
            place.moveRight(area.right());
        if (place.left() < area.left())
            place.moveLeft(area.left());
    }
    return place;
}

void popUpInWindow(QMenu *menu, QWidget *anchor)
{
    const QRect from(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    popUpAt(menu, menuPlace(menu->sizeHint(), from, areaFor(anchor), menu->layoutDirection()));
}

void popUpInWindow(QMenu *menu, QWidget *over, QPoint globalPoint)
{
    // A point is an anchor of no size: the menu starts there, going down and toward the line's end.
    const QRect point(globalPoint, QSize(0, 0));
    popUpAt(menu, menuPlace(menu->sizeHint(), point, areaFor(over), menu->layoutDirection()));
}

} // namespace korvath

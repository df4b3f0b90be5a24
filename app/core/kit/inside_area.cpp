/*
 * Counts a separate window as outside even when the area is its parent, because isAncestorOf stops
 * at window boundaries.
 */
#include "core/kit/inside_area.h"

#include <QWidget>

namespace korvath {

bool insideArea(const QWidget *area, const QWidget *widget)
{
    return area && widget && (widget == area || area->isAncestorOf(widget));
}

} // namespace korvath

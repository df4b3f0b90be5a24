/*
 * Delivers the posted layout requests at once rather than from the event loop, twice over, behind
 * a flag against nesting.
 */
#include "core/kit/pending_layouts.h"

#include <QCoreApplication>
#include <QEvent>

namespace korvath {

void layOutPending()
{
    static bool layingOut = false;
    if (layingOut)
        return;
    layingOut = true;
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layingOut = false;
}

} // namespace korvath

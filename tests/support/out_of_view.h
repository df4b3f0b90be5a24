#pragma once

#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace korvath::test {

// Where a widget falls out of the view of a scroll area around it, sideways or down (a strip's
// inside a page's); empty when it stands whole in every one.
inline QString outOfView(const QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect at(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(at))
            return QStringLiteral("stands at %1,%2 %3x%4 in the view of \"%5\", %6x%7")
                .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                .arg(area->objectName()).arg(area->viewport()->width()).arg(area->viewport()->height());
    }
    return {};
}

} // namespace korvath::test

/*
 * Drains a layout from the front; deleting an item leaves its widget alive, so the widget's
 * deletion is scheduled separately.
 */
#include "core/kit/layout_emptying.h"

#include <QLayout>
#include <QWidget>

namespace korvath {

void emptyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace korvath

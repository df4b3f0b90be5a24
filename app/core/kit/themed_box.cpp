/*
 * Fills its rectangle with a colour looked up at each paint, so a theme change needs just a
 * repaint.
 */
#include "core/kit/themed_box.h"

#include "core/kit/theme.h"

#include <QPainter>

namespace korvath {

ThemedBox::ThemedBox(ThemeColor color, QWidget *parent) : QWidget(parent), m_color(std::move(color))
{
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void ThemedBox::paintEvent(QPaintEvent *)
{
    // Calling an empty std::function would throw.
    if (!m_color)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_color(currentTheme()));
}

} // namespace korvath

#include "vantra/vantra_box.h"

#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korvath {

VantraBox::VantraBox(qreal borderAlpha, QWidget *parent) : QWidget(parent), m_borderAlpha(borderAlpha)
{
}

void VantraBox::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, theme.colors.surface);
    QColor border = theme.colors.primary;
    border.setAlphaF(m_borderAlpha);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

} // namespace korvath

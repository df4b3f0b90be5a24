/*
 * Paints a mosaic across the whole widget and lays an optional child over it without margins.
 */
#include "core/kit/vesk_pattern.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

VeskPattern::VeskPattern(const QColor &color, QWidget *child, QWidget *parent)
    : QWidget(parent), m_mosaic(false, true, color), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void VeskPattern::setColor(const QColor &color)
{
    // Compares complete mosaics, leaving it to shouldRepaint() to say whether the new colour is
    // worth a repaint.
    const SupporterMosaic next(false, true, color);
    if (!next.shouldRepaint(m_mosaic))
        return;
    m_mosaic = next;
    update();
}

void VeskPattern::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_mosaic.paint(painter, size(), event->rect());
}

} // namespace korvath

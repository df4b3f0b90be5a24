/*
 * Paints a page colour or a gradient, then the mosaic, behind one replaceable child. A theme
 * change rebuilds the mosaic and asks for a repaint where the result would differ.
 */
#include "core/kit/vesk_surface.h"

#include "core/kit/theme.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

VeskSurface::VeskSurface(QWidget *child, bool page, QWidget *parent)
    : QWidget(parent), m_page(page), m_mosaic(currentTheme().dark, page)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (page)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Needs the layout created above, since setChild() adds to it.
    setChild(child);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &VeskSurface::followTheme);
}

void VeskSurface::setChild(QWidget *child)
{
    // Without this, setting the current child again would schedule it for deletion.
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void VeskSurface::followTheme()
{
    const SupporterMosaic next(currentTheme().dark, m_page);
    if (next.shouldRepaint(m_mosaic)) {
        m_mosaic = next;
        ++m_mosaicRepaints;
        update();
    } else if (m_page) {
        update(); // the page colour follows the theme
    }
}

void VeskSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_page) {
        painter.fillRect(event->rect(), currentTheme().pageBackground);
    } else {
        // Gradient and fill use the whole widget, not the exposed part, so partial repaints join
        // without a seam.
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        gradient.setColorAt(0, QColor::fromRgba(0xFF0066CC));
        gradient.setColorAt(1, QColor::fromRgba(0xFF004499));
        painter.fillRect(rect(), gradient);
    }
    m_mosaic.paint(painter, size(), event->rect());
}

} // namespace korvath

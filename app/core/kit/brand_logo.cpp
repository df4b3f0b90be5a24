#include "core/kit/brand_logo.h"

#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace korvath {

BrandLogo::BrandLogo(QSize size, QColor tile, int radius, QWidget *parent) : QWidget(parent), m_tile(tile), m_radius(radius)
{
    setFixedSize(size);
    setAccessibleName(u"کوروات"_s);
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(rect());
    if (m_tile.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tile);
        painter.drawRoundedRect(box, m_radius, m_radius);
        box.adjust(4, 4, -4, -4);
    }
    static QSvgRenderer logo(u":/assets/logo.svg"_s);
    const QSizeF natural = logo.defaultSize();
    const qreal scale = qMin(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF shown = natural * scale;
    logo.render(&painter, QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown));
}

} // namespace korvath

/*
 * Draws one tinted icon in the middle of the widget, over a filled circle when a badge is set.
 * Colours are kept as functions of the theme and called when needed, so a theme change needs only
 * a repaint.
 */
#include "core/kit/icon_view.h"

#include "core/kit/icons.h"

#include <QPainter>

namespace korvath {

IconView::IconView(const QString &iconName, int iconSize, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_iconSize(iconSize), m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass to the widget underneath, so an icon placed on a control does not swallow its
    // presses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void IconView::setIconName(const QString &name)
{
    m_iconName = name;
    update();
}

void IconView::setColor(ThemeColor color)
{
    m_color = std::move(color);
    update();
}

void IconView::setBadge(int diameter, ThemeColor background)
{
    m_badgeDiameter = diameter;
    m_badgeColor = std::move(background);
    updateGeometry();
    update();
}

std::optional<QColor> IconView::badgeColor() const
{
    // A diameter of 0 or an empty colour function means no badge; paintEvent relies on this check
    // before it draws the circle.
    if (m_badgeDiameter <= 0 || !m_badgeColor)
        return std::nullopt;
    return m_badgeColor(currentTheme());
}

QSize IconView::sizeHint() const
{
    // The larger of the two decides: an icon of 20 on a badge of 36 asks for 36 by 36, which is
    // why setBadge also calls updateGeometry.
    const int side = qMax(m_iconSize, m_badgeDiameter);
    return QSize(side, side);
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (const auto badge = badgeColor()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*badge);
        painter.drawEllipse(centre, m_badgeDiameter / 2.0, m_badgeDiameter / 2.0);
    }
    const QPixmap pixmap = iconPixmap(m_iconName, color(), m_iconSize, devicePixelRatioF());
    painter.drawPixmap(QPointF(centre.x() - m_iconSize / 2.0, centre.y() - m_iconSize / 2.0), pixmap);
}

} // namespace korvath

/*
 * Paints a rounded card from the theme that is current at each paint, so a theme change needs only
 * the repaint connected in the constructor.
 */
#include "account/account_card.h"

#include "core/kit/theme.h"

#include <QPainter>

namespace korvath {

AccountCard::AccountCard(ThemeColor fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius)
{
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void AccountCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.setBrush(m_fill(theme));
    // The half-pixel inset keeps the one-pixel pen inside the widget; on the bare rect its outer
    // half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace korvath

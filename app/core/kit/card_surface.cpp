#include "core/kit/card_surface.h"

#include "core/kit/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

namespace {

constexpr int surfaceGapBelow = 12;

} // namespace

CardSurface::CardSurface(QWidget *child, QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setContentsMargins(16, 16, 16, 16 + surfaceGapBelow);
    m_column->setSpacing(8);
    if (child)
        m_column->addWidget(child);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void CardSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = currentTheme().colors;
    QColor border = colors.primary;
    border.setAlphaF(0.18f);
    const QRectF card = QRectF(0, 0, width(), height() - surfaceGapBelow).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(card, 16, 16);
}

} // namespace korvath

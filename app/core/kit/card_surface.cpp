#include "core/kit/card_surface.h"

#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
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
    border.setAlphaF(m_highlighted ? 1.0f : 0.18f);
    const qreal stroke = m_highlighted ? 2 : 1;
    paintRoundedBox(painter, QRectF(0, 0, width(), height() - surfaceGapBelow), 16,
                    m_highlighted ? blendOver(colors.surface, colors.primary, 0.10) : colors.surface, border, stroke, stroke / 2);
}

void CardSurface::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

} // namespace korvath

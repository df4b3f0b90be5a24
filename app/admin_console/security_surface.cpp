/*
 * Paints two rounded shapes from the current theme, a bordered card and a heading band, behind the
 * widgets laid out on them. The space outside each shape belongs to the widget itself, so the
 * layout margins and the paint code use the same constants and must change together. Colours are
 * read at each paint, which is why a theme change needs only a repaint.
 */
#include "admin_console/security_surface.h"

#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

namespace {

constexpr int surfaceGapBelow = 12;
constexpr int headingSpaceAbove = 12;
constexpr int headingSpaceBelow = 4;

} // namespace

SecuritySurface::SecuritySurface(QWidget *child, QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The bottom margin is 16 + 12 = 28: 16 inside the card, then the 12 that paintEvent leaves
    // unpainted.
    m_column->setContentsMargins(16, 16, 16, 16 + surfaceGapBelow);
    m_column->setSpacing(8);
    if (child)
        m_column->addWidget(child);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void SecuritySurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = currentTheme().colors;
    QColor border = colors.primary;
    border.setAlphaF(m_highlighted ? 1.0f : 0.18f);
    const qreal stroke = m_highlighted ? 2 : 1;
    // A pen is centred on its path, so the rectangle shrinks by half the stroke to keep the border
    // whole: a stroke of 2 moves each edge in by 1.
    const QRectF card = QRectF(0, 0, width(), height() - surfaceGapBelow)
                            .adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(border, stroke));
    painter.setBrush(m_highlighted ? blendOver(colors.surface, colors.primary, 0.10) : colors.surface);
    painter.drawRoundedRect(card, 16, 16);
}

void SecuritySurface::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

SecurityHeading::SecurityHeading(const QString &text, QWidget *parent) : QWidget(parent), m_text(new TextBlock(text, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, headingSpaceAbove + 8, 12, headingSpaceBelow + 8);
    TextStyle style = currentTheme().titleSmall;
    style.size = 14;
    style.weight = QFont::Bold;
    m_text->setTextStyle(style);
    m_text->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    column->addWidget(m_text);
    setAccessibleName(text);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QString SecurityHeading::text() const
{
    return m_text->text();
}

void SecurityHeading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    // The band leaves out 12 above and 4 below: a heading 60 high gets a band of 44, starting at
    // 12.
    band.addRoundedRect(QRectF(0, headingSpaceAbove, width(), height() - headingSpaceAbove - headingSpaceBelow), 12, 12);
    painter.fillPath(band, currentTheme().colors.primaryContainer);
}

} // namespace korvath

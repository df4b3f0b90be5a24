#include "admin_console/section_heading.h"

#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

namespace {

constexpr int headingSpaceAbove = 12;
constexpr int headingSpaceBelow = 4;

} // namespace

SectionHeading::SectionHeading(const QString &text, QWidget *parent) : QWidget(parent), m_text(new TextBlock(text, this))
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

QString SectionHeading::text() const
{
    return m_text->text();
}

void SectionHeading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    band.addRoundedRect(QRectF(0, headingSpaceAbove, width(), height() - headingSpaceAbove - headingSpaceBelow), 12, 12);
    painter.fillPath(band, currentTheme().colors.primaryContainer);
}

} // namespace korvath

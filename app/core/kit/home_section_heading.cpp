/*
 * Builds a section heading from an icon, a title and an optional trailing widget, and paints a
 * tinted band behind them. The layout margins include the band's outer spacing and bandRect cuts
 * the same spacing off for painting, so both must keep using the same two constants. The band's
 * colour is read from the theme at paint time, which is why a theme change needs only a repaint
 * here.
 */
#include "core/kit/home_section_heading.h"

#include "core/kit/icon_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

namespace {

constexpr int spaceAbove = 24;
constexpr int spaceBelow = 12;
constexpr int bandRadius = 12;

} // namespace

HomeSectionHeading::HomeSectionHeading(const QString &title, const QString &icon, QWidget *action, QWidget *parent)
    : QWidget(parent), m_icon(new IconView(icon, 20, [](const Theme &theme) { return theme.colors.primary; }, this)),
      m_title(new TextBlock(title, this)), m_action(action)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TextStyle style;
    style.size = 18;
    style.weight = QFont::Bold;
    style.lineHeight = 1.6;
    m_title->setTextStyle(style);
    m_title->setColor([](const Theme &theme) { return theme.colors.primary; });

    auto *row = new QHBoxLayout(this);
    // The vertical margins are the outer spacing plus 8 of padding inside the band: 32 above and
    // 20 below.
    row->setContentsMargins(14, spaceAbove + 8, 8, spaceBelow + 8);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    if (action) {
        action->setParent(this);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QRect HomeSectionHeading::bandRect() const
{
    return rect().adjusted(0, spaceAbove, 0, -spaceBelow);
}

void HomeSectionHeading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = currentTheme().colors.primary;
    const QRectF band = bandRect();
    // Rounded top corners, square bottom.
    QPainterPath path;
    path.moveTo(band.bottomLeft());
    path.lineTo(band.left(), band.top() + bandRadius);
    // Angles run anticlockwise from three o'clock, so 180 with a sweep of -90 goes from the left
    // side up to the top. The box is two radii wide because arcTo takes the bounds of the whole
    // ellipse.
    path.arcTo(QRectF(band.left(), band.top(), 2 * bandRadius, 2 * bandRadius), 180, -90);
    path.lineTo(band.right() - bandRadius, band.top());
    path.arcTo(QRectF(band.right() - 2 * bandRadius, band.top(), 2 * bandRadius, 2 * bandRadius), 90, -90);
    path.lineTo(band.bottomRight());
    path.closeSubpath();
    QColor tint = primary;
    tint.setAlphaF(0.07f);
    painter.fillPath(path, tint);
    QColor border = primary;
    border.setAlphaF(0.5f);
    // On a QRectF, bottom() is the true lower edge: a widget 80 high has its band from 24 to 68
    // and this line from 67 to 68.
    painter.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), border);
}

} // namespace korvath

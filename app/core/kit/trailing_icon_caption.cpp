/*
 * Draws a button's caption with an icon after it, centred together as one run. placement() works
 * out the geometry from the current size, font and direction, and both painting and iconRect() use
 * it, so the reported icon position matches the drawn one.
 */
#include "core/kit/trailing_icon_caption.h"

#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/leading_text.h"
#include "core/kit/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace korvath {

namespace {

// Used by sizeHint() and placement() alike; if they differed, a caption at its hinted width could
// be shortened.
constexpr int trailingIconGap = 6;

} // namespace

// The caption and the icon as one centred run: the caption at the reading start, the icon after it.
struct TrailingIconCaption::Placement
{
    QString caption;
    QRectF captionRect;
    QRectF iconRect;
};

TrailingIconCaption::TrailingIconCaption(const QString &text, const QString &icon, int iconSize, QWidget *parent)
    : QWidget(parent), m_text(text), m_icon(icon), m_iconSize(iconSize)
{
    // Clicks pass through to the button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(currentTheme().labelLarge.font());
}

QSize TrailingIconCaption::sizeHint() const
{
    return QSize(lineWidth(font(), m_text) + trailingIconGap + m_iconSize,
                 qMax(m_iconSize, qCeil(QFontMetricsF(font()).height())));
}

// With width 200, a caption 94 wide and a 20 icon, the run is 94 + 6 + 20 = 120 and starts at 40.
// Left to right, the caption is at 40 and the icon at 140; right to left, the icon is at 40 and
// the caption at 66.
TrailingIconCaption::Placement TrailingIconCaption::placement() const
{
    const QFontMetricsF metrics(font());
    const int iconSpace = m_iconSize + trailingIconGap;
    Placement place;
    // Below the icon's own space the room for text is 0, not negative.
    place.caption = fittedLine(font(), m_text, qMax(0, width() - iconSpace));
    const qreal captionWidth = metrics.horizontalAdvance(place.caption);
    const qreal start = (width() - (captionWidth + iconSpace)) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal captionX = rtl ? width() - start - captionWidth : start;
    const qreal iconX = rtl ? start : start + captionWidth + trailingIconGap;
    place.captionRect = QRectF(captionX, 0, captionWidth + 1, height());
    place.iconRect = QRectF(iconX, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    return place;
}

QRectF TrailingIconCaption::iconRect() const
{
    return placement().iconRect;
}

void TrailingIconCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The caption colour of the button it sits in.
    const auto *button = qobject_cast<const KitButton *>(parentWidget());
    // Under a parent that is not a KitButton the cast gives null and the palette's text colour is
    // used.
    const QColor color = button ? button->colors().foreground : palette().color(QPalette::WindowText);
    const Placement place = placement();
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(place.captionRect, Qt::AlignVCenter | Qt::AlignLeft, place.caption);
    const QPixmap icon = iconPixmap(m_icon, color, m_iconSize, devicePixelRatioF());
    // The empty source rectangle means the whole pixmap, scaled into iconRect whatever its device
    // pixel size.
    painter.drawPixmap(place.iconRect, icon, QRectF());
}

} // namespace korvath

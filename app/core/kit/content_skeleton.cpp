#include "core/kit/content_skeleton.h"

#include "core/kit/accessibility.h"
#include "core/kit/clock_animation.h"
#include "core/kit/loading_label.h"
#include "core/state/motion.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

namespace korvath {

namespace {

constexpr int cardPadding = 16;
constexpr int blockWidth = 48;
constexpr int blockHeight = 54;
constexpr int blockGap = 14;

void fillBar(QPainter &painter, const QRectF &bar, const QColor &color)
{
    const qreal radius = qMin<qreal>(6, bar.height() / 2);
    QPainterPath path;
    path.addRoundedRect(bar, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

ContentSkeleton::ContentSkeleton(const QString &label, bool expanded, QWidget *parent)
    : QWidget(parent), m_label(label), m_expanded(expanded), m_fade(new ClockAnimation(startOpacity, this))
{
    makeLiveRegion(this, loadingLabel(label));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_fade, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

qreal ContentSkeleton::opacity() const
{
    return m_fade->value();
}

QColor ContentSkeleton::barColor() const
{
    const Theme &theme = currentTheme();
    QColor color = theme.colors.onSurface;
    color.setAlphaF(theme.dark ? 0.12f : 0.08f);
    return color;
}

QSize ContentSkeleton::sizeHint() const
{
    return QSize(360, cardCount() * cardHeight + (cardCount() - 1) * cardGap);
}

QSize ContentSkeleton::minimumSizeHint() const
{
    // The column clips what does not fit.
    return QSize(0, 0);
}

void ContentSkeleton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    announceLiveRegion(this);
    if (m_started)
        return;
    // Once, the first time it is shown.
    m_started = true;
    m_fade->setValue(startOpacity);
    m_fade->animateTo(1.0, Motion::duration(fadeMs));
}

void ContentSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    painter.setOpacity(opacity());
    const Theme &theme = currentTheme();
    const QColor card = theme.colors.surfaceContainerLow;
    const QColor bar = barColor();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < cardCount(); ++i) {
        const QRectF cardRect(0, i * (cardHeight + cardGap), width(), cardHeight);
        if (cardRect.top() >= height())
            break;
        QPainterPath cardPath;
        cardPath.addRoundedRect(cardRect, 16, 16);
        painter.fillPath(cardPath, card);

        const QRectF inner = cardRect.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
        const QRectF block(rtl ? inner.right() - blockWidth : inner.left(), inner.top() + (inner.height() - blockHeight) / 2,
                           blockWidth, blockHeight);
        fillBar(painter, block, bar);

        // Three bars aligned to the start side: 78 % × 12, full × 10, 40 % × 8.
        const qreal barsWidth = qMax<qreal>(0, inner.width() - blockWidth - blockGap);
        const qreal barsStart = rtl ? block.left() - blockGap : inner.left() + blockWidth + blockGap;
        const struct
        {
            qreal fraction;
            qreal height;
        } bars[] = {{0.78, 12}, {1.0, 10}, {0.40, 8}};
        const qreal barsHeight = 12 + 10 + 8 + 2 * 10;
        qreal y = inner.top() + (inner.height() - barsHeight) / 2;
        for (const auto &b : bars) {
            const qreal w = barsWidth * b.fraction;
            const qreal x = rtl ? barsStart - w : barsStart;
            fillBar(painter, QRectF(x, y, w, b.height), bar);
            y += b.height + 10;
        }
    }
}

} // namespace korvath

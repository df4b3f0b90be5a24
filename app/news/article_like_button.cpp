/*
 * Draws and sizes a pill-shaped button whose icon, words and colour follow from an optional like
 * state and a count text. State and count come in through setState, which rebuilds the button text
 * and asks for a new layout and paint; label, iconName and foreground work from what it stored.
 * Being pressable is a separate matter: the button starts disabled, and setState leaves that to
 * whoever owns it.
 */
#include "news/article_like_button.h"

#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"

#include <QPainter>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QColor likeTint(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ArticleLikeButton::ArticleLikeButton(QWidget *parent) : QAbstractButton(parent)
{
    // Named, so that the focus finds the button made anew with the post.
    setObjectName(u"article-like"_s);
    setCursor(Qt::PointingHandCursor);
    makeKeyboardPressable(this);
    setAttribute(Qt::WA_Hover);
    setEnabled(false);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    setState(std::nullopt, m_count);
}

void ArticleLikeButton::setState(std::optional<ArticleLikeState> state, const QString &count)
{
    m_state = state;
    // The constructor passes m_count itself, so this can be a self-assignment, which QString
    // allows.
    m_count = count;
    setText(label() + u' ' + persianDigits(m_count));
    setAccessibleName(text());
    // sizeHint measures the text just set, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString ArticleLikeButton::label() const
{
    // An uncertain or unread state keeps the words of a post not yet liked; the icon alone tells
    // the uncertain one apart.
    return m_state == ArticleLikeState::Confirmed ? u"پسندیده‌اید"_s : u"پسندیدن"_s;
}

QString ArticleLikeButton::iconName() const
{
    if (m_state == ArticleLikeState::Confirmed)
        return u"round/favorite"_s;
    if (m_state == ArticleLikeState::Uncertain)
        return u"round/hourglass_empty"_s;
    return u"round/favorite_border"_s;
}

QColor ArticleLikeButton::foreground() const
{
    const Theme &theme = currentTheme();
    if (isEnabled() || m_state == ArticleLikeState::Confirmed)
        return theme.colors.primary;
    return theme.disabledForeground;
}

QSize ArticleLikeButton::sizeHint() const
{
    // Padding 16, icon 18, gap 8, text, padding 16: a text 60 wide gives 118 by 40. paintEvent
    // places its parts by the same numbers, so change both together.
    return QSize(16 + 18 + 8 + lineWidth(currentTheme().labelLarge.font(), text()) + 16, 40);
}

void ArticleLikeButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the outline, 1 wide and centred on its path, is not
    // cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A press wins over hovering, and both need an enabled button; a confirmed like keeps the
    // light tint at rest.
    QColor fill = Qt::transparent;
    if (isEnabled() && isDown())
        fill = likeTint(theme.colors.primary, 0.12);
    else if (isEnabled() && underMouse())
        fill = likeTint(theme.colors.primary, 0.08);
    else if (m_state == ArticleLikeState::Confirmed)
        fill = likeTint(theme.colors.primary, 0.08);
    painter.setBrush(fill);
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.drawRoundedRect(box, height() / 2.0, height() / 2.0);

    const QColor color = foreground();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QPixmap icon = iconPixmap(iconName(), color, 18, devicePixelRatioF());
    const qreal iconX = rightToLeft ? width() - 16 - 18 : 16;
    painter.drawPixmap(QRectF(iconX, (height() - 18) / 2.0, 18, 18), icon, QRectF());
    painter.setPen(color);
    painter.setFont(theme.labelLarge.font());
    // At a width of 118 the text gets 60 either way: from 16 when mirrored, with the icon at 84,
    // or else from 42.
    const QRect textBox = rightToLeft ? QRect(16, 0, width() - 16 - 18 - 8 - 16, height())
                                      : QRect(16 + 18 + 8, 0, width() - 16 - 18 - 8 - 16, height());
    paintLeadingText(painter, this, textBox, text());
}

} // namespace korvath

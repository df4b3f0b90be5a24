/*
 * Paints a captioned button and a round icon button from the current theme and sizes them to what
 * they show. Setters store state, then ask for a repaint or a new layout; colours are worked out
 * afresh in paintEvent(), so a theme change needs little more than update(). A KitButton's font
 * and its content's palette are the exception: restyle() sets them again. contentWidth() and
 * paintEvent() must count the icon and its gap alike, or a button given its size hint would cut
 * its own caption.
 */
#include "core/kit/kit_buttons.h"

#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

namespace {

constexpr int captionIcon = 18;
constexpr int iconGap = 8;

// Tells the column-wide variants from the caption-wide ones; size policy, corner radius, minimum
// height and the focus ring's radius all hang on it.
bool stretches(ButtonVariant variant)
{
    return variant == ButtonVariant::Filled || variant == ButtonVariant::Tonal;
}

// Hover and press tint the button with its caption colour.
QColor stateLayer(const QColor &foreground, bool hovered, bool pressed)
{
    QColor layer = foreground;
    // Pressed is asked first, as a button held down by the pointer is hovered too.
    if (pressed)
        layer.setAlphaF(0.10f);
    else if (hovered)
        layer.setAlphaF(0.08f);
    else
        layer.setAlphaF(0.0f);
    return layer;
}

} // namespace

KitButton::KitButton(ButtonVariant variant, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_variant(variant)
{
    setText(text);
    // Enter presses a focused button, as it does a dialog's default button.
    makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, stretches(variant) ? qreal(currentTheme().filledButtonRadius) : -1});
    // Has Qt send the hover events that event() repaints on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(currentTheme().labelLarge.font());
    setSizePolicy(stretches(variant) ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &KitButton::restyle);
}

void KitButton::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void KitButton::setDestructive(bool destructive)
{
    m_destructive = destructive;
    restyle();
}

void KitButton::setContent(QWidget *content)
{
    // Setting the same widget again must stop here, or it would be deleted below and still kept as
    // the content.
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setParent() hides a widget, so it has to be shown again.
        content->show();
    }
    restyle();
    updateGeometry();
    // A button that keeps its size gets no resize to place it by.
    placeContent();
    update();
}

void KitButton::setForegroundColor(ThemeColor color)
{
    m_foreground = std::move(color);
    restyle();
}

ButtonColors KitButton::colors() const
{
    ButtonColors colors = buttonColors(currentTheme(), m_variant, isEnabled(), m_destructive);
    // The caller's colour gives way while disabled, so that the variant's disabled colour shows.
    if (m_foreground && isEnabled())
        colors.foreground = m_foreground(currentTheme());
    return colors;
}

int KitButton::cornerRadius() const
{
    // Half the height rounds the short sides fully: 20 on a button 40 high.
    return stretches(m_variant) ? currentTheme().filledButtonRadius : height() / 2;
}

int KitButton::horizontalPadding() const
{
    return m_variant == ButtonVariant::Text ? 12 : 24;
}

int KitButton::minimumHeight() const
{
    return stretches(m_variant) ? currentTheme().filledButtonMinHeight : 40;
}

int KitButton::contentWidth() const
{
    if (m_content)
        return m_content->sizeHint().width();
    int width = lineWidth(font(), text());
    if (!m_iconName.isEmpty())
        width += captionIcon + (text().isEmpty() ? 0 : iconGap);
    return width;
}

QSize KitButton::sizeHint() const
{
    int height = minimumHeight();
    // Leaves 8 above and below: content 44 high asks for a button of 60.
    if (m_content)
        height = qMax(height, m_content->sizeHint().height() + 16);
    // A text button with an icon and a caption measured at 50 asks for 18 + 8 + 50 + 2 × 12 = 100;
    // an empty one still asks for 64.
    return QSize(qMax(64, contentWidth() + 2 * horizontalPadding()), height);
}

QSize KitButton::minimumSizeHint() const
{
    // A usual caption is never squeezed; an overlong one is cut rather than widening the column.
    return QSize(qMin(sizeHint().width(), 280), sizeHint().height());
}

void KitButton::restyle()
{
    setFont(currentTheme().labelLarge.font());
    if (m_content) {
        // The content paints itself, so the button's foreground reaches it through its palette.
        QPalette palette = m_content->palette();
        const QColor foreground = colors().foreground;
        palette.setColor(QPalette::WindowText, foreground);
        palette.setColor(QPalette::ButtonText, foreground);
        palette.setColor(QPalette::Text, foreground);
        m_content->setPalette(palette);
    }
    update();
}

void KitButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeContent();
}

void KitButton::placeContent()
{
    if (!m_content)
        return;
    // Centred, as wide as it asks within the padding.
    const QSize hint = m_content->sizeHint();
    // A filled button 200 wide leaves 200 - 48 = 152: content asking for 180 gets 152 and starts
    // at 24. A button narrower than its padding gives 0, not a negative width.
    const int available = qMax(0, width() - 2 * horizontalPadding());
    const int contentWidth = qMin(hint.width(), available);
    const int contentHeight = qMin(hint.height(), height());
    m_content->setGeometry((width() - contentWidth) / 2, (height() - contentHeight) / 2, contentWidth, contentHeight);
}

void KitButton::changeEvent(QEvent *event)
{
    // restyle() gave the content the foreground of the earlier state, so it has to run again.
    if (event->type() == QEvent::EnabledChange)
        restyle();
    QAbstractButton::changeEvent(event);
}

bool KitButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    else if (event->type() == QEvent::LayoutRequest && m_content) {
        // The content asks for another size (a new text): the button may keep its own.
        updateGeometry();
        placeContent();
    }
    return QAbstractButton::event(event);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonColors c = colors();
    // At most half the height, so the corners still fit a button squeezed below its usual size.
    const qreal radius = qMin<qreal>(cornerRadius(), height() / 2.0);
    // The half pixel keeps the whole of the 1 wide border inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, c.background);
    if (isEnabled())
        painter.fillPath(shape, stateLayer(c.foreground, underMouse(), isDown()));
    if (c.border.alpha() > 0) {
        painter.setPen(QPen(c.border, 1));
        painter.drawPath(shape);
    }
    if (m_content)
        return;

    // Icon on the start side, then the caption; the pair is centred.
    const QFontMetricsF metrics(font());
    const int padding = horizontalPadding();
    const bool hasIcon = !m_iconName.isEmpty();
    const int iconSpace = hasIcon ? captionIcon + (text().isEmpty() ? 0 : iconGap) : 0;
    const int available = qMax(0, width() - 2 * padding - iconSpace);
    // The spare pixel in lineWidth() keeps a caption whole at the hinted size: an advance of 48.3
    // was measured as 50, and a text button 100 wide with an icon leaves 100 - 24 - 26 = 50.
    const QString caption = fittedLine(font(), text(), available);
    const int captionWidth = qMin(available, qCeil(metrics.horizontalAdvance(caption)));
    const int total = iconSpace + captionWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = (width() - total) / 2;
    painter.setPen(c.foreground);
    painter.setFont(font());
    int x = start;
    if (hasIcon) {
        // With that caption 49 wide, total is 75 and start 12. Left to right, the icon stands at
        // 12 and the caption at 38; right to left, the caption stays at 12 and the icon goes to 12
        // + 75 - 18 = 69.
        const int iconX = rtl ? start + total - captionIcon : start;
        painter.drawPixmap(iconX, (height() - captionIcon) / 2,
                           iconPixmap(m_iconName, c.foreground, captionIcon, devicePixelRatioF()));
        if (!rtl)
            x += iconSpace;
    }
    const QRect captionRect(x, 0, captionWidth, height());
    painter.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

IconButton::IconButton(const QString &iconName, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName),
      m_color([](const Theme &theme) { return theme.colors.onSurfaceVariant; })
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    // Enter presses it as Space does; the ring is the circle its hover shows.
    makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, -1, 4});
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void IconButton::setIconName(const QString &name)
{
    m_iconName = name;
    update();
}

void IconButton::setIconColor(ThemeColor color)
{
    // Must hold a callable, since iconColor() calls it unchecked; an empty colour means "the
    // variant's own" only in KitButton.
    m_color = std::move(color);
    update();
}

QColor IconButton::iconColor() const
{
    QColor color = m_color(currentTheme());
    // Scales the colour's own alpha instead of replacing it: 0.5 becomes 0.19.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.38f);
    return color;
}

void IconButton::setGlyphSize(int size)
{
    // The size hint stays 48 × 48 whatever the glyph, so no new layout is needed.
    m_glyphSize = size;
    update();
}

QSize IconButton::sizeHint() const
{
    return QSize(48, 48);
}

bool IconButton::event(QEvent *event)
{
    // The enabled state counts too, as iconColor() fades the icon by it.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave
        || event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = iconColor();
    // In a 48 button the circle is 40 across.
    const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = color;
        layer.setAlphaF(isDown() ? 0.12f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(circle);
    }
    const QPixmap pixmap = iconPixmap(m_iconName, color, m_glyphSize, devicePixelRatioF());
    painter.drawPixmap((width() - m_glyphSize) / 2, (height() - m_glyphSize) / 2, pixmap);
}

} // namespace korvath

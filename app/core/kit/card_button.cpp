#include "core/kit/card_button.h"

#include "core/kit/focus_mark.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QPainter>

namespace korvath {

CardButton::CardButton(QWidget *parent)
    : QAbstractButton(parent), m_background([](const Theme &theme) { return theme.colors.surface; }),
      m_border([](const Theme &theme) { return theme.colors.outlineVariant; })
{
    // Enter opens a card as Space does.
    makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, qreal(m_radius)});
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void CardButton::setBackground(ThemeColor color)
{
    m_background = std::move(color);
    update();
}

void CardButton::setBorder(ThemeColor color)
{
    m_border = std::move(color);
    update();
}

void CardButton::setRadius(int radius)
{
    m_radius = radius;
    setFocusMarkShape(this, radius);
    update();
}

void CardButton::setLayer(CardLayer layer)
{
    m_layer = layer;
    update();
}

bool CardButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void CardButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    const QRectF area(rect());
    const QColor fill = m_background ? m_background(theme) : QColor(Qt::transparent);
    const QColor border = m_border ? m_border(theme) : QColor();
    const bool pressed = isDown() || (m_layer.focusAsPressed && hasFocus());
    QColor layer = theme.colors.onSurface;
    layer.setAlphaF(pressed ? m_layer.pressed : (underMouse() ? m_layer.hovered : 0.0f));
    if (m_layer.overBorder) {
        paintRoundedBox(painter, area, m_radius, fill, border);
        paintRoundedBox(painter, area, m_radius, layer);
        return;
    }
    paintRoundedBox(painter, area, m_radius, fill);
    paintRoundedBox(painter, area, m_radius, layer);
    paintRoundedBox(painter, area, m_radius, Qt::transparent, border);
}

} // namespace korvath

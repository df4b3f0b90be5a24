#include "core/kit/card_button.h"

#include "core/kit/focus_mark.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

CardButton::CardButton(QWidget *parent)
    : QAbstractButton(parent), m_background([](const Theme &theme) { return theme.colors.surface; }),
      m_border([](const Theme &theme) { return theme.colors.outlineVariant; })
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusMarkShape(this, m_radius);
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
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    if (m_background)
        painter.fillPath(path, m_background(theme));
    if (underMouse() || isDown()) {
        QColor overlay = theme.colors.onSurface;
        overlay.setAlphaF(isDown() ? 0.10f : 0.04f);
        painter.fillPath(path, overlay);
    }
    if (m_border) {
        const QColor border = m_border(theme);
        if (border.alpha() > 0) {
            painter.setPen(QPen(border, 1));
            painter.drawPath(path);
        }
    }
}

} // namespace korvath

#include "core/kit/aspect_box.h"

#include "core/kit/theme.h"

#include <QPainter>
#include <QResizeEvent>

namespace korvath {

AspectBox::AspectBox(QWidget *child, qreal heightPerWidth, QWidget *parent)
    : QWidget(parent), m_child(child), m_ratio(heightPerWidth)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // No layout: a widget's own layout would answer for its height in place of heightForWidth.
    if (child)
        child->setParent(this);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void AspectBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

void AspectBox::setBackground(ThemeColor color)
{
    m_background = std::move(color);
    update();
}

int AspectBox::heightForWidth(int width) const
{
    return qRound(width * m_ratio);
}

QSize AspectBox::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void AspectBox::paintEvent(QPaintEvent *)
{
    if (!m_background)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_background(currentTheme()));
}

} // namespace korvath

#include "core/kit/choice_row.h"

#include "core/kit/focus_mark.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QPainter>

namespace korvath {

namespace {

constexpr int rowHeight = 56;
constexpr int rowIcon = 24;

} // namespace

ChoiceRow::ChoiceRow(const QString &label, const QString &iconName, bool destructive, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName), m_destructive(destructive)
{
    setText(label);
    setFont(currentTheme().bodyLarge.font());
    makeKeyboardPressable(this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QColor ChoiceRow::foregroundColor() const
{
    const Theme &theme = currentTheme();
    if (!isEnabled())
        return theme.disabledForeground;
    return m_destructive ? theme.colors.error : theme.colors.onSurface;
}

QSize ChoiceRow::sizeHint() const
{
    const int icon = m_iconName.isEmpty() ? 0 : rowIcon + 16;
    return QSize(lineWidth(font(), text()) + icon + 48, rowHeight);
}

QSize ChoiceRow::minimumSizeHint() const
{
    return QSize(96, rowHeight);
}

bool ChoiceRow::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void ChoiceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = foregroundColor();
    const bool focused = showsKeyboardFocus(this);
    if (isEnabled() && (underMouse() || isDown() || focused)) {
        QColor layer = foreground;
        layer.setAlphaF(isDown() || focused ? 0.12f : 0.08f);
        painter.fillRect(rect(), layer);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect textRect = rect().adjusted(24, 0, -24, 0);
    if (!m_iconName.isEmpty()) {
        const int x = rtl ? width() - 24 - rowIcon : 24;
        painter.drawPixmap(x, (height() - rowIcon) / 2, iconPixmap(m_iconName, foreground, rowIcon, devicePixelRatioF()));
        textRect = rtl ? textRect.adjusted(0, 0, -(rowIcon + 16), 0) : textRect.adjusted(rowIcon + 16, 0, 0, 0);
    }
    painter.setPen(foreground);
    painter.setFont(font());
    const QString caption = fittedLine(font(), text(), textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, caption);
}

} // namespace korvath

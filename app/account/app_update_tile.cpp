#include "account/app_update_tile.h"

#include "account/app_update_page.h"
#include "account/app_updates.h"
#include "core/kit/icons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

using namespace Qt::StringLiterals;

AppUpdateTile::AppUpdateTile(AppUpdates *updates, QWidget *parent)
    : QAbstractButton(parent), m_updates(updates ? updates : &AppUpdates::instance())
{
    setObjectName(u"app-update-tile"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_updates, &AppUpdates::changed, this, [this] {
        setAccessibleName(u"به‌روزرسانی برنامه، "_s + subtitle());
        update();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, &AppUpdateTile::openPage);
    setAccessibleName(u"به‌روزرسانی برنامه، "_s + subtitle());
}

bool AppUpdateTile::showsBadge() const
{
    return m_updates->badge();
}

QString AppUpdateTile::subtitle() const
{
    return m_updates->newer() ? u"نسخهٔ جدید آماده است"_s : u"نسخه و تغییرات برنامه"_s;
}

void AppUpdateTile::openPage()
{
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new AppUpdatePage(m_updates), u"/update"_s);
}

QSize AppUpdateTile::sizeHint() const
{
    return QSize(320, qMax(64, qRound(64 * textScaleOf(this))));
}

bool AppUpdateTile::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        update();
    return QAbstractButton::event(event);
}

void AppUpdateTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.colors.surfaceContainerLow;
    if (underMouse() || isDown())
        fill = blendOver(fill, theme.colors.primary, isDown() ? 0.12 : 0.06);
    painter.setPen(QPen(hasFocus() ? theme.colors.primary : theme.colors.outlineVariant, hasFocus() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 16, 16);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconSize = 26;
    const int margin = 16;
    const QRect iconBox(rtl ? width() - margin - iconSize : margin, (height() - iconSize) / 2, iconSize, iconSize);
    painter.drawPixmap(iconBox, iconPixmap(u"round/system_update"_s, theme.colors.primary, iconSize, devicePixelRatioF()));
    if (showsBadge()) {
        const QRectF badge(rtl ? iconBox.left() - 4 : iconBox.right() - 10, iconBox.top() - 6, 16, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.error);
        painter.drawEllipse(badge);
        painter.setPen(theme.colors.onError);
        QFont font = TextStyle{10, QFont::Bold}.font();
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, u"!"_s);
    }

    const int chevron = 20;
    const QRect chevronBox(rtl ? margin : width() - margin - chevron, (height() - chevron) / 2, chevron, chevron);
    painter.drawPixmap(chevronBox, iconPixmap(u"round/chevron_left"_s, theme.colors.onSurfaceVariant, chevron, devicePixelRatioF()));

    const int textStart = margin + iconSize + 14;
    const int textEnd = margin + chevron + 10;
    const QRect texts = rtl ? QRect(textEnd, 8, width() - textStart - textEnd, height() - 16)
                            : QRect(textStart, 8, width() - textStart - textEnd, height() - 16);
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft);
    painter.setPen(theme.colors.onSurface);
    painter.setFont(theme.titleSmall.font());
    const int half = texts.height() / 2;
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), half), align | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(u"به‌روزرسانی برنامه"_s, Qt::ElideRight, texts.width()));
    painter.setPen(theme.colors.onSurfaceVariant);
    painter.setFont(theme.bodySmall.font());
    painter.drawText(QRect(texts.left(), texts.top() + half, texts.width(), half), align | Qt::AlignTop,
                     painter.fontMetrics().elidedText(subtitle(), Qt::ElideRight, texts.width()));
}

} // namespace korvath

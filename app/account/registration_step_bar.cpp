#include "account/registration_step_bar.h"

#include "core/kit/theme.h"

#include <QPainter>
#include <QStringList>

namespace korvath {

using namespace Qt::StringLiterals;

RegistrationStepBar::RegistrationStepBar(int step) : m_step(step)
{
    setAccessibleName(QStringList{u"اطلاعات تماس"_s, u"تأیید کد"_s, u"انتخاب رمز عبور"_s}.at(step));
    setFixedHeight(40);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void RegistrationStepBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    const QStringList labels{u"تماس"_s, u"تأیید کد"_s, u"رمز عبور"_s};
    const qreal gap = 8;
    const qreal segment = (width() - 2 * gap) / 3.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < 3; ++i) {
        const qreal start = i * (segment + gap);
        const qreal x = rtl ? width() - start - segment : start;
        QColor colour = theme.colors.primary;
        if (i > m_step)
            colour.setAlphaF(0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, 0, segment, 5), 2.5, 2.5);
        QFont font = (i == m_step ? theme.labelMedium : theme.bodySmall).font();
        font.setBold(i == m_step);
        painter.setFont(font);
        painter.setPen(i <= m_step ? theme.colors.onSurface : theme.colors.onSurfaceVariant);
        const QRectF box(x, 10, segment, height() - 10);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(labels.at(i), Qt::ElideRight, int(segment)));
    }
}

} // namespace korvath

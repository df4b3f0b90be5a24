#include "account/registration_step_bar.h"

#include "core/kit/leading_text.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal stepGap = 8;

const QStringList &stepLabels()
{
    static const QStringList labels{u"تماس"_s, u"تأیید کد"_s, u"رمز عبور"_s};
    return labels;
}

QFont stepFont(bool current)
{
    const Theme &theme = currentTheme();
    QFont font = (current ? theme.labelMedium : theme.bodySmall).font();
    font.setBold(current);
    return font;
}

} // namespace

RegistrationStepBar::RegistrationStepBar(int step) : m_step(step)
{
    setAccessibleName(QStringList{u"اطلاعات تماس"_s, u"تأیید کد"_s, u"انتخاب رمز عبور"_s}.at(step));
    setFixedHeight(40);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize RegistrationStepBar::sizeHint() const
{
    // Equal segments, each as wide as the widest label in the wider of its two faces.
    int widest = 0;
    for (const QString &label : stepLabels())
        widest = std::max({widest, lineWidth(stepFont(true), label), lineWidth(stepFont(false), label)});
    return QSize(3 * widest + int(2 * stepGap), 40);
}

void RegistrationStepBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    const qreal segment = (width() - 2 * stepGap) / 3.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < 3; ++i) {
        const qreal start = i * (segment + stepGap);
        const qreal x = rtl ? width() - start - segment : start;
        QColor colour = theme.colors.primary;
        if (i > m_step)
            colour.setAlphaF(0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, 0, segment, 5), 2.5, 2.5);
        const QFont font = stepFont(i == m_step);
        painter.setFont(font);
        painter.setPen(i <= m_step ? theme.colors.onSurface : theme.colors.onSurfaceVariant);
        const QRectF box(x, 10, segment, height() - 10);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         fittedLine(font, stepLabels().at(i), segment));
    }
}

} // namespace korvath

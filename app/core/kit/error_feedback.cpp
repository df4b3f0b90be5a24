#include "core/kit/error_feedback.h"
#include "core/kit/layout_emptying.h"

#include <QLayout>

namespace korvath {

ErrorFeedback::ErrorFeedback(const QString &title, const QString &message, QWidget *parent)
    : ToneCard(QStringLiteral("round/error_outline"), title, message, 1.9, parent)
{
}

ToneColors ErrorFeedback::toneColors(bool dark) const
{
    if (dark)
        return {QColor::fromRgba(0xFFFFBEC5), QColor::fromRgba(0xFF381C26), QColor::fromRgba(0xFF7E3948)};
    return {QColor::fromRgba(0xFF922330), QColor::fromRgba(0xFFFFF0F1), QColor::fromRgba(0xFFEFBAC2)};
}

void showErrorIn(QLayout *slot, const QString &title, const std::optional<QString> &message)
{
    emptyLayout(slot);
    if (message)
        slot->addWidget(new ErrorFeedback(title, *message));
}

} // namespace korvath

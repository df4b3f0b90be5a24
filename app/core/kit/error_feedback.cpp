#include "core/kit/error_feedback.h"
#include "core/kit/focus_in_view.h"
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
    // The same error shown again is no new answer: the view stays where the reader put it.
    bool shownAlready = false;
    for (int index = 0; index < slot->count(); ++index) {
        const auto *card = qobject_cast<ErrorFeedback *>(slot->itemAt(index)->widget());
        shownAlready = shownAlready || (card && message && card->title() == title && card->message() == *message);
    }
    emptyLayout(slot);
    if (!message)
        return;
    auto *card = new ErrorFeedback(title, *message);
    slot->addWidget(card);
    if (!shownAlready)
        bringAnswerIntoView(card);
}

} // namespace korvath

#pragma once

#include "core/kit/tone_card.h"

#include <optional>

class QLayout;

namespace korvath {

// Tells the user that something failed, in the fixed error tone.
class ErrorFeedback : public ToneCard
{
    Q_OBJECT

public:
    ErrorFeedback(const QString &title, const QString &message, QWidget *parent = nullptr);

protected:
    ToneColors toneColors(bool dark) const override;
};

// Empties slot and, when there is a message, shows it there as the one error card; the old
// card is hidden at once and freed later, since it may be the sender of the current event.
void showErrorIn(QLayout *slot, const QString &title, const std::optional<QString> &message);

} // namespace korvath

#pragma once

#include "core/kit/tone_card.h"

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

} // namespace korvath

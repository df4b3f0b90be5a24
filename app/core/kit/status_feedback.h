#pragma once

#include "core/kit/feedback_tone.h"
#include "core/kit/tone_card.h"

namespace korvath {

// A neutral or successful state: the information tone with the inbox icon, or the success
// tone with the check-circle icon; the border is the tone's foreground at 25 %.
class StatusFeedback : public ToneCard
{
    Q_OBJECT

public:
    StatusFeedback(const QString &title, const QString &message, FeedbackTone tone, QWidget *parent = nullptr);

    FeedbackTone tone() const { return m_tone; }

protected:
    ToneColors toneColors(bool dark) const override;

private:
    FeedbackTone m_tone;
};

} // namespace korvath

#include "core/kit/feedback_tone.h"

namespace korvath {

QString feedbackToneName(FeedbackTone tone)
{
    switch (tone) {
    case FeedbackTone::Information:
        return QStringLiteral("FeedbackTone.information");
    case FeedbackTone::Success:
        return QStringLiteral("FeedbackTone.success");
    }
    return {};
}

} // namespace korvath

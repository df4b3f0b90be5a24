#pragma once

#include <QString>

namespace korvath {

// The tone of a StatusFeedback card.
enum class FeedbackTone { Information, Success };

// "FeedbackTone.information" or "FeedbackTone.success".
QString feedbackToneName(FeedbackTone tone);

} // namespace korvath

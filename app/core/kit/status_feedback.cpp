/*
 * Turns a FeedbackTone into the icon and colours of a ToneCard. The icon is picked once, during
 * construction, while toneColors() works the colours out again on each call from the stored tone
 * and the dark flag.
 */
#include "core/kit/status_feedback.h"

namespace korvath {

namespace {

QString iconFor(FeedbackTone tone)
{
    return tone == FeedbackTone::Success ? QStringLiteral("round/check_circle_outline")
                                         : QStringLiteral("outlined/inbox");
}

} // namespace

StatusFeedback::StatusFeedback(const QString &title, const QString &message, FeedbackTone tone, QWidget *parent)
    : ToneCard(iconFor(tone), title, message, 1.85, parent), m_tone(tone)
{
}

ToneColors StatusFeedback::toneColors(bool dark) const
{
    ToneColors colors;
    if (m_tone == FeedbackTone::Success) {
        colors.foreground = QColor::fromRgba(dark ? 0xFFB4F2D3 : 0xFF07563E);
        colors.background = QColor::fromRgba(dark ? 0xFF11382D : 0xFFEAF8F1);
    } else {
        colors.foreground = QColor::fromRgba(dark ? 0xFFC8E3FF : 0xFF124B86);
        colors.background = QColor::fromRgba(dark ? 0xFF15324F : 0xFFEDF5FF);
    }
    colors.border = colors.foreground;
    // Changes the alpha of this copy only, so the foreground stays opaque.
    colors.border.setAlphaF(0.25f);
    return colors;
}

} // namespace korvath

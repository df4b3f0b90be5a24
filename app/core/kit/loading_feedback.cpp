/*
 * Wraps one LoadingSignal in a layout without margins and gives it the skeleton cards as its
 * placeholder, so the signal alone settles whether the cards are drawn in place or the cover
 * stands for them.
 */
#include "core/kit/loading_feedback.h"

#include "core/kit/content_skeleton.h"
#include "core/kit/loading_signal.h"

#include <QVBoxLayout>

namespace korvath {

LoadingFeedback::LoadingFeedback(const QString &label, bool expanded, bool blocking, QWidget *parent)
    : QWidget(parent), m_label(label), m_expanded(expanded), m_blocking(blocking)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_signal = new LoadingSignal(blocking, label, this);
    m_signal->setPlaceholder(new ContentSkeleton(label, expanded));
    layout->addWidget(m_signal);
}

bool LoadingFeedback::showsSkeleton() const
{
    return m_signal->placeholder() && !m_signal->isCoveredByHost();
}

} // namespace korvath

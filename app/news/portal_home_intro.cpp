/*
 * Places the masthead with its fixed texts at the top of a column that leaves space below it.
 */
#include "news/portal_home_intro.h"

#include "core/kit/vesk_masthead.h"
#include "core/kit/round_corners.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

PortalHomeIntro::PortalHomeIntro(QWidget *parent)
    : QWidget(parent),
      m_masthead(new VeskMasthead(u"تاروان؛ روایت وسک‌ها، هر روز"_s, u"همراه هواداران تاروان"_s,
                                  u"تازه‌ترین اخبار تاروان، برنامهٔ بازی‌ها و صدای هواداران"_s))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->addWidget(m_masthead);
    // Rounds the masthead and not this widget, whose lower edge lies 14 further down.
    roundCorners(m_masthead, 16);
}

} // namespace korvath

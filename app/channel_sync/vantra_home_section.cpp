/*
 * Builds a widget that stays hidden at zero height and ignores its client argument.
 */
#include "channel_sync/vantra_home_section.h"

namespace korvath {

VantraHomeSection::VantraHomeSection(PortalClient *, QWidget *parent) : QWidget(parent)
{
    setVisible(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(0);
}

} // namespace korvath

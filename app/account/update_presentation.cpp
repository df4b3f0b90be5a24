#include "account/update_presentation.h"

#include <QVBoxLayout>

namespace korvath {

UpdatePresentation::UpdatePresentation(std::function<QWidget *(QWidget *)> builder, QWidget *parent)
    : QWidget(parent), m_slot(new QWidget)
{
    m_slot->setFixedHeight(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(builder(m_slot));
}

} // namespace korvath

/*
 * Keeps at most one section in a layout without margins and deletes the old one when another is
 * set.
 */
#include "news/home_section_retention.h"

#include <QVBoxLayout>

namespace korvath {

HomeSectionRetention::HomeSectionRetention(QWidget *child, QString key, QWidget *parent)
    : HomeSectionRetention(std::move(key), parent)
{
    setChild(child);
}

HomeSectionRetention::HomeSectionRetention(QString key, QWidget *parent) : QWidget(parent), m_key(std::move(key))
{
    setObjectName(QStringLiteral("retain-") + m_key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void HomeSectionRetention::setChild(QWidget *child)
{
    // Without this return, setting the present child again would delete it and then add a dangling
    // pointer.
    if (m_child == child)
        return;
    delete m_child.data();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

} // namespace korvath

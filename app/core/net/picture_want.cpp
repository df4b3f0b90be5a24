#include "core/net/picture_want.h"

#include <QObject>

namespace korvath {

QObject &PictureWant::renew()
{
    m_context.reset();
    m_context = std::make_shared<QObject>();
    return *m_context;
}

void PictureWant::drop()
{
    m_context.reset();
}

} // namespace korvath

#include "core/net/request_id.h"

#include <QUuid>

namespace korvath {

QString newRequestId()
{
    // QUuid draws version-4 identifiers from the system's secure random source.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace korvath

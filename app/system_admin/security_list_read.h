#pragma once

#include "system_admin/security_section.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <functional>

namespace korvath {

class PortalClient;
class SecurityListFilters;

// "اطلاعات دریافت نشد. اتصال و دسترسی را بررسی کنید."
QString securityListFailureText();

// The read of one page of a security list with what its filters ask, taken as they are now;
// it fails with securityListFailureText() once the client is gone, and a log filter that
// cannot be sent fails it as a refusal would.
std::function<QCoro::Task<QJsonValue>()> securityListRead(SecuritySection section, QPointer<PortalClient> client,
                                                          const SecurityListFilters &filters, int pageIndex, int pageSize);

} // namespace korvath

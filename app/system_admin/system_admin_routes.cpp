#include "system_admin/system_admin_routes.h"

#include "system_admin/settings_routes.h"
#include "system_admin/security_pages.h"

namespace korvath {

void registerSystemAdminPages()
{
    // Each group of pages adds its routes here as it arrives.
    registerSettingsPages();
    registerSecurityPages();
}

} // namespace korvath

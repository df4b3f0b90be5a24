#include "system_admin/system_admin_routes.h"

#include "system_admin/settings_routes.h"

namespace korvath {

void registerSystemAdminPages()
{
    // Each group of pages adds its routes here as it arrives.
    registerSettingsPages();
}

} // namespace korvath

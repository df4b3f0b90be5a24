#include "editorial/editorial_routes.h"

#include "admin_console/admin_routes.h"
#include "editorial/media_library.h"

namespace korvath {

void registerEditorialPages()
{
    setAdminMediaLibrary([](QWidget *place, PortalClient *client) { openMediaLibrary(place, client); });
}

} // namespace korvath

#include "account/app_updates.h"

#include "core/net/portal_client.h"

namespace korvath {

AppUpdates &AppUpdates::instance()
{
    static AppUpdates updates;
    return updates;
}

void AppUpdates::start(PortalClient *client)
{
    if (m_client)
        return;
    m_client = client;
}

} // namespace korvath

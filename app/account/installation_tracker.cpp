#include "account/installation_tracker.h"

#include "core/net/portal_client.h"

namespace korvath {

InstallationTracker &InstallationTracker::instance()
{
    static InstallationTracker tracker;
    return tracker;
}

void InstallationTracker::start(PortalClient *client)
{
    if (!m_client)
        m_client = client;
}

} // namespace korvath

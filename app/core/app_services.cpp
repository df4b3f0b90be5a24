/*
 * Builds the portal client from this object's vault and settings, and on request hands it to two
 * background singletons.
 */
#include "core/app_services.h"

#include "account/app_updates.h"
#include "account/installation_tracker.h"

namespace korvath {

AppServices::AppServices() : client(std::make_unique<PortalClient>(&vault, &settings)) {}

void AppServices::startBackgroundServices()
{
    InstallationTracker::instance().start(client.get());
    AppUpdates::instance().start(client.get());
}

} // namespace korvath

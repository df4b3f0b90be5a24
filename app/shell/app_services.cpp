/*
 * Builds the portal client and installs its hooks, then on a separate call starts the services
 * that work in the background.
 */
#include "shell/app_services.h"

#include "account/app_updates.h"
#include "account/installation_tracker.h"
#include "channel_sync/sync_client.h"
#include "shell/area_hooks.h"
#include "news/native_notifications.h"

namespace korvath {

// The client is declared last, so the vault and settings it points to are built before it and
// destroyed after it.
AppServices::AppServices() : client(std::make_unique<PortalClient>(&vault, &settings))
{
    client->setChannelSyncHooks(channelSyncHooks());
    installAreaHooks();
}

void AppServices::startBackgroundServices()
{
    // The notification facade first (inert on this platform), not awaited.
    NativeNotifications::instance().start();
    InstallationTracker::instance().start(client.get());
    AppUpdates::instance().start(client.get());
}

} // namespace korvath

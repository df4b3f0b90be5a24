#pragma once

#include <functional>

namespace korvath {

class PortalClient;

// One of the portal client's three channel-sync connections (the messengers tab's, the hourly
// transfer's and the short-news relay's), as the client keeps it. The channel-sync area, above
// this floor, implements it and does all the work; the client only builds each on first use,
// keeps it for its life and stops the relay on sign-out and disposal.
class ChannelSyncConnection
{
public:
    virtual ~ChannelSyncConnection() = default;

    // Cuts every relay and closes every socket of this connection, without waiting for it.
    virtual void startDisconnect() = 0;
};

// How the client builds its channel-sync connections: the composition root hands it this. The
// connection is a child of the client and goes with it.
struct ChannelSyncHooks
{
    std::function<ChannelSyncConnection *(PortalClient *owner)> create;
};

} // namespace korvath

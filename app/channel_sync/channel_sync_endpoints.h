#pragma once

#include "core/net/endpoint.h"

// The endpoints of the sync API. Its own client (SyncClient) signs every call in with the token
// it is given, reads the plain JSON replies and tells failures by status and "code": of a
// description it takes the method and the address.
namespace korvath::channel_sync::endpoints {

// The plain calls: the sync's state and its last operation, the routes, the queue and what is
// done with its events, the hourly claim of the automatic sync.
inline constexpr Endpoint status = Endpoint::get(u"Bot/ChannelSync/status");
inline constexpr Endpoint routes = Endpoint::get(u"Bot/ChannelSync/routes");
inline constexpr Endpoint queue = Endpoint::get(u"Bot/ChannelSync/queue");
inline constexpr Endpoint queueDismissal = Endpoint::post(u"Bot/ChannelSync/queue/dismiss");
inline constexpr Endpoint queueRetry = Endpoint::post(u"Bot/ChannelSync/queue/retry");
inline constexpr Endpoint hourlyClaim = Endpoint::post(u"Bot/ChannelSync/automatic/claim");

// An operation: its start, then the WebSockets it runs on, its control socket and one stream
// socket for each relay the server asks for.
inline constexpr Endpoint operationStart = Endpoint::post(u"Bot/ChannelSync/operations");
inline constexpr Endpoint operationControl = Endpoint::get(u"Bot/ChannelSync/operations/{operation}/control");
inline constexpr Endpoint operationStream = Endpoint::get(u"Bot/ChannelSync/operations/{operation}/streams/{connection}");

} // namespace korvath::channel_sync::endpoints

#pragma once

#include "core/net/endpoint.h"

// The endpoints of the short news. Its messenger targets are the publish panel's
// (editorial::endpoints::shortNewsTargets).
namespace korvath::vantra::endpoints {

// What readers see, read without a session: the home page's recent items and the archive.
inline constexpr Endpoint recentItems = Endpoint::get(u"VantraVesk/GetRecent");
inline constexpr Endpoint archive = Endpoint::get(u"VantraVesk/GetArchive");

// The administration: a page of items (one by its id), adding, saving and publishing.
inline constexpr Endpoint items = Endpoint::get(u"VantraVesk/GetAll").signedIn();
inline constexpr Endpoint createItem = Endpoint::post(u"VantraVesk/Create").signedIn();
inline constexpr Endpoint updateItem = Endpoint::post(u"VantraVesk/Update").signedIn();
inline constexpr Endpoint publishItem = Endpoint::post(u"VantraVesk/Publish").signedIn();

// The settings, and the claim that lets one client send a published item to Telegram at once.
inline constexpr Endpoint settings = Endpoint::get(u"VantraVesk/GetSettings").signedIn();
inline constexpr Endpoint updateSettings = Endpoint::post(u"VantraVesk/UpdateSettings").signedIn();
inline constexpr Endpoint claimImmediateDispatch = Endpoint::post(u"VantraVesk/ClaimImmediateDispatch").signedIn();

} // namespace korvath::vantra::endpoints

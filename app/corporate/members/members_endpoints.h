#pragma once

#include "core/net/endpoint.h"

// The endpoints of the shareholders' own pages, all signed in. The back office names any it
// shares with them from here.
namespace korvath::corporate::members::endpoints {

// The published records of a kind and the assets, each a page object; the details an election
// or a fixed report opens.
inline constexpr Endpoint recordsPage = Endpoint::get(u"CorporateMember/Page").signedIn().replyObject();
inline constexpr Endpoint assetsPage = Endpoint::get(u"CorporateMember/Assets").signedIn().replyObject();
inline constexpr Endpoint electionDetail = Endpoint::get(u"CorporateMember/Election").signedIn().replyObject();
inline constexpr Endpoint reportDetail = Endpoint::get(u"CorporateMember/Report").signedIn().replyObject();
inline constexpr Endpoint assetPhotos = Endpoint::get(u"CorporateMember/AssetPhotos").signedIn();

// The private message to the company: a write, never repeated.
inline constexpr Endpoint shareholderMessage = Endpoint::post(u"Shareholder/SendShareholderMessage").signedIn();

} // namespace korvath::corporate::members::endpoints
